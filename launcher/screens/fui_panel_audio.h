// The settings page's audio panel: sample rate, volume, the host's output
// devices, the high-quality SPU switch, MSU-1 music, the launcher language
// and the audio buffer of the low-latency audio mod.
#pragma once

#include <cstdint>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// The low-latency audio mod whose buffer the panel sets.
constexpr const char* kLowLatencyAudioPackage = "low-latency-audio";
constexpr const char* kLowLatencyAudioFeature = "psx.audio.low-latency";

void panel_audio_draw(LauncherModel* model, const LauncherTheme* theme);
void draw_audio_controls(LauncherModel* model, const LauncherTheme* theme);
// The buffer of the low-latency audio feature, when the provider lists it.
void draw_audio_buffer_setting(LauncherModel* model, const LauncherTheme* theme);

// The first listed feature of the low-latency audio package into out; false
// without one or without the provider's feature, option and set entries.
bool audio_buffer_feature(const FerroxLauncherCModProvider* provider, FerroxLauncherCModFeature* out);

// The buffer slider over 20..180 ms in 5 ms steps, under the ID scope id:
// true when the value changed (moved, or "Reset to Defaults" to 70).
bool draw_audio_buffer_slider(const char* id, int32_t* value_ms);
// The slider's position 0..32 for a value, and the value's descriptor.
int32_t audio_buffer_position(int32_t value_ms);
const char* audio_buffer_descriptor(int32_t value_ms);
