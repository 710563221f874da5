// The mod option widgets: one row per option of a mod feature (switch,
// choice, integer, text with an optional file browser, binding capture),
// turning the player's input into the option's value text and storing it
// through the provider. Values travel as text of at most 127 characters.
#pragma once

#include <cstdint>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"

// The binding capture of a mod option: the capturing widget (its ImGui id,
// 0 while none captures), its slot, the frame it was last drawn, whether the
// wheel may be captured, and the captured text.
struct ModBindingCapture {
  uint32_t owner;
  int32_t slot;
  int32_t frame;
  uint8_t allow_wheel;
  char value[128];
};

extern ModBindingCapture s_mod_binding_capture;

// Meanings of the option record's further fields on the mods pages.
inline bool mod_option_locked(const FerroxLauncherCModOption& o) { return o.read_only != 0; }
inline bool mod_option_slider(const FerroxLauncherCModOption& o) { return o.editor_value != 0; }
inline bool mod_option_wheel(const FerroxLauncherCModOption& o) { return o.text_kind != 0; }
inline int64_t mod_option_scale(const FerroxLauncherCModOption& o) { return o.editor_value64; }

// The audio buffer option that the integer widget draws as the audio
// panel's buffer slider.
extern const char kModAudioBufferPackage[];
extern const char kModAudioBufferFeature[];
extern const char kModAudioBufferKey[];

// Draws one option of a feature under the ID of its key and stores a
// changed value through the provider (not when the option is locked).
void draw_mod_feature_option(LauncherModel* model, const FerroxLauncherCModFeature* feature,
                             const FerroxLauncherCModOption* option);

// The label of a control: beside it (the control 260 from the row's start)
// when the row is at least 490 wide and the label at most 240, else above.
// Sets the next item's width to the available width within 1..230 and
// returns that width.
float mod_option_control(const char* label);

// The integer widget over value (128 bytes): true when a value was committed
// into it. audio_buffer draws the audio panel's buffer slider for a 20..180
// option in steps of 5.
bool draw_mod_integer_option(const FerroxLauncherCModOption* option, char* value, bool audio_buffer);

// The text widget over value (128 bytes); with a registered text path it
// offers "Browse" and "Clear". True when a value was committed.
bool draw_mod_text_option(LauncherModel* model, const char* package_id, const char* feature_id,
                          const FerroxLauncherCModOption* option, char* value);

// Opens the file picker of a text option with a registered text path. A
// pending value (may be null) is stored first; the picked path is stored
// the same way when it arrives.
void fui_mod_text_browse(const FerroxLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                         const char* option_key, const char* title, LauncherModel* model, const char* pending);

// The binding widget over value (128 bytes): three slots, each captured by
// a click (the run loop feeds the capture). True when the value changed.
bool draw_mod_binding_option(const FerroxLauncherCModOption* option, char* value);
