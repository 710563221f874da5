// Game 1's screen-wide effects for the wide producer: the hazard effects the
// game runs (flags set and cleared at guest PCs) and the intro fade, which
// softens the native picture's side edges into the backdrop while the story
// intro runs.
#pragma once

#include <cstdint>

// ---- hazard effects (flags bits 0-5) -----------------------------------------

void kd1_hazard_effects_reset(uint32_t* hazards);
// Sets or clears the flag a guest PC names; 1 when the flags changed.
int kd1_hazard_effects_observe(uint32_t* hazards, uint32_t pc);
// 1 when an effect re-draws the whole of plane A (bits 0 or 2).
int kd1_hazard_effects_full_plane_a(uint32_t hazards);
// 1 when an effect draws screen-wide sprites (bits 4 or 5).
int kd1_hazard_effects_screen_sprites(uint32_t hazards);
// The weather-list selector: (value >> 2) & 3.
uint32_t kd1_hazard_effects_weather_lists(uint32_t value);

// ---- intro fade --------------------------------------------------------------

// The story flag off.
void kd1_intro_fade_reset(void);
// 1 while the story intro runs.
int kd1_intro_fade_active(void);
// Sets or clears the story flag at its PCs; with VASK_INTRO_FADE_TRACE set,
// every change prints "[KD1-INTRO-FADE] pc=%06X story=%d" to standard error.
void kd1_intro_fade_observe(uint32_t pc);
// Blends the outermost 16 columns on each side of the native picture (centred
// in out, width pixels) into the backdrop (ARGB), keeping each pixel's
// alpha; only with the enhanced view on, `active`, a 320-pixel native row, a
// canvas wider than 320 and line 0..223. 1 when it faded.
int kd1_intro_fade_row(uint32_t* out, int32_t width, int32_t native_w, int32_t line, int enhanced, int active,
                       uint32_t backdrop);
