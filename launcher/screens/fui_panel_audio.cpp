// The audio panel: its box, the rows against the model and the buffer
// slider of the low-latency audio mod.
#include "launcher/screens/fui_panel_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_options.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/fui_pickers.h"
#include "launcher/screens/fui_settings.h"

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

// The value slot is wider than the text it usually holds, so the plus button in the volume row
// keeps its place as the number changes.
constexpr float kButtonH = 30.0f;
constexpr float kBrowseW = 78.0f;
constexpr float kStepW = 32.0f;
constexpr float kValueSlot = 74.0f;
constexpr float kControlW = 150.0f;
// The range and step give slider positions 0 to 32: (180 - 20) / 5 = 32. The drawing code accepts
// the mod's option only if it reports these same three numbers, so a change here must match the
// mod, and the figures in the tooltips below.
constexpr int32_t kBufferMin = 20;
constexpr int32_t kBufferMax = 180;
constexpr int32_t kBufferStep = 5;
constexpr int32_t kBufferDefault = 70;

const char* const kFreqTip = "Choose the host audio output sample rate. Game and music speed stay unchanged.";
const char* const kSpuTip =
    "Enhance supported SPU voices after verification. CD/XA movie audio immediately uses the full original mix; "
    "other unsupported mixes fall back after verification. No extra delay is added.";
const char* const kBufferTip =
    "20-180 ms target in 5 ms steps. Next game start only. 70 ms: Recommended/default. Below 70 ms: Experimental; "
    "20 ms: unstable. Above 70 ms: more buffer reserve. This is not measured speaker latency.";
const char* const kResetTip =
    "Reset Audio Buffer to 70 ms. Applies at the next game start; other settings are unchanged.";

// The last item's tooltip, translated, wrapped at wrap px (0: unwrapped);
// also over a disabled item.
void tip(const char* text, float wrap = 0.0f) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  fui_imgui_place_item_tip();
  ImGui::BeginTooltip();
  // ImGui takes a wrap position in window coordinates, so the cursor's x is added to make wrap a
  // width counted from where the text starts.
  if (wrap > 0.0f) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextUnformatted(tr(text));
  if (wrap > 0.0f) ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Both the name array and a positive count are required. The same test decides whether the row is
// drawn and whether the panel sizes itself to its content.
bool languages(const LauncherModel* m) { return m->language_names && m->language_count > 0; }
bool devices(const LauncherModel* m) { return m->audio_device_names && m->audio_device_count > 0; }

void row_sample_rate(LauncherModel* m, const LauncherTheme* th) {
  const float w = settings_cycle_w(m, "Sample rate", th, launcher_model_cycle_freq, launcher_model_freq_label);
  row_label_right("Sample rate", th, w);
  // ImGui builds the button's ID from the "###" part alone, so the ID stays the same while the
  // visible label changes with each click.
  const std::string face = std::string(tr(launcher_model_freq_label(m))) + "###freq";
  if (ImGui::Button(face.c_str(), ImVec2(w, kButtonH))) launcher_model_cycle_freq(m);
  tip(kFreqTip);
}

void row_volume(LauncherModel* m, const LauncherTheme* th) {
  row_label_right("Volume", th, kControlW);
  ImGui::PushID("vol");
  if (ImGui::Button("-", ImVec2(kStepW, kButtonH))) launcher_model_volume_delta(m, -5);
  ImGui::SameLine(0.0f, 6.0f);
  const float slot = ImGui::GetCursorPosX();
  char value[32];
  std::snprintf(value, sizeof value, "%d%s", int(m->settings.Volume), "%");
  const float tw = ImGui::CalcTextSize(value).x;
  // Centres the number in its slot: text 34 px wide starts (74 - 34) / 2 = 20 px in. Text wider
  // than the slot starts at its left edge instead of running back over the minus button.
  ImGui::SetCursorPosX(slot + std::max(0.0f, (kValueSlot - tw) * 0.5f));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(value);
  ImGui::SameLine(0.0f, 0.0f);
  ImGui::SetCursorPosX(slot + kValueSlot + 6.0f);
  if (ImGui::Button("+", ImVec2(kStepW, kButtonH))) launcher_model_volume_delta(m, 5);
  tip("Adjust the game's output volume.");
  ImGui::PopID();
}

void row_device(LauncherModel* m, const LauncherTheme* th) {
  row_label("Output device", th);
  // ImGui gives zero and negative widths meanings of their own, so the width is kept at 1 px or
  // more when no room is left.
  ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x));
  const char* chosen = m->settings.audio_device;
  if (ImGui::BeginCombo("##audiodev", tr(launcher_model_audio_device_label(m)))) {
    // An empty saved name means the system default, and picking this entry passes null instead of
    // a name.
    if (ImGui::Selectable(tr("(system default)"), !chosen[0])) launcher_model_set_audio_device(m, nullptr);
    for (int32_t i = 0; i < m->audio_device_count; ++i) {
      const char* name = m->audio_device_names[i];
      // An empty name would look the same as the system default choice, so such entries are left
      // out.
      if (!name || !name[0]) continue;
      // The index as ID keeps two devices with the same name apart.
      ImGui::PushID(i);
      if (ImGui::Selectable(name, std::strcmp(name, chosen) == 0)) launcher_model_set_audio_device(m, name);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
}

void row_spu(LauncherModel* m, const LauncherTheme* th) {
  row_label_right("High-quality SPU", th, ImGui::GetFrameHeight());
  // The checkbox flips only this local copy. The model is changed by the toggle call, and the next
  // frame reads the setting afresh.
  bool on = m->settings.spu_hq != 0;
  if (ImGui::Checkbox("##spuhq", &on)) launcher_model_toggle_spu_hq(m);
  tip(kSpuTip);
}

void row_msu1(LauncherModel* m, const LauncherTheme* th) {
  bool on = m->settings.Msu1Enabled != 0;
  if (ImGui::Checkbox((std::string(tr("Enable MSU-1 music")) + "##msu1").c_str(), &on)) launcher_model_toggle_msu1(m);
  if (m->msu1_note && m->msu1_note[0]) {
    ImGui::SameLine(0.0f, 6.0f);
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->accent));
    ImGui::TextUnformatted("(?)");
    ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) {
      ImGui::BeginTooltip();
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 360.0f);
      ImGui::TextUnformatted(tr(m->msu1_note));
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
  }
  ImGui::SameLine(0.0f, 14.0f);
  if (folder_browse_row(m->settings.Msu1Dir, "msu1_browse", ImVec2(kBrowseW, kButtonH), th))
    ui_pick_folder(m, tr("Select MSU-1 music folder"), [m](const char* path) {
      // A null path leaves the saved folder as it was. The callback holds the bare model pointer,
      // so the model must still exist when it runs.
      if (path) launcher_model_set_msu1_dir(m, path);
    });
}

void row_language(LauncherModel* m, const LauncherTheme* th) {
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  eyebrow_tracked("LOCALIZATION");
  const float w = settings_cycle_w(m, "Language", th, launcher_model_cycle_language, launcher_model_language_label);
  row_label_right("Language", th, w);
  const std::string face = std::string(tr(launcher_model_language_label(m))) + "###language";
  if (ImGui::Button(face.c_str(), ImVec2(w, kButtonH))) launcher_model_cycle_language(m);
}

}  // namespace

void panel_audio_draw(LauncherModel* m, const LauncherTheme* th) {
  // Rows that depend on the host add height, and a single-column layout has no fixed cell to fill,
  // so in those cases the box follows its content. Otherwise it fills the space left and does not
  // scroll.
  const bool grows = m->spu_hq_offered || languages(m) || devices(m) || !g_settings_two_col;
  if (grows) {
    if (fui_imgui_begin_child_auto("audio", true)) draw_audio_controls(m, th);
    fui_imgui_end_child_auto();
  } else {
    if (fui_imgui_begin_child("audio", ImVec2(0.0f, 0.0f), true,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
      draw_audio_controls(m, th);
    // ImGui needs this call even when the begin call returned false, so it stays outside the if.
    ImGui::EndChild();
  }
}

void draw_audio_controls(LauncherModel* m, const LauncherTheme* th) {
  eyebrow_tracked("AUDIO");
  // Without a profile the row is shown; only a profile that hides it takes it away.
  if (!m->profile || !m->profile->sample_rate_hidden) row_sample_rate(m, th);
  row_volume(m, th);
  if (devices(m)) row_device(m, th);
  if (m->spu_hq_offered) row_spu(m, th);
  if (m->msu1_offered) row_msu1(m, th);
  if (languages(m)) row_language(m, th);
  draw_audio_buffer_setting(m, th);
}

// Walks the provider's features for the low-latency audio one and copies it to out. On false, out
// is left untouched.
bool audio_buffer_feature(const FerroxLauncherCModProvider* p, FerroxLauncherCModFeature* out) {
  // The option callbacks are checked here although this function never calls them:
  // draw_audio_buffer_setting uses them unchecked once this returns true.
  if (!p || !p->feature_count || !p->feature_get || !p->option_get || !p->option_set || !out) return false;
  const int32_t n = p->feature_count(p->user);
  for (int32_t i = 0; i < n; ++i) {
    FerroxLauncherCModFeature f{};
    if (!p->feature_get(p->user, i, &f)) continue;
    // The provider filled these fixed arrays, so a terminator is forced before strcmp reads them.
    f.id[sizeof f.id - 1] = 0;
    f.package_id[sizeof f.package_id - 1] = 0;
    if (std::strcmp(f.package_id, kLowLatencyAudioPackage) != 0 || std::strcmp(f.id, kLowLatencyAudioFeature) != 0)
      continue;
    if (!launcher_mod_feature_listed(p, &f)) continue;
    *out = f;
    return true;
  }
  return false;
}

void draw_audio_buffer_setting(LauncherModel* m, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m->mods;
  FerroxLauncherCModFeature f{};
  if (!audio_buffer_feature(p, &f)) return;
  ImGui::PushID("audio_buffer_settings");
  // Taken once per frame, so that the BeginDisabled and EndDisabled calls that depend on it always
  // pair up.
  const bool enabled = launcher_model_can_open_mods(m) && f.enabled;
  if (!enabled) ImGui::BeginDisabled();
  for (int32_t i = 0; i < f.option_count; ++i) {
    FerroxLauncherCModOption o{};
    if (!p->option_get(p->user, f.package_id, f.id, i, &o)) continue;
    o.key[sizeof o.key - 1] = 0;
    o.value[sizeof o.value - 1] = 0;
    // The range and step must match as well as the key, because the slider converts positions with
    // the constants above. An option with another range gets no slider.
    if (std::strcmp(o.key, "target_ms") == 0 && o.minimum == kBufferMin && o.maximum == kBufferMax &&
        o.step == kBufferStep) {
      const bool locked = o.read_only != 0;
      if (locked) ImGui::BeginDisabled();
      row_label_right("Audio Buffer", th, kControlW);
      // Text that is not a number reads as 0, which shows as "0 ms" with the handle at the far
      // left. Nothing is stored until the user changes it.
      int32_t value = int32_t(std::strtol(o.value, nullptr, 10));
      ImGui::SetNextItemWidth(kControlW);
      const bool changed = draw_audio_buffer_slider("##buffer", &value);
      if (locked) ImGui::EndDisabled();
      if (changed && !locked && enabled) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(value));
        // The new value goes straight to the provider and is read back from it on the next frame;
        // no copy is kept here. A refused write is reported through mod_note_error.
        if (!p->option_set(p->user, f.package_id, f.id, o.key, text)) mod_note_error(m);
      }
    } else if (std::strcmp(o.key, "diagnostics") == 0) {
      draw_mod_feature_option(m, &f, &o);
    }
  }
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
  ImGui::TextUnformatted(tr("Applies at next game start."));
  ImGui::PopStyleColor();
  if (!enabled) ImGui::EndDisabled();
  ImGui::PopID();
}

// Turns milliseconds into a slider position: 70 gives 14 - 4 = 10. Values between steps round
// down, so 73 also gives 10, and values out of range go to the nearest end, 0 or 32.
int32_t audio_buffer_position(int32_t ms) {
  if (ms < kBufferMin) return 0;
  if (ms > kBufferMax) return (kBufferMax - kBufferMin) / kBufferStep;
  return ms / kBufferStep - kBufferMin / kBufferStep;
}

// Returns untranslated text, which the caller passes through tr. The lowest setting, 20, has its
// own wording; 25 is "Experimental", 70 "Recommended" and 75 "More reserve".
const char* audio_buffer_descriptor(int32_t ms) {
  if (ms < kBufferMin) return "Experimental";
  if (ms > kBufferMax) return "More reserve";
  if (ms == kBufferMin) return "Experimental / Unstable";
  if (ms < kBufferDefault) return "Experimental";
  if (ms == kBufferDefault) return "Recommended";
  return "More reserve";
}

// Returns true in a frame where it wrote value_ms, by slider or by reset; storing the result is up
// to the caller. A null value_ms draws nothing.
bool draw_audio_buffer_slider(const char* id, int32_t* value_ms) {
  if (!value_ms) return false;
  ImGui::PushID(id ? id : "##audio_buffer");
  int position = int(audio_buffer_position(*value_ms));
  // The shown text is the format itself: escape any percent sign.
  char text[96];
  // Shows the value as stored, not snapped to a step: 73 reads "73 ms" while the handle stands at
  // the position for 70.
  std::snprintf(text, sizeof text, "%d ms - %s", int(*value_ms), tr(audio_buffer_descriptor(*value_ms)));
  std::string format;
  // A translated descriptor may hold a percent sign, which SliderInt would read as a printf
  // conversion; "5%" becomes "5%%" and prints as "5%".
  for (const char* c = text; *c; ++c) format += *c == '%' ? std::string("%%") : std::string(1, *c);
  bool changed = false;
  // The slider works in positions, not milliseconds, so typed input is turned off: a typed 70
  // would mean position 70. Position 10 becomes 20 + 5 * 10 = 70 ms.
  if (ImGui::SliderInt("##slider", &position, 0, (kBufferMax - kBufferMin) / kBufferStep, format.c_str(),
                       ImGuiSliderFlags_NoInput | ImGuiSliderFlags_AlwaysClamp)) {
    *value_ms = kBufferMin + kBufferStep * std::clamp(position, 0, (kBufferMax - kBufferMin) / kBufferStep);
    changed = true;
  }
  tip(kBufferTip);
  // Reports a change even if the value is already 70, so the caller stores it again.
  if (small_button(tr("Reset to Defaults"))) {
    *value_ms = kBufferDefault;
    changed = true;
  }
  tip(kResetTip);
  ImGui::PopID();
  return changed;
}
