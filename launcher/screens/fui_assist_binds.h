// The host's shortcut actions (assist tools or host shortcuts): the
// standalone binding editor of the assist tools view, the shortcuts panel
// of the controller view with the fast-forward speed, and the texts of pad
// codes. Pad codes: 0 none; 1..99 button code - 1; 100..999 axis
// (code - 100) / 2, negative for even codes, positive for odd ones; 1000
// and above a chord of the set bits of code - 1000.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// SDL's name of a game-controller button, with "back" shown as "select",
// the sticks as "l3" / "r3", the shoulders as "l1" / "r1"; "button" when
// SDL has no name for it.
const char* settings_pad_button_label(SDL_GameControllerButton button);
// The text of a pad code into text (at most 95 characters, cut to size):
// "(unbound)" for codes up to 0 and chords without buttons.
void settings_pad_label(int32_t code, char* text, size_t size);

// Whether shortcuts can be bound to a controller: always, except on "psx"
// where player 1 needs a gamepad source with that pad connected.
bool assist_pad_column_available(const LauncherModel* model);
// On "psx", the note that single-button shortcuts fire with Select held,
// when any action is bound to a single button or stick.
void draw_assist_pad_chord_hint(const LauncherModel* model, const LauncherTheme* theme);

// The assist tools view's editor; nothing without actions.
void draw_assist_binding_editor(LauncherModel* model, const LauncherTheme* theme);
// The controller view's last panel, with the fast-forward speed when the
// host's base is above 1; nothing without actions.
void draw_assist_shortcuts_panel(LauncherModel* model, const LauncherTheme* theme);

// Stores a fast-forward speed given in multiples of normal speed: a finite
// value is clamped to the host's range and kept as the nearest whole number
// of base units; anything else changes nothing.
void assist_fast_forward_store(LauncherModel* model, float speed);
