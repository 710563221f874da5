// The features page of the mods view over the tests' recording feature
// provider: search, order and selection of the list, "Disable all" and its
// undo, the option headings, installing a package, and every feature's
// detail drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_mod_features.h"
#include "launcher/screens/fui_mods.h"
#include "launcher/screens/fui_pickers.h"
#include "tests/launcher/fake_features.h"
#include "tests/launcher/pick_file_recorder.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

// Fixture that draws and queries the mods page without a window. Each test gets a new fake_, while
// s_model is one static object shared by the whole program, so SetUp has to initialise the model
// again before a test touches it. Tests edit fake_.features, run a model function or draw a frame,
// then read mod_status, mod_selected_feature or the call log in fake_.calls.
class ModsView : public ImguiContext {
 protected:
  void SetUp() override {
    // The base class goes first: the theme call and GetIO below both need a current ImGui context.
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    ImGui::GetIO().DisplaySize = ImVec2(1100.0f, 620.0f);
    init();
  }
  // Puts the shared model back to its starting state with this test's provider table. The host
  // record is zeroed first, so fields not named here stay null or 0.
  void init() {
    FerroxLauncherCIntegration host = {};
    host.title = "Mods Test";
    host.system_name = "SEGA GENESIS";
    host.mods = fake_.table();
    host.quick_mods_offered = 1;
    launcher_model_init(&s_model, nullptr, &host, nullptr);
  }
  // The ids of this frame's rows, in order.
  std::vector<std::string> ids(const char* search) {
    std::snprintf(s_model.mod_search, sizeof s_model.mod_search, "%s", search);
    std::vector<std::string> out;
    for (const ModFeatureListItem& row : mod_feature_rows(&s_model, nullptr)) out.push_back(row.feature.id);
    return out;
  }
  void page_frame() {
    frame([&] { draw_mod_features(&s_model, &theme_); });
  }
  // Keeps the log entries that start with "feature_enable", in call order. The last number of an
  // entry is the state asked for, so "feature_enable pack/hd 0" is a request to switch hd off,
  // logged even when the provider refuses it.
  std::vector<std::string> enables() const {
    std::vector<std::string> out;
    for (const std::string& c : fake_.calls)
      if (c.rfind("feature_enable", 0) == 0) out.push_back(c);
    return out;
  }
  FakeFeatures fake_;
};

using Ids = std::vector<std::string>;

TEST_F(ModsView, SearchFindsTheMaturityWordsInAnyCase) {
  struct Case {
    const char* search;
    Ids want;
  };
  // A part of a word is enough: "EXP" finds the experimental feature and "dev" the one named
  // probe. "FAKE PACK" matches the package that all eight features share, so its row also pins the
  // full display order.
  const Case cases[] = {
      {"EXP", {"soft"}},   {"exp", {"soft"}},      {"ExPeRiMeNtAl", {"soft"}}, {"dev", {"probe"}},
      {"texture", {"hd"}}, {"FAKE PACK", {"orbit", "wide", "hd", "music", "soft", "stuck", "probe", "tuning"}},
      {"nothing like it", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.search), c.want) << c.search;
}

TEST_F(ModsView, OrderIsGroupNameThenPackageAndIdAndStable) {
  using F = FakeFeatures::Feature;
  // Given in scrambled order so that each sort key decides at least one pair. Group puts y (Alpha)
  // before the Zeta rows, name puts dup before the "Same" rows, package puts z (p1) before a (p2),
  // and id puts a before b. The two dup entries tie on every key, so only a stable sort keeps
  // "first" ahead of "second".
  fake_.features = {
      F::of("b", "p2", "Same", "Zeta"),          F::of("a", "p2", "Same", "Zeta"),
      F::of("z", "p1", "Same", "Zeta"),          F::of("dup", "p1", "Alpha", "Zeta", "first"),
      F::of("dup", "p1", "Alpha", "Zeta", "second"), F::of("g", "p9", "Last", ""),
      F::of("y", "p1", "Beta", "Alpha"),
  };
  const std::vector<ModFeatureListItem> rows = mod_feature_rows(&s_model, nullptr);
  std::vector<std::string> got;
  // The status text is appended because the two dup rows have the same id and could not be told
  // apart without it.
  for (const ModFeatureListItem& r : rows) got.push_back(std::string(r.feature.id) + ":" + r.feature.status);
  EXPECT_EQ(got, (Ids{"g:", "y:", "dup:first", "dup:second", "z:", "a:", "b:"}));
  // The empty group sorts first (drawn as "General"), and the page draws over these rows.
  EXPECT_EQ(rows.front().feature.category[0], 0);
  page_frame();
}

TEST_F(ModsView, SelectionStaysWhileListedAndMovesOtherwise) {
  // A locked feature is listed only while it is enabled, so the enabled flag of this entry decides
  // whether index 5 is still a valid selection.
  fake_.features[5].locked = 1;  // "music": listed only while enabled
  fake_.features[5].enabled = 1;
  s_model.mod_selected_feature = 5;
  EXPECT_EQ(ids("EXP"), Ids{"soft"});
  EXPECT_EQ(s_model.mod_selected_feature, 5) << "hidden by the search but still listed";
  // Now concealed as well as filtered out, so the selection has to move. The only row is soft,
  // whose provider index is 1: the selection holds provider indices, not row numbers.
  fake_.features[5].enabled = 0;
  EXPECT_EQ(ids("EXP"), Ids{"soft"});
  EXPECT_EQ(s_model.mod_selected_feature, 1) << "moved to the first sorted row";
  s_model.mod_selected_feature = 5;
  EXPECT_TRUE(ids("nothing like it").empty());
  EXPECT_EQ(s_model.mod_selected_feature, 0) << "no row: the first listed feature";
  // An index beyond the eight features is first brought down to 7. That feature is listed, so it
  // stays selected although it is not the first row.
  s_model.mod_selected_feature = 99;
  ids("");
  EXPECT_EQ(s_model.mod_selected_feature, 7) << "past the end: the last index, which is listed";
  // With no features at all the selection rests at 0, so code that uses it as an index must check
  // the count first.
  fake_.features.clear();
  ids("");
  EXPECT_EQ(s_model.mod_selected_feature, 0);
}

TEST_F(ModsView, DisableAllRestoresWhatItSwitchedWhenRefused) {
  // Enabled in provider order: wide, hd, tuning, stuck; the third switch is refused.
  fake_.features[6].refuse = 0;
  // The third enable call fails, which is the one for tuning. hd and wide are already off by then
  // and are switched back on in reverse order, and stuck is never reached. The log therefore holds
  // three calls with 0 and then two with 1.
  fake_.refuse_call = 3;
  fake_.error = "no more switching";
  EXPECT_FALSE(mod_disable_all(&s_model));
  EXPECT_EQ(enables(), (Ids{"feature_enable pack/wide 0", "feature_enable pack/hd 0", "feature_enable pack/tuning 0",
                            "feature_enable pack/hd 1", "feature_enable pack/wide 1"}));
  EXPECT_STREQ(s_model.mod_status, "no more switching");
  EXPECT_EQ(fake_.features[0].enabled, 1);
  EXPECT_EQ(fake_.features[3].enabled, 1);

  // Refused with no text of the provider's: the default error.
  fake_.calls.clear();
  // The call counter restarts so that the third switch is refused again in the second run.
  fake_.enable_calls = 0;
  fake_.error.clear();
  EXPECT_FALSE(mod_disable_all(&s_model));
  EXPECT_STREQ(s_model.mod_status, "The mod operation failed.");
}

TEST_F(ModsView, DisableAllSkipsConcealedAndReportsSuccess) {
  fake_.features[6].refuse = 0;
  fake_.features[6].locked = 1;
  // A copy of the provider table, so that the in-match flag can be set without changing the fake's
  // own table.
  FerroxLauncherCModProvider in_match = *fake_.table();
  in_match.in_match = 1;
  s_model.mods = &in_match;
  EXPECT_TRUE(mod_disable_all(&s_model));
  // stuck is enabled but locked, and during a match that conceals it. It gets no call, and leaving
  // it on does not count as a failure.
  EXPECT_EQ(enables(), (Ids{"feature_enable pack/wide 0", "feature_enable pack/hd 0", "feature_enable pack/tuning 0"}));
  EXPECT_STREQ(s_model.mod_status, "All mod features disabled. Changes apply on PLAY.");
}

TEST_F(ModsView, ChangeReportsEachRefusal) {
  FakeFeatures::Feature& stuck = fake_.features[6];
  // Only the package id and the feature id are filled in: the pair is enough for the change to
  // find its feature.
  FerroxLauncherCModFeature record{};
  std::snprintf(record.package_id, sizeof record.package_id, "pack");
  std::snprintf(record.id, sizeof record.id, "%s", stuck.id.c_str());
  fake_.error = "stuck for good";
  EXPECT_FALSE(change_mod_feature(&s_model, &record, false));
  EXPECT_STREQ(s_model.mod_status, "stuck for good");
  std::snprintf(record.id, sizeof record.id, "orbit");
  // Cleared so that the next check can tell whether a successful change writes a status. The
  // provider still holds its error text here, so an empty status shows that the text is taken only
  // on a refusal.
  s_model.mod_status[0] = 0;
  EXPECT_TRUE(change_mod_feature(&s_model, &record, true));
  EXPECT_EQ(fake_.features[7].enabled, 1);
  EXPECT_STREQ(s_model.mod_status, "");
  s_model.job_running = 1;  // the mods are closed while a job runs
  EXPECT_FALSE(change_mod_feature(&s_model, &record, false));
  EXPECT_EQ(fake_.features[7].enabled, 1);
  s_model.job_running = 0;
  FerroxLauncherCModProvider no_switch = *fake_.table();
  // A provider may leave out the switch entry. The change then returns false instead of calling
  // through a null pointer.
  no_switch.feature_enable = nullptr;
  s_model.mods = &no_switch;
  EXPECT_FALSE(change_mod_feature(&s_model, &record, false));
}

TEST(ModOptionHeadings, EmptyFirstSectionHasNoneAndLaterOnesConfiguration) {
  struct Case {
    const char* previous;
    const char* current;
    const char* want;
  };
  // A heading is due only when the section differs from that of the option before. Options without
  // a section need none at the start of the list, but after a named section they get
  // "Configuration", or they would seem to belong to it.
  const Case cases[] = {{"", "", nullptr},
                        {"", "Advanced", "Advanced"},
                        {"Advanced", "Advanced", nullptr},
                        {"Advanced", "", "Configuration"},
                        {"Advanced", "Sound", "Sound"}};
  for (const Case& c : cases) {
    const char* got = mod_option_heading(c.previous, c.current);
    if (!c.want)
      EXPECT_EQ(got, nullptr) << c.previous << " -> " << c.current;
    else
      EXPECT_STREQ(got, c.want) << c.previous << " -> " << c.current;
  }
}

TEST_F(ModsView, InstallThroughThePickerAnswer) {
  struct Case {
    int32_t result;
    const char* error;
    const char* status;
  };
  // On failure the provider's text is shown, and the default error stands in when that text is
  // empty.
  const Case cases[] = {{1, "", "Package installed. Changes apply when you press PLAY."},
                        {0, "not a package", "not a package"},
                        {0, "", "The mod operation failed."}};
  g_pick_answer = "/tmp/some.fakemod";
  for (const Case& c : cases) {
    fake_.install_result = c.result;
    fake_.error = c.error;
    g_picks = 0;
    mod_install_package(&s_model, g_pick_answer.c_str());
    EXPECT_STREQ(s_model.mod_status, c.status);
  }
  // The button: its label and the picker's request.
  fake_.install_result = 1;
  // Cleared because the loop above left a failure text, so the success text checked below can only
  // come from the click.
  s_model.mod_status[0] = 0;
  g_picks = 0;
  ImGuiIO& io = ImGui::GetIO();
  page_frame();
  // Click where the first header button sits: the page starts at the window's padding.
  const ImVec2 pad = ImGui::GetStyle().WindowPadding;
  // A click takes several frames: one with the pointer over the button, one with the mouse button
  // down and one with it up. ImGui acts on the release, and only if the press began on the same
  // button.
  fui_imgui_mouse_pos(io, pad.x + 5.0f, pad.y + 5.0f);
  page_frame();
  fui_imgui_mouse_button(io, 0, true);
  page_frame();
  fui_imgui_mouse_button(io, 0, false);
  page_frame();
  EXPECT_EQ(g_picks, 1);
  EXPECT_EQ(g_pick_title, "Install Mod Package");
  EXPECT_EQ(g_pick_patterns, Ids{"*.fakemod"});
  EXPECT_EQ(g_pick_description, "Fake mod package (.fakemod)");
  EXPECT_STREQ(s_model.mod_status, "Package installed. Changes apply when you press PLAY.");
  EXPECT_NE(std::find(fake_.calls.begin(), fake_.calls.end(), "install /tmp/some.fakemod"), fake_.calls.end());
}

TEST_F(ModsView, EveryFeaturesDetailDraws) {
  for (int32_t i = 0; i < int32_t(fake_.features.size()); ++i) {
    s_model.mod_selected_feature = i;
    page_frame();
    // Drawing must leave the selection alone. Had it moved to another feature, the loop would have
    // drawn that one's detail instead.
    EXPECT_EQ(s_model.mod_selected_feature, i);
  }
  // The options of "tuning", the files of "music" and the diagnostics of "hd" were read.
  auto seen = [&](const std::string& call) {
    return std::find(fake_.calls.begin(), fake_.calls.end(), call) != fake_.calls.end();
  };
  // Index 4 is the fifth option, so the page reads well past the first one.
  EXPECT_TRUE(seen("option_get pack/tuning 4"));
  EXPECT_TRUE(seen("resource_count pack/music"));
  EXPECT_TRUE(seen("diagnostic_get pack/hd 0"));
  // Nothing without the page's entries, or while a job runs.
  fake_.calls.clear();
  s_model.job_running = 1;
  page_frame();
  EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(ModsView, QuickModsListsTheQuickFeatures) {
  fake_.features[3].quick = 1;
  page_frame();
  fake_.calls.clear();
  frame([&] { draw_quick_mods(&s_model, &theme_); });
  EXPECT_TRUE(enables().empty());
  int gets = 0;
  for (const std::string& c : fake_.calls) gets += c.rfind("feature_get", 0) == 0;
  // One read of each feature per frame, whether or not it is marked quick, and no switching as a
  // side effect of drawing.
  EXPECT_EQ(gets, int(fake_.features.size()));
}

}  // namespace
