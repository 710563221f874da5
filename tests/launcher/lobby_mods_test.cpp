// The lobby's mods and mod files over the fake netplay client and the tests'
// recording feature provider: the missing files and their labels, the rule
// that opens "Mod files needed" again, the guest's plan rows and download
// answers, the host's switch, and both dialogs drawn on a headless context.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_netplay.h"
#include "launcher/screens/fui_pickers.h"
#include "tests/launcher/fake_features.h"
#include "tests/launcher/fake_netplay.h"
#include "tests/launcher/screens_test_support.h"
#include "tests/launcher/ui_pick_support.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

using F = FakeFeatures::Feature;
using R = FakeFeatures::Resource;
using Texts = std::vector<std::string>;

// Builds one resource answer of the fake provider. The label is left unset here, yet the expected
// texts below read "Resource rom" for the id "rom", so renaming an id changes them too.
R resource(const char* id, int32_t required, int32_t verified = 0) {
  R r;
  r.id = id;
  r.required = required;
  r.verified = verified;
  return r;
}

// Fixture with a fresh provider and netplay client for each test around the one shared s_model.
// The tests edit fake_ and net_ after the model is initialised and expect the next lobby call to
// see the edit.
class LobbyMods : public ImguiContext {
 protected:
  // The base set-up comes first because the ImGui calls need its context. The features are filled
  // before init(true), and their order matters: tests address them by index, such as 0 for "a" and
  // 4 for "none".
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    ImGui::GetIO().DisplaySize = ImVec2(1100.0f, 620.0f);
    // "pack": a and b both need a file labelled "Resource rom"; c's file is
    // verified, d needs x and y (z is optional), none needs nothing.
    // "other" is a package the plan names as not installed.
    fake_.features = {F::of("a", "pack", "A", ""), F::of("b", "pack", "B", ""), F::of("c", "pack", "C", ""),
                      F::of("d", "pack", "D", ""), F::of("none", "pack", "None", ""), F::of("x", "other", "X", "")};
    fake_.features[0].resources = {resource("rom", 1)};
    fake_.features[1].resources = {resource("rom", 1), resource("opt", 0)};
    fake_.features[2].resources = {resource("ok", 1, 1)};
    fake_.features[3].resources = {resource("x", 1), resource("y", 1), resource("z", 0)};
    fake_.features[5].resources = {resource("far", 1)};
    init(true);
    // These two and g_picker are not members of the fixture, so they outlive a test. Without the
    // reset a set seen by an earlier test would decide whether the next one opens the dialog.
    s_lobby_files_seen.clear();
    s_lobby_files_open = false;
    g_picker = BuiltinPicker{};
  }
  void TearDown() override {
    g_picker = BuiltinPicker{};
    ImguiContext::TearDown();
  }
  // Sets the shared model up again. With provider false, in.mods stays zeroed, which is the host
  // without mods. The two netplay fields are written after the init, so the lobby functions find
  // the client whatever the init made of the offer.
  void init(bool provider) {
    FerroxLauncherCIntegration in{};
    in.title = "Lobby Mods Test";
    in.system_name = "SEGA GENESIS";
    if (provider) in.mods = fake_.table();
    in.netplay_offered = 1;
    in.netplay = &net_.table;
    launcher_model_init(&s_model, nullptr, &in, nullptr);
    s_model.netplay_available = 1;
    s_model.netplay = &net_.table;
  }
  // Flattens each missing file into "package/feature:label (mod)", so one vector comparison checks
  // content, order and duplicates together.
  Texts rows() const {
    Texts out;
    for (const LobbyMissingFile& f : lobby_local_missing_files(&s_model, &net_.table))
      out.push_back(f.package_id + "/" + f.feature_id + ":" + f.resource.label + " (" + f.mod_name + ")");
    return out;
  }
  FakeFeatures fake_;
  FakeNet net_;
};

// Runs the plan through the lookup of missing files, then takes away one callback at a time:
// without the plan or without the resources the answer is an empty list.
TEST_F(LobbyMods, MissingFilesOfTheInstalledPlan) {
  struct Case {
    const char* name;
    std::vector<FerroxLauncherCNetplayModPlanEntry> plan;
    // Index of the plan entry whose read fails, or -1 for none.
    int32_t failing;
    Texts want;
  };
  // In the first case "a,,b,c" has an empty id, which is skipped. Then a gives "Resource rom", b
  // needs a file of the same label and adds no row, b's "opt" is optional and c's file is
  // verified. One row is left, under a, the first to need it.
  const Case cases[] = {
      {"two features needing one label give one row, a verified file and an optional one none",
       {FakeNet::plan_entry("pack", "1.0", "Pack", 1, "a,,b,c")},
       -1,
       {"pack/a:Resource rom (Pack)"}},
      {"each required file once, in the plan's order",
       {FakeNet::plan_entry("pack", "1.0", "Pack", 1, "d,a,none")},
       -1,
       {"pack/d:Resource x (Pack)", "pack/d:Resource y (Pack)", "pack/a:Resource rom (Pack)"}},
      {"a package not installed contributes nothing",
       {FakeNet::plan_entry("other", "1.0", "Other", 0, "x"), FakeNet::plan_entry("pack", "1.0", "Pack", 1, "c")},
       -1,
       {}},
      {"an entry that cannot be read is skipped",
       {FakeNet::plan_entry("other", "1.0", "Other", 1, "x"), FakeNet::plan_entry("pack", "1.0", "Pack", 1, "a")},
       0,
       {"pack/a:Resource rom (Pack)"}},
      {"an installed entry without features", {FakeNet::plan_entry("pack", "1.0", "Pack", 1, "")}, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net_.plan = c.plan;
    net_.failing_plan_entry = c.failing;
    EXPECT_EQ(rows(), c.want);
  }

  net_.plan = {FakeNet::plan_entry("pack", "1.0", "Pack", 1, "a")};
  net_.failing_plan_entry = -1;
  const auto get_plan_entry = net_.table.get_plan_entry;
  net_.table.get_plan_entry = nullptr;
  EXPECT_TRUE(rows().empty()) << "without the client's plan";
  net_.table.get_plan_entry = get_plan_entry;
  // The plan is back and gives its one row again, so the empty list above came from the null
  // callback and the next one can come from the provider alone.
  ASSERT_EQ(rows().size(), 1u);
  fake_.provider.resource_get = nullptr;
  EXPECT_TRUE(rows().empty()) << "without the provider's resources";
}

// The ids are "package/feature" pieces parted by semicolons. Empty pieces are skipped and a text
// that was already listed is not repeated.
TEST_F(LobbyMods, FileLabels) {
  struct Case {
    const char* ids;
    const char* want;
  };
  // "pack/d" gives two labels because x and y are required and z is not. "pack/none" has no
  // required file to name, so the feature's own id is shown in its place.
  const Case with_provider[] = {
      {"pack/d;;pack/d", "Resource x, Resource y"},
      {"pack/a;pack/b", "Resource rom"},
      {"pack/none;pack/a", "none, Resource rom"},
      {";;", ""},
      {"", ""},
  };
  for (const Case& c : with_provider) EXPECT_EQ(lobby_files_labels(&s_model, c.ids), c.want) << c.ids;
  // Without a provider there are no labels to look up, and the part after the slash is used:
  // "pkg/a;;pkg/b;pkg/a" becomes "a, b".
  init(false);
  const Case without[] = {
      {"pkg/a;;pkg/b;pkg/a", "a, b"},
      {"pack/d", "d"},
  };
  for (const Case& c : without) EXPECT_EQ(lobby_files_labels(&s_model, c.ids), c.want) << c.ids;
}

// The steps form one sequence: each is judged against the signature the step before it left
// behind, so they can't be reordered or run alone.
TEST_F(LobbyMods, TheDialogOpensAgainOnlyWhenTheSetGrows) {
  struct Step {
    const char* signature;
    bool later;  // "Later" pressed after this frame
    bool want;   // the dialog asked for
  };
  const Step steps[] = {
      {"p/f/r;", true, true},          // a first set opens it
      {"p/f/r;", false, false},        // put off
      {"p/f/s;", false, false},        // other content, same length
      {"p/f/s;q/g/t;", true, true},    // grown
      {"q/g/t;p/f/s;", false, false},  // reordered
      {"q/g/t;", false, false},        // shrunk
      {"", false, false},              // nothing missing
      {"q/g/t;", false, true},         // a first set again
      {"p/f/s;", false, true},         // still asked for while not put off
      {"", false, false},              // an empty set clears the request
  };
  // The signature is remembered on every step, also when nothing opens. That is why "q/g/t;" opens
  // the dialog after the empty set, although the same entry was put off earlier.
  for (const Step& s : steps) {
    EXPECT_EQ(lobby_files_note(s.signature), s.want) << s.signature;
    EXPECT_EQ(s_lobby_files_seen, s.signature);
    // What "Later" leaves behind: the request is dropped while the seen signature stays, so the
    // same set does not ask again.
    if (s.later) s_lobby_files_open = false;
  }
  net_.plan = {FakeNet::plan_entry("pack", "1.0", "Pack", 1, "d,a")};
  // The signature is made of resource ids, not labels, in the plan's order: d's x and y come
  // before a's rom, and z is left out as optional.
  EXPECT_EQ(lobby_files_signature(lobby_local_missing_files(&s_model, &net_.table)), "pack/d/x;pack/d/y;pack/a/rom;");
}

// Checks which text wins when several apply. A failed download hides the client's status, the
// status hides "not installed", and the built-in mark goes last.
TEST_F(LobbyMods, PlanRowTexts) {
  struct Case {
    const char* name;
    FerroxLauncherCNetplayModPlanEntry entry;
    // The download's state: -2 reads as failed, while -1 and 40 add nothing to the text in these
    // rows.
    int32_t state;
    const char* want;
  };
  const Case cases[] = {
      {"a failed download", FakeNet::plan_entry("p", "1.0", "P", 1, "", "host has 1.1"), -2, "1.0  — download failed"},
      {"the client's status", FakeNet::plan_entry("p", "1.0", "P", 0, "", "targets another image"), -1,
       "1.0  — targets another image"},
      {"installed", FakeNet::plan_entry("p", "1.0", "P", 1, ""), 40, "1.0"},
      {"not installed", FakeNet::plan_entry("p", "2.1", "P", 0, ""), -1, "2.1  — not installed"},
      {"built in", FakeNet::plan_entry("p", "1.0", "P", 1, "", "", 1), -1, "1.0  [built-in]"},
      {"built in, with status", FakeNet::plan_entry("p", "", "P", 1, "", "bundled", 1), -1, "  — bundled  [built-in]"},
  };
  for (const Case& c : cases) EXPECT_EQ(lobby_plan_row_text(c.entry, c.state), c.want) << c.name;
}

// A result of 0 clears the status line. For a single mod -2 has its own text and 1 the general
// one. A client without the callback gives the same text as a refusal.
TEST_F(LobbyMods, DownloadAnswers) {
  const FerroxLauncherCNetplayModPlanEntry entry = FakeNet::plan_entry("remote", "2.1", "Remote pack", 0, "");
  struct Case {
    int32_t result;
    bool present;
    const char* want;
  };
  const Case one[] = {
      {-2, true, "Already downloading — let it finish, then get Remote pack."},
      {1, true, "Could not start the download for Remote pack."},
      {0, true, ""},
      {0, false, "Could not start the download for Remote pack."},
  };
  for (const Case& c : one) {
    // A new client per case, so neither the journal nor a callback set to null carries over.
    FakeNet net;
    net.download_mod_result = c.result;
    if (!c.present) net.table.download_mod = nullptr;
    // The old text shows that the call writes the line in every case, also when a start that
    // succeeds has to empty it.
    std::snprintf(s_model.mod_status, sizeof s_model.mod_status, "earlier");
    lobby_download_mod(&s_model, &net.table, 1, entry);
    EXPECT_STREQ(s_model.mod_status, c.want) << c.result;
    EXPECT_EQ(net.calls("download_mod"), c.present ? Texts{"download_mod 1"} : Texts{});
  }
  // Asking for the whole plan makes no difference between a busy client, another refusal and a
  // missing callback: 3, -2 and null share this text.
  const char* refused =
      "The download did not start. Leave and re-join to be offered these mods, or install them yourself.";
  const Case all[] = {{0, true, ""}, {3, true, refused}, {-2, true, refused}, {0, false, refused}};
  for (const Case& c : all) {
    FakeNet net;
    net.download_all_result = c.result;
    if (!c.present) net.table.download_all_mods = nullptr;
    std::snprintf(s_model.mod_status, sizeof s_model.mod_status, "earlier");
    lobby_download_all(&s_model, &net.table);
    EXPECT_STREQ(s_model.mod_status, c.want) << c.result;
    EXPECT_EQ(net.calls("download_all_mods"), c.present ? Texts{"download_all_mods"} : Texts{});
  }
}

// The client hears of a change only after the provider took it. A refusal leaves the feature off,
// puts the provider's text in the status line and sends nothing.
TEST_F(LobbyMods, TheHostsSwitchTellsTheClient) {
  fake_.features[4].refuse = 1;
  struct Case {
    size_t feature;
    bool enable;
    bool taken;
    Texts client;
  };
  // The second case switches off what the first switched on, so their order counts. Feature 4 is
  // the one set to refuse above.
  const Case cases[] = {{0, true, true, {"mods_changed"}}, {0, false, true, {"mods_changed"}}, {4, true, false, {}}};
  for (const Case& c : cases) {
    net_.journal.clear();
    s_model.mod_status[0] = 0;
    FerroxLauncherCModFeature f{};
    ASSERT_TRUE(fake_.provider.feature_get(fake_.provider.user, int32_t(c.feature), &f));
    EXPECT_EQ(lobby_switch_feature(&s_model, &net_.table, f, c.enable), c.taken) << f.id;
    EXPECT_EQ(net_.calls("mods_changed"), c.client) << f.id;
    EXPECT_STREQ(s_model.mod_status, c.taken ? "" : "fake refusal") << f.id;
    EXPECT_EQ(fake_.features[c.feature].enabled, c.taken ? int32_t(c.enable) : 0) << f.id;
  }
}

// Checks both sides of the snapshot: the files missing here, where the optional "extra" is not
// counted, and the members who report missing files of their own.
TEST_F(LobbyMods, TheRoomSnapshotCarriesTheFiles) {
  ASSERT_TRUE(net_.scenario("room-mods"));
  fake_.features = {F::of("music", "pack", "Music pack", "")};
  fake_.features[0].resources = {resource("bank", 1), resource("extra", 0)};
  FerroxLauncherCNetplayMember cid = FakeNet::member(2, "Cid", 1, 0, 0);
  cid.uses_mods = 1;
  cid.missing_files = 1;
  // The list holds an empty piece, a repeated id and a feature the provider does not know. The
  // first two vanish and the last falls back to its id, giving "Resource bank, gone".
  std::snprintf(cid.missing_file_ids, sizeof cid.missing_file_ids, "pack/music;;pack/music;pack/gone");
  net_.members.push_back(cid);
  net_.room_size = 3;
  LobbySnapshot snap;
  np_lobby_snapshot(&s_model, &net_.table, &snap);
  EXPECT_EQ(snap.local_missing_count, 1);
  EXPECT_STREQ(snap.local_missing_names, "Resource bank");
  EXPECT_EQ(snap.needs_files_count, 1);
  EXPECT_STREQ(snap.needs_files_names, "Cid (Resource bank, gone)");
}

TEST_F(LobbyMods, TheFilesDialogOpensByItselfButNotOverAPicker) {
  ASSERT_TRUE(net_.scenario("room-mods"));
  fake_.features = {F::of("music", "pack", "Music pack", "")};
  fake_.features[0].resources = {resource("bank", 1)};
  fake_.features[0].resources[0].status = "No sound bank selected";
  fake_.features[0].resources[0].description = "The game's sound bank.";
  bool open = false;
  // The popup is queried inside the frame and right after the draw, because ImGui resolves its
  // name against the current window's id stack.
  auto draw = [&](bool host) {
    frame([&] {
      draw_lobby_mod_files_popup(&s_model, &theme_, &net_.table, host);
      open = ImGui::IsPopupOpen("Mod files needed");
    });
  };
  // A picker already open holds the dialog back until it is gone.
  open_builtin_picker(&s_model, PickRequest{});
  ASSERT_TRUE(g_picker.open);
  draw(false);
  EXPECT_FALSE(open);
  EXPECT_TRUE(s_lobby_files_open) << "still asked for";
  g_picker = BuiltinPicker{};
  // The guest's and the host's draw follow each other without a reset, so the dialog also has to
  // stay open when the role changes.
  for (bool host : {false, true}) {
    draw(host);
    draw(host);
    EXPECT_TRUE(open) << host;
  }
  // The file verified elsewhere: the set is empty and the dialog goes.
  fake_.features[0].resources[0].verified = 1;
  draw(false);
  draw(false);
  EXPECT_FALSE(open);
  EXPECT_FALSE(s_lobby_files_open);
}

// The draw's result tells the room whether to go on drawing. It is true with the popup open or
// closed, and false when the popup is asked for without a provider.
TEST_F(LobbyMods, LobbyModsForTheHostAndTheGuest) {
  ASSERT_TRUE(net_.scenario("room-mods"));
  fake_.features[0].enabled = 1;
  fake_.features[0].options = {{"flag", "", FERROX_MOD_OPTION_FLAG, "true"}};
  fake_.features[0].attention = 1;
  fake_.features[0].status = "Check the pack";
  bool open = false;
  auto draw = [&](bool host) {
    bool go_on = false;
    frame([&] {
      go_on = draw_lobby_mods_popup(&s_model, &theme_, &net_.table, host);
      open = ImGui::IsPopupOpen("Lobby Mods");
    });
    return go_on;
  };
  EXPECT_TRUE(draw(true));
  EXPECT_FALSE(open) << "not asked for";
  for (bool host : {true, false}) {
    s_model.np_lobby_mods_open = 1;
    EXPECT_TRUE(draw(host));
    EXPECT_TRUE(draw(host));
    EXPECT_TRUE(open) << host;
    // Clearing the model's flag is enough: the following draws have to close the popup themselves.
    s_model.np_lobby_mods_open = 0;
    draw(host);
    draw(host);
    EXPECT_FALSE(open) << host;
  }
  bool option_read = false;
  // rfind with position 0 is a prefix test, so whatever the fake logs after the option's index
  // does not matter.
  for (const std::string& c : fake_.calls) option_read |= c.rfind("option_get pack/a 0", 0) == 0;
  EXPECT_TRUE(option_read) << "the enabled feature's option drawn for the host";

  // Asked for without a provider: the room stops drawing.
  init(false);
  s_model.np_lobby_mods_open = 1;
  EXPECT_FALSE(draw(false));
  EXPECT_FALSE(open);
}

TEST_F(LobbyMods, TheRoomsGamePickerUsesTheHostsFiltersElseTheProfiles) {
  TempFolder dir;
  const std::string rom = dir.file("game.bin", std::string(1024, '\0'));
  // PATH names a folder that holds just the game file, so no desktop dialog program can be found
  // and the pick reaches the built-in browser.
  ScopedEnv no_dialogs("PATH", dir.path().c_str());
  const char* const host_patterns[] = {"*.md", "*.gen"};
  struct Case {
    const char* name;
    const char* media;
    bool host_filters;
    const char* title;
  };
  const Case cases[] = {{"the host's word and filters", "cartridge", true, "Select cartridge"},
                        {"the profile's filters, the default word", nullptr, false, "Select ROM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FerroxLauncherCIntegration in{};
    in.title = "Lobby Mods Test";
    in.system_name = "SEGA GENESIS";
    in.media_label = c.media;
    if (c.host_filters) {
      in.rom_patterns = host_patterns;
      in.rom_pattern_count = 2;
      in.rom_filter_text = "Genesis cartridges";
    }
    launcher_model_init(&s_model, nullptr, &in, nullptr);
    // Ends what the pick of the earlier case may have left before a new one starts. The same call
    // after the loop does it for the last case.
    ui_pick_shutdown();
    lobby_pick_game_rom(&s_model);
    ASSERT_TRUE(g_picker.open) << "without a desktop dialog the built-in browser answers";
    EXPECT_STREQ(g_picker.title, c.title);
    std::vector<std::string> want;
    std::string description;
    if (c.host_filters) {
      want = {"*.md", "*.gen"};
      description = "Genesis cartridges";
    } else {
      ASSERT_NE(s_model.profile, nullptr);
      for (int32_t i = 0; i < s_model.profile->pattern_count; ++i) want.push_back(s_model.profile->patterns[i]);
      if (s_model.profile->pattern_text) description = s_model.profile->pattern_text;
      // With no patterns in the profile the comparison below could pass with two empty lists and
      // prove nothing.
      ASSERT_FALSE(want.empty());
    }
    EXPECT_EQ(g_picker.patterns, want);
    EXPECT_EQ(g_picker.description, description);
    // Plays the user's choice in the browser. The path has to arrive in the model through the
    // callback the pick was opened with.
    builtin_picker_finish(rom.c_str());
    EXPECT_STREQ(s_model.rom_path, rom.c_str()) << "the picked file is the game";
  }
  ui_pick_shutdown();
}

}  // namespace
