// The audio panel on a headless Dear ImGui context: the sample-rate cycle
// and the volume steps pressed like a player would, the box rule, the audio
// buffer slider's positions and descriptors, and the low-latency audio
// feature reached through a small recording provider.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_panel_audio.h"
#include "launcher/screens/fui_settings.h"
#include "tests/launcher/audio_panel_support.h"

namespace {

// Runs the audio panel and its buffer helpers against a model that set_up initialises again for
// each scenario. Panel tests draw through body_, find items with a sweep, click them, and then
// read the result from s_model or from the calls that BufferProvider noted. The provider's
// callbacks ignore their context argument and go through s_provider, so one provider is live at a
// time and it has to outlast the frames that use it. Changes made to its features after set_up are
// seen by the next callback.
LauncherModel s_model;

// A provider of features, each with a "target_ms" option (20..180 step 5
// unless changed) and a "diagnostics" switch; notes every option_set.
struct BufferProvider {
  struct Feature {
    std::string package, id;
    int32_t enabled = 1;
    int32_t netplay_locked = 0;
    // Reaches the panel as the option's read_only flag, while enabled and netplay_locked belong to
    // the feature as a whole.
    int32_t locked = 0;  // target_ms is read-only
    int64_t min = 20, max = 180, step = 5;
    // Option values travel as text. bp_option_set never writes here, so the panel keeps reading
    // the starting value after a change.
    std::string value = "70";
  };
  std::vector<Feature> features;
  // One "package/id/key=value" entry per call, in call order, refused calls included.
  std::vector<std::string> sets;
  // Nonzero makes option_set report failure by returning 0.
  int32_t refuse = 0;
  FerroxLauncherCModProvider table{};
};
BufferProvider* s_provider = nullptr;

int32_t bp_feature_count(void*) { return int32_t(s_provider->features.size()); }
int32_t bp_feature_get(void*, int32_t i, FerroxLauncherCModFeature* out) {
  // An index out of range returns 0 and leaves out untouched.
  if (i < 0 || size_t(i) >= s_provider->features.size()) return 0;
  const BufferProvider::Feature& f = s_provider->features[size_t(i)];
  *out = {};
  std::snprintf(out->package_id, sizeof out->package_id, "%s", f.package.c_str());
  std::snprintf(out->id, sizeof out->id, "%s", f.id.c_str());
  out->enabled = f.enabled;
  out->netplay_locked = f.netplay_locked;
  // Has to agree with bp_option_get, which answers for indexes 0 and 1 only.
  out->option_count = 2;
  return 1;
}
const BufferProvider::Feature* bp_find(const char* package, const char* id) {
  for (const BufferProvider::Feature& f : s_provider->features)
    if (f.package == package && f.id == id) return &f;
  return nullptr;
}
// Index 0 is "target_ms" with the feature's own range, and index 1 is "diagnostics". The struct is
// cleared first, so the range and the read-only flag of the second option stay zero. An unknown
// feature or another index returns 0.
int32_t bp_option_get(void*, const char* package, const char* id, int32_t i, FerroxLauncherCModOption* out) {
  const BufferProvider::Feature* f = bp_find(package, id);
  if (!f || i < 0 || i > 1) return 0;
  *out = {};
  if (i == 0) {
    std::snprintf(out->key, sizeof out->key, "target_ms");
    std::snprintf(out->value, sizeof out->value, "%s", f->value.c_str());
    out->type = FERROX_MOD_OPTION_INTEGER;
    out->minimum = f->min;
    out->maximum = f->max;
    out->step = f->step;
    out->read_only = f->locked;
  } else {
    std::snprintf(out->key, sizeof out->key, "diagnostics");
    std::snprintf(out->value, sizeof out->value, "false");
  }
  return 1;
}
int32_t bp_option_set(void*, const char* package, const char* id, const char* key, const char* value) {
  // Noted before the refusal is decided, so a test can tell a refused call from one that was never
  // made.
  s_provider->sets.push_back(std::string(package) + "/" + id + "/" + key + "=" + value);
  return s_provider->refuse ? 0 : 1;
}
const char* bp_last_error(void*) { return "buffer refused"; }

// Without a provider host.mods stays null, and the callbacks cannot be reached. offers runs last,
// just before the model is initialised, so it can add to or replace anything set above. It is a
// plain function pointer, so only lambdas without captures fit.
void set_up(const char* system, BufferProvider* provider = nullptr,
            void (*offers)(FerroxLauncherCIntegration*) = nullptr) {
  FerroxLauncherCIntegration host = {};
  host.title = "Audio Test";
  host.system_name = system;
  if (provider) {
    s_provider = provider;
    // The table is filled here and lives inside the provider, so a provider has no usable
    // callbacks until it has been through set_up.
    provider->table.feature_count = bp_feature_count;
    provider->table.feature_get = bp_feature_get;
    provider->table.option_get = bp_option_get;
    provider->table.option_set = bp_option_set;
    provider->table.last_error = bp_last_error;
    host.mods = &provider->table;
  }
  if (offers) offers(&host);
  launcher_model_init(&s_model, nullptr, &host, nullptr);
}

// The feature that the panel looks for, with the defaults of BufferProvider: switched on, not
// locked, at 70 ms.
BufferProvider::Feature decided() {
  BufferProvider::Feature f;
  f.package = kLowLatencyAudioPackage;
  f.id = kLowLatencyAudioFeature;
  return f;
}

class AudioPanel : public PanelContext {
 protected:
  void SetUp() override {
    PanelContext::SetUp();
    // A global that some tests switch off, so it is put back before each test.
    g_settings_two_col = true;
    // The page's 240 px right-column box around the panel.
    body_ = [this] {
      if (fui_imgui_begin_child("col", ImVec2(420.0f, 240.0f), false, 0)) panel_audio_draw(&s_model, &theme_);
      ImGui::EndChild();
    };
  }
  // Scopes are the id levels between the "audio" window and the item. "+" and "-" sit under "vol",
  // for example. The panel must have been drawn, or the window is not found and the id is wrong.
  ImGuiID id(std::initializer_list<const char*> scopes, const char* label) {
    return panel_item(panel_child("audio"), scopes, label);
  }
};

// ---- Sample rate and volume ------------------------------------------------------------

TEST_F(AudioPanel, SampleRateButtonCyclesThroughTheRates) {
  // The first four cases make a full round: 32000, 44100, 48000, 32040 and back to 32000. A rate
  // outside the round, such as 22050 or 0, goes to 32000.
  struct Case {
    int32_t from, to;
  };
  const Case cases[] = {{32000, 44100}, {44100, 48000}, {48000, 32040}, {32040, 32000}, {22050, 32000}, {0, 32000}};
  set_up("SEGA GENESIS");
  const auto found = sweep("audio");
  // Dear ImGui hashes only from "###" onwards, so the id stays the same whatever text stands
  // before it. One sweep therefore serves all the cases.
  const auto it = found.find(id({}, "###freq"));
  ASSERT_NE(it, found.end());
  for (const Case& c : cases) {
    s_model.settings.AudioFreq = c.from;
    click(it->second.centre());
    EXPECT_EQ(s_model.settings.AudioFreq, c.to) << c.from;
  }
}

TEST_F(AudioPanel, VolumeStepsByFiveAndStaysInRange) {
  struct Case {
    int32_t from;
    const char* button;
    int32_t to;
  };
  // A step that would leave 0 to 100 stops at the limit: 98 + 5 is 103 and gives 100, while 3 - 5
  // is -2 and gives 0.
  const Case cases[] = {{50, "+", 55}, {50, "-", 45}, {100, "+", 100}, {0, "-", 0}, {98, "+", 100}, {3, "-", 0}};
  set_up("SEGA GENESIS");
  const auto found = sweep("audio");
  for (const Case& c : cases) {
    const auto it = found.find(id({"vol"}, c.button));
    ASSERT_NE(it, found.end()) << c.button;
    s_model.settings.Volume = c.from;
    click(it->second.centre());
    EXPECT_EQ(s_model.settings.Volume, c.to) << c.from << " " << c.button;
  }
}

TEST_F(AudioPanel, HiddenSampleRateLeavesOnlyVolume) {
  set_up("SEGA GENESIS");
  // The flag is set on a copy, so the profile that the model pointed to stays as it was for the
  // other tests. The copy has to live until the sweep is done.
  LauncherSystemProfile profile = *s_model.profile;
  profile.sample_rate_hidden = 1;
  s_model.profile = &profile;
  const auto found = sweep("audio");
  EXPECT_EQ(found.count(id({}, "###freq")), 0u);
  EXPECT_EQ(found.count(id({"vol"}, "+")), 1u);
}

// ---- The box -----------------------------------------------------------------------------

TEST_F(AudioPanel, BoxFillsTheColumnUnlessSomethingMakesItGrow) {
  // Static, so that the lambdas below can name the arrays without capturing them. A capture would
  // stop them from converting to the function pointer.
  static const char* const kLanguages[] = {"English", "Deutsch"};
  static const char* const kDevices[] = {"Speakers", "Headphones"};
  struct Case {
    const char* what;
    void (*offers)(FerroxLauncherCIntegration*);
    bool two;
    bool fills;
  };
  // Only the plain panel in two columns fills the box. One column, or any single extra offer,
  // makes it take the height of its content.
  const Case cases[] = {
      {"plain, two columns", nullptr, true, true},
      {"plain, one column", nullptr, false, false},
      {"languages", [](FerroxLauncherCIntegration* in) {
         in->language_names = kLanguages;
         in->language_count = 2;
       }, true, false},
      {"devices", [](FerroxLauncherCIntegration* in) {
         in->audio_device_names = kDevices;
         in->audio_device_count = 2;
       }, true, false},
      {"SPU", [](FerroxLauncherCIntegration* in) { in->spu_hq_offered = 1; }, true, false},
  };
  for (const Case& c : cases) {
    set_up("SEGA GENESIS", nullptr, c.offers);
    g_settings_two_col = c.two;
    // Dear ImGui sizes a window from content measured in an earlier frame, so a growing box needs
    // a few frames to settle.
    draw(4);
    const ImGuiWindow* box = panel_child("audio");
    ASSERT_NE(box, nullptr) << c.what;
    EXPECT_GT(box->WindowBorderSize, 0.0f) << c.what;
    if (c.fills) {
      EXPECT_EQ(box->Size.y, 240.0f) << c.what;
      EXPECT_TRUE(box->Flags & ImGuiWindowFlags_NoScrollbar) << c.what;
    } else {
      // A growing box is its content plus the padding above and below, with 2 px allowed for
      // rounding.
      EXPECT_NEAR(box->Size.y, box->ContentSize.y + 2.0f * ImGui::GetStyle().WindowPadding.y, 2.0f) << c.what;
    }
  }
}

TEST_F(AudioPanel, DeviceListChoosesADeviceOrTheSystemDefault) {
  static const char* const kDevices[] = {"Speakers", "", "Headphones"};
  set_up("SEGA GENESIS", nullptr, [](FerroxLauncherCIntegration* in) {
    in->audio_device_names = kDevices;
    in->audio_device_count = 3;
  });
  auto found = sweep("audio");
  const auto combo = found.find(id({}, "##audiodev"));
  ASSERT_NE(combo, found.end());
  click(combo->second.centre());
  // The open list: the default, then the two named devices (the empty name
  // is left out).
  std::vector<Found> items;
  for (ImGuiWindow* w : GImGui->Windows)
    if (w->WasActive && std::strstr(w->Name, "##Combo_")) {
      std::map<ImGuiID, Found> in_popup;
      for (float y = w->Pos.y + 2.0f; y < w->Pos.y + w->Size.y - 2.0f; y += 2.0f) {
        fui_imgui_mouse_pos(ImGui::GetIO(), w->Pos.x + w->Size.x * 0.5f, y);
        draw(1);
        if (!GImGui->HoveredId) continue;
        // Widens the item's vertical span with each hit, so that centre() later gives a point well
        // inside the row.
        Found& f = in_popup[GImGui->HoveredId];
        f.min = ImVec2(w->Pos.x + w->Size.x * 0.5f, std::min(f.min.y, y));
        f.max = ImVec2(w->Pos.x + w->Size.x * 0.5f, std::max(f.max.y, y));
      }
      for (auto& [k, v] : in_popup) items.push_back(v);
    }
  // Three names go in and three entries come out: the default is added and the empty name is
  // dropped.
  ASSERT_EQ(items.size(), 3u);
  // The map hands the items over in id order, which says nothing about their place on screen.
  // Sorted by height, index 0 is the default and index 2 is "Headphones".
  std::sort(items.begin(), items.end(), [](const Found& a, const Found& b) { return a.min.y < b.min.y; });
  click(items[2].centre());
  EXPECT_STREQ(s_model.settings.audio_device, "Headphones");
  // Choosing an entry closed the list, so it is opened again. The positions measured the first
  // time still apply.
  click(combo->second.centre());
  click(items[0].centre());
  // The system default is stored as an empty name.
  EXPECT_STREQ(s_model.settings.audio_device, "");
}

// ---- The audio buffer ----------------------------------------------------------------------

TEST(AudioBufferSlider, PositionsAndDescriptors) {
  struct Case {
    int32_t ms, position;
    const char* descriptor;
  };
  const Case cases[] = {
      {0, 0, "Experimental"},      {19, 0, "Experimental"},        {20, 0, "Experimental / Unstable"},
      {25, 1, "Experimental"},     {69, 9, "Experimental"},        {70, 10, "Recommended"},
      {71, 10, "More reserve"},    {175, 31, "More reserve"},      {180, 32, "More reserve"},
      {181, 32, "More reserve"},   {-5, 0, "Experimental"},        {1000, 32, "More reserve"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(audio_buffer_position(c.ms), c.position) << c.ms;
    EXPECT_STREQ(audio_buffer_descriptor(c.ms), c.descriptor) << c.ms;
  }
}

TEST(AudioBufferFeature, OnlyTheDecidedIdsAndListedFeaturesMatch) {
  struct Case {
    const char* what;
    std::string package, id;
    int32_t enabled, netplay_locked;
    bool found;
  };
  // Package and id must each match in their own place, so the swapped pair fails. A feature that
  // is off is still found, unless it is also locked for netplay.
  const Case cases[] = {
      {"decided pairing", kLowLatencyAudioPackage, kLowLatencyAudioFeature, 1, 0, true},
      {"swapped pairing", kLowLatencyAudioFeature, kLowLatencyAudioPackage, 1, 0, false},
      {"other package", "other", kLowLatencyAudioFeature, 1, 0, false},
      {"disabled but listed", kLowLatencyAudioPackage, kLowLatencyAudioFeature, 0, 0, true},
      {"hidden by the listing rule", kLowLatencyAudioPackage, kLowLatencyAudioFeature, 0, 1, false},
  };
  for (const Case& c : cases) {
    BufferProvider p;
    BufferProvider::Feature f;
    f.package = c.package;
    f.id = c.id;
    f.enabled = c.enabled;
    f.netplay_locked = c.netplay_locked;
    // Another feature comes first, so a match has to come from searching the list and not from
    // taking index 0.
    p.features = {BufferProvider::Feature{"pack", "first"}, f};
    set_up("SEGA GENESIS", &p);
    FerroxLauncherCModFeature out{};
    EXPECT_EQ(audio_buffer_feature(s_model.mods, &out), c.found) << c.what;
    if (c.found) {
      EXPECT_STREQ(out.id, kLowLatencyAudioFeature) << c.what;
    }
  }
  // A provider without the option entries offers nothing.
  BufferProvider p;
  p.features = {decided()};
  // Needed again here: s_provider still points at the provider of the last case, which is gone,
  // and this one's table has not been filled yet.
  set_up("SEGA GENESIS", &p);
  FerroxLauncherCModProvider partial = p.table;
  // Everything else in the copy works and the feature is listed, so the missing entry alone
  // accounts for the refusal.
  partial.option_set = nullptr;
  FerroxLauncherCModFeature out{};
  EXPECT_FALSE(audio_buffer_feature(&partial, &out));
  EXPECT_FALSE(audio_buffer_feature(nullptr, &out));
}

TEST_F(AudioPanel, HiddenOrMissingFeatureDrawsNothing) {
  set_up("SEGA GENESIS");
  g_settings_two_col = false;  // a growing box shows its content's height
  draw(4);
  ASSERT_NE(panel_child("audio"), nullptr);
  // The height without any provider, which the two later measurements are compared with.
  const float plain = panel_child("audio")->ContentSize.y;
  BufferProvider p;
  p.features = {decided()};
  p.features[0].enabled = 0;
  p.features[0].netplay_locked = 1;  // locked and off: not listed
  set_up("SEGA GENESIS", &p);
  draw(4);
  EXPECT_EQ(panel_child("audio")->ContentSize.y, plain);
  // Off but no longer locked, so the feature is listed again. The panel picks this up while
  // drawing, without a new set_up.
  p.features[0].netplay_locked = 0;
  draw(4);
  EXPECT_GT(panel_child("audio")->ContentSize.y, plain);
}

TEST_F(AudioPanel, SliderAndResetSetTheOptionThroughTheProvider) {
  BufferProvider p;
  p.features = {decided()};
  // Neither 180 nor 70, so both clicks below ask for a real change.
  p.features[0].value = "40";
  set_up("SEGA GENESIS", &p);
  g_settings_two_col = false;
  const auto found = sweep("audio");
  const ImGuiID slider = id({"audio_buffer_settings", "##buffer"}, "##slider");
  const ImGuiID reset = id({"audio_buffer_settings", "##buffer"}, "Reset to Defaults");
  const auto s = found.find(slider), r = found.find(reset);
  ASSERT_NE(s, found.end());
  ASSERT_NE(r, found.end());
  EXPECT_FALSE(s->second.disabled);
  // max.x is the rightmost point the sweep hit on the slider. It lands on position 32, which is 20
  // + 32 * 5 = 180.
  click(ImVec2(s->second.max.x, s->second.centre().y));  // the right end: 180 ms
  click(r->second.centre());
  // The whole list is compared, so a click that set the option twice, or a set made by merely
  // drawing or hovering, would fail here.
  const std::vector<std::string> want = {"low-latency-audio/psx.audio.low-latency/target_ms=180",
                                         "low-latency-audio/psx.audio.low-latency/target_ms=70"};
  EXPECT_EQ(p.sets, want);
  EXPECT_STREQ(s_model.mod_status, "");

  p.refuse = 1;
  click(r->second.centre());
  // On refusal the provider's last_error text becomes the status, which the two accepted changes
  // had left empty.
  EXPECT_STREQ(s_model.mod_status, "buffer refused");
}

// Each case closes the buffer in just one way. The slider and the button are still drawn, so both
// can be found and clicked, but neither click may reach option_set.
TEST_F(AudioPanel, LockedOrDisabledBufferNeverCallsTheProvider) {
  struct Case {
    const char* what;
    int32_t locked, enabled;
    bool job;  // a job keeps the mods closed
  };
  const Case cases[] = {{"locked option", 1, 1, false}, {"feature off", 0, 0, false}, {"mods closed", 0, 1, true}};
  for (const Case& c : cases) {
    BufferProvider p;
    p.features = {decided()};
    p.features[0].locked = c.locked;
    p.features[0].enabled = c.enabled;
    set_up("SEGA GENESIS", &p);
    // Set after set_up, since that initialises the model.
    s_model.job_running = c.job;
    g_settings_two_col = false;
    const auto found = sweep("audio");
    const auto s = found.find(id({"audio_buffer_settings", "##buffer"}, "##slider"));
    const auto r = found.find(id({"audio_buffer_settings", "##buffer"}, "Reset to Defaults"));
    ASSERT_NE(s, found.end()) << c.what;
    ASSERT_NE(r, found.end()) << c.what;
    EXPECT_TRUE(s->second.disabled) << c.what;
    click(ImVec2(s->second.max.x, s->second.centre().y));
    click(r->second.centre());
    EXPECT_TRUE(p.sets.empty()) << c.what;
  }
}

// The slider's positions end at 32, which is 180 ms, so an option reaching 200 has values that it
// cannot show. Only the maximum differs from the usual feature, so the range alone keeps the
// slider away.
TEST_F(AudioPanel, BufferOptionWithAnotherRangeIsNotDrawn) {
  BufferProvider p;
  p.features = {decided()};
  p.features[0].max = 200;
  set_up("SEGA GENESIS", &p);
  g_settings_two_col = false;
  const auto found = sweep("audio");
  EXPECT_EQ(found.count(id({"audio_buffer_settings", "##buffer"}, "##slider")), 0u);
}

}  // namespace
