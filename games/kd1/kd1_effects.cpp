// Game 1's hazard-effect flags and the intro fade of the story screens.
//
// Sections: hazard effects; intro fade.
#include "games/kd1/kd1_effects.h"

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace {

// ---- Hazard effects ---------------------------------------------------------------

struct HazardPc {
  uint32_t pc;
  uint32_t bit;
  bool set;
};

// Each PC appears once, but a bit may have several: bit 2 is set at two addresses and cleared at
// two others.
constexpr HazardPc kHazardPcs[] = {
    {0x0132D8, 0, true},  {0x013630, 0, false}, {0x012FE6, 1, true},  {0x013286, 1, false},
    {0x014070, 2, true},  {0x01429E, 2, true},  {0x01429C, 2, false}, {0x0144F6, 2, false},
    {0x015D2C, 3, true},  {0x015E52, 3, false}, {0x005650, 4, true},  {0x005D62, 4, false},
    {0x005FF6, 5, true},  {0x0062FC, 5, false},
};

// ---- Intro fade -------------------------------------------------------------------

enum : uint32_t {
  STORY_START = 0x01C7D0,
  FADE_COLUMNS = 16,
  FADE_SCALE = 3375,  // 15^3: smoothstep over 15 columns in integers
};

constexpr uint32_t kStoryEnds[] = {0x001950, 0x01C5A4, 0x01C9CE, 0x01CAF6, 0x01CB0C};

int story_active = 0;

bool trace_on(void) { return platform_env_flag("VASK_INTRO_FADE_TRACE"); }

// u is the pixel's weight and must not exceed FADE_SCALE, or the unsigned subtraction wraps.
inline uint32_t blend(uint32_t pixel, uint32_t backdrop, uint32_t u) {
  uint32_t out = pixel & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t p = (pixel >> shift) & 0xFF, b = (backdrop >> shift) & 0xFF;
    // The weights sum to FADE_SCALE, so each channel stays within 0..255, and the added half
    // rounds to nearest: p 200, b 0, u 875 gives 176687 / 3375 = 52, where truncation would give
    // 51.
    out |= ((p * u + b * (FADE_SCALE - u) + FADE_SCALE / 2) / FADE_SCALE) << shift;
  }
  return out;
}

}  // namespace

void kd1_hazard_effects_reset(uint32_t* hazards) {
  if (hazards) *hazards = 0;
}

int kd1_hazard_effects_observe(uint32_t* hazards, uint32_t pc) {
  if (!hazards) return 0;
  for (const HazardPc& h : kHazardPcs) {
    if (h.pc != pc) continue;
    uint32_t before = *hazards;
    *hazards = h.set ? before | 1u << h.bit : before & ~(1u << h.bit);
    return *hazards != before;
  }
  return 0;
}

int kd1_hazard_effects_full_plane_a(uint32_t hazards) { return (hazards & 0x05) != 0; }

int kd1_hazard_effects_screen_sprites(uint32_t hazards) { return (hazards & 0x30) != 0; }

// Keeps bits 2 and 3 as a number from 0 to 3: 0x08 gives 2.
uint32_t kd1_hazard_effects_weather_lists(uint32_t value) { return (value >> 2) & 3; }

void kd1_intro_fade_reset(void) { story_active = 0; }

int kd1_intro_fade_active(void) { return story_active; }

void kd1_intro_fade_observe(uint32_t pc) {
  int story = story_active;
  if (pc == STORY_START) story = 1;
  for (uint32_t end : kStoryEnds)
    if (pc == end) story = 0;
  // Leaving here when nothing changed keeps the trace to real transitions; a repeated start PC
  // prints nothing and the environment flag is not looked up.
  if (story == story_active) return;
  story_active = story;
  if (trace_on()) fprintf(stderr, "[KD1-INTRO-FADE] pc=%06X story=%d\n", (unsigned)pc, story);
}

// The pixel at distance f from the picture's edge keeps u / 3375 of itself,
// u = f^2 (45 - 2f): 0 at the edge, all of it from column 15 on.
int kd1_intro_fade_row(uint32_t* out, int32_t width, int32_t native_w, int32_t line, int enhanced, int active,
                       uint32_t backdrop) {
  if (!out || !enhanced || !active || native_w != 320 || width <= 320 || line < 0 || line > 223) return 0;
  // Width 400 gives columns 40 to 359; the loop then touches 40..55 and 344..359, so the two sides
  // never meet.
  const int32_t left = width / 2 - 160, right = left + 319;
  for (uint32_t f = 0; f < FADE_COLUMNS; ++f) {
    // Smoothstep 3t^2 - 2t^3 with t = f / 15, scaled by 3375: f 5 gives 25 * 35 = 875, about 26
    // percent of the pixel, and f 15 gives 225 * 15 = 3375, the pixel unchanged.
    uint32_t u = f * f * (45 - 2 * f);
    out[left + (int32_t)f] = blend(out[left + (int32_t)f], backdrop, u);
    out[right - (int32_t)f] = blend(out[right - (int32_t)f], backdrop, u);
  }
  return 1;
}
