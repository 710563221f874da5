// The value rules of the mod option widgets, for their own file and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/core/ferrox_mod_provider.h"

// The choice combo's preview: the label (else the value) of the first choice
// whose value is the option's, else the option's value itself.
std::string mod_choice_preview(const FerroxLauncherCModProvider* provider, const FerroxLauncherCModFeature& feature,
                               const FerroxLauncherCModOption& option);

// The integer an option's text stands for: base 10; a parse error or trailing
// characters give minimum; an empty text is 0.
int64_t mod_integer_parse(const char* text, int64_t minimum);
// value clamped to the maximum, then to the minimum.
int64_t mod_integer_clamp(int64_t value, int64_t minimum, int64_t maximum);
// The committed value: clamped, then moved down onto the step grid counted
// from the minimum (a step of 0 or less counts as 1).
int64_t mod_integer_commit(int64_t value, const FerroxLauncherCModOption& option);

enum ModIntegerWidget {
  MOD_INTEGER_AUDIO_BUFFER,   // the audio panel's buffer slider
  MOD_INTEGER_SLIDER,         // a 64-bit integer slider
  MOD_INTEGER_SCALED_SLIDER,  // a slider over value / scale
  MOD_INTEGER_INPUT,          // an input with - and +
};
ModIntegerWidget mod_integer_widget(const FerroxLauncherCModOption& option, bool audio_buffer);
// Decimals of the scaled slider: 1, and one more for each division of the
// scale by 10 while it is at least 20.
int mod_integer_decimals(int64_t scale);
// The value a scaled slider position stands for (rounded).
int64_t mod_integer_from_scaled(double shown, int64_t scale);

// The text of a binding slot's button ("Add...", "Left mouse", a key name,
// ...); the slot's own text when it is none of the known forms.
const char* mod_binding_label(const char* slot, char* out, size_t capacity);
// Splits a binding value into its three slots ("none" when missing or empty).
void mod_binding_split(const char* value, char slots[3][128]);
// The value of three slots: trailing "none" slots dropped, cut to 127.
void mod_binding_join(const char slots[3][128], char* out);
