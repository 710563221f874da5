// The mod option widgets.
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

// Draws one option of a feature under the ID of its key and stores a
// changed value through the provider.
void draw_mod_feature_option(LauncherModel* model, const FerroxLauncherCModFeature* feature,
                             const FerroxLauncherCModOption* option);

// The widgets draw_mod_feature_option picks by type, also used for the
// options of whole packages; value is the 128-byte value buffer, and each
// returns true when it changed it.
void mod_option_control(const char* label);
bool draw_mod_integer_option(const FerroxLauncherCModOption* option, char* value, bool audio_buffer);
bool draw_mod_text_option(LauncherModel* model, const char* package_id, const char* feature_id,
                          const FerroxLauncherCModOption* option, char* value);
bool draw_mod_binding_option(const FerroxLauncherCModOption* option, char* value);
