// The panel registry and its lookups on the console profiles, and the
// controller card's input-source list over a list of connected pads, on a
// headless Dear ImGui context.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_controller_card.h"
#include "launcher/screens/fui_dashboard.h"
#include "launcher/screens/fui_panels.h"
#include "launcher/screens/launcher_backend_state.h"
#include "tests/launcher/binds_test_support.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

// Every call initialises the one s_model again and returns its address, so a pointer kept from an
// earlier call now names the new model. The tests rely on this when they switch system or player
// count halfway through.
LauncherModel* model_for(const char* system, int players = 2) {
  FerroxLauncherCIntegration host = {};
  host.title = "Dashboard Test";
  host.system_name = system;
  host.players = players;
  launcher_model_init(&s_model, nullptr, &host, nullptr);
  return &s_model;
}

// Fills the globals g_pads and g_pad_count, which the source list reads, so the pads stay
// connected until the next call. An empty list only sets the count to 0 and leaves the old records
// behind it. The list must fit into g_pads.
void connect_pads(std::initializer_list<LauncherGamepadInfo> pads) {
  g_pad_count = 0;
  for (const LauncherGamepadInfo& pad : pads) g_pads[g_pad_count++] = pad;
}

// The record starts zeroed and snprintf cuts long texts to the field size, so name and guid are
// terminated in any case. An empty guid makes a pad without an identity.
LauncherGamepadInfo pad(int32_t id, const char* name, const char* guid) {
  LauncherGamepadInfo p = {};
  p.instance_id = id;
  std::snprintf(p.name, sizeof p.name, "%s", name);
  std::snprintf(p.guid, sizeof p.guid, "%s", guid);
  return p;
}

// A snapshot of one player's list. It does not follow later choices, so the tests call list_of
// again after each source_choose to see new selected and disabled flags.
struct Listed {
  std::vector<SourceEntry> entries;
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const SourceEntry& e : entries) out.push_back(e.label);
    return out;
  }
  // Returns the first entry with this label, so entries with equal labels must be picked by index
  // instead. The reference points into entries and lives as long as this Listed; a temporary lasts
  // to the end of the full expression, which is enough for a source_choose call around it.
  const SourceEntry& at(const char* label) const {
    for (const SourceEntry& e : entries)
      if (std::strcmp(e.label, label) == 0) return e;
    // ADD_FAILURE does not leave the function, so a reference is still needed here. The first
    // entry serves, which requires a list that is not empty.
    ADD_FAILURE() << "no entry " << label;
    return entries.front();
  }
};

// player counts from 0. source_entries returns how many entries it wrote, and just those are
// copied out of the fixed array.
Listed list_of(const LauncherModel* m, int32_t player) {
  SourceEntry out[kSourceEntryLimit];
  const int n = source_entries(m, player, out, kSourceEntryLimit);
  return Listed{std::vector<SourceEntry>(out, out + n)};
}

using Labels = std::vector<std::string>;

// ---- Registry ----------------------------------------------------------------------------

TEST(DashboardRegistry, EveryRowInOrderAndClosed) {
  struct Row {
    const char* id;
    int32_t page, column;
    // True when the row has an availability function; rows without one leave it null.
    bool tested;
  };
  const Row rows[] = {{"game", 0, 0, false},     {"controller", 0, 1, false}, {"identity", 0, 1, true},
                      {"save", 0, 2, true},      {"tpak", 0, 1, true},        {"video", 1, 0, false},
                      {"audio", 1, 1, false},    {"input", 1, 1, true},       {"system", 1, 1, true},
                      {"solar", 1, 1, true},     {"hotkeys", 1, 2, false},    {"controller_config", 2, 2, false}};
  const LauncherPanel* all = launcher_panels_all();
  ASSERT_EQ(all, kPanelRegistry);
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(rows[i].id);
    const LauncherPanel* row = launcher_panel_find(rows[i].id);
    // Comparing addresses checks two things at once: the lookup finds the id, and the row stands
    // at this position in the registry.
    ASSERT_EQ(row, &all[i]);
    EXPECT_EQ(row->page, rows[i].page);
    EXPECT_EQ(row->column, rows[i].column);
    EXPECT_EQ(row->available != nullptr, rows[i].tested);
    EXPECT_NE(row->draw, nullptr);
  }
  // The twelve rows take indices 0 to 11, so index 12 is the closing row with a null id. A panel
  // added to the registry needs a row in the table above and a new index here.
  EXPECT_EQ(all[12].id, nullptr);
  EXPECT_EQ(all[12].draw, nullptr);
  EXPECT_EQ(launcher_panel_find("nope"), nullptr);
  EXPECT_EQ(launcher_panel_find("Game"), nullptr);
  EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
  EXPECT_FALSE(launcher_panel_available(nullptr, nullptr));
}

TEST(DashboardRegistry, ComposedListsOfTheProfiles) {
  LauncherModel* m = model_for("SEGA GENESIS");
  const char* const* dash = m->profile->dashboard_panels;
  EXPECT_EQ(find_composed(dash, "game", m), launcher_panel_find("game"));
  EXPECT_EQ(find_composed(dash, "controller", m), launcher_panel_find("controller"));
  EXPECT_EQ(find_composed(dash, "save", m), nullptr) << "not in the Genesis list";
  EXPECT_EQ(find_composed(m->profile->controller_panels, "controller_config", m),
            launcher_panel_find("controller_config"));
  EXPECT_EQ(find_composed(m->profile->settings_panels, "video", m), launcher_panel_find("video"));

  // An id in the list but not in the registry is skipped; ids match exactly;
  // the page is not consulted.
  const char* const list[] = {"bogus", "gam", "video", nullptr};
  EXPECT_EQ(find_composed(list, "bogus", m), nullptr);
  // "gam" is in the list to show that a listed prefix does not bring in "game".
  EXPECT_EQ(find_composed(list, "game", m), nullptr);
  EXPECT_EQ(find_composed(list, "video", m), launcher_panel_find("video"));
  EXPECT_EQ(find_composed(nullptr, "game", m), nullptr);

  // The transfer pak is listed on n64 but needs the host's offer.
  m = model_for("NINTENDO 64");
  const LauncherPanel* tpak = launcher_panel_find("tpak");
  ASSERT_NE(tpak, nullptr);
  // The registry has the row, so the null comes from its availability test: this host offers no
  // transfer pak.
  EXPECT_EQ(find_composed(m->profile->dashboard_panels, "tpak", m), nullptr);
  EXPECT_FALSE(launcher_panel_available(tpak, m));
  EXPECT_TRUE(launcher_panel_available(launcher_panel_find("game"), m));
}

TEST(DashboardRegistry, SaveAvailabilityByKindAndOffer) {
  LauncherModel* m = model_for("SEGA GENESIS");
  // The model is pointed at a local copy of the profile, so save_kind can be changed without
  // touching the profile that other tests get from model_for.
  LauncherSystemProfile profile = *m->profile;
  m->profile = &profile;
  struct Case {
    int32_t kind;
    uint8_t has_save;
    int want;
  };
  // Kind 1 follows the host's offer, kind 2 is available with or without it, and kind 0 is not
  // available even with it. The unknown kind 7 counts as unavailable too: {7, 1} gives 0.
  const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}, {2, 0, 1}, {2, 1, 1}, {7, 1, 0}};
  for (const Case& c : cases) {
    profile.save_kind = c.kind;
    m->has_save = c.has_save;
    EXPECT_EQ(avail_save(m), c.want) << "kind " << c.kind << " offer " << int(c.has_save);
  }
  m->profile = nullptr;
  EXPECT_EQ(avail_save(m), 0);
  EXPECT_EQ(avail_save(nullptr), 0);
}

// ---- Source list ---------------------------------------------------------------------------

class SourceList : public ::testing::Test {
 protected:
  // The pad table is global, so it is emptied here to keep one test's pads out of the next.
  void TearDown() override { connect_pads({}); }
};

TEST_F(SourceList, GenesisWithoutPads) {
  LauncherModel* m = model_for("SEGA GENESIS");
  connect_pads({});
  const Listed l = list_of(m, 0);
  EXPECT_EQ(l.labels(), (Labels{"Automatic (Keyboard + Gamepad)", "None", "Keyboard", "(no gamepad connected)"}));
  // The last entry is a notice and not a source, so it must not be choosable. Index 2 below is
  // "Keyboard".
  EXPECT_TRUE(l.entries.back().disabled);
  EXPECT_FALSE(l.entries[2].disabled);
}

TEST_F(SourceList, RepeatedIdentitiesGenericNamesAndPadsWithoutIdentity) {
  LauncherModel* m = model_for("SUPER NINTENDO");
  connect_pads({pad(4, "Pad A", "G1"), pad(7, "Pad A", "G1"), pad(9, "Gamepad", "G2"), pad(11, "", "G3"),
                pad(12, "Nameless", "")});
  // Pads 4 and 7 share name and guid, so the second gets "(2)". "Gamepad" and the empty name both
  // become "Controller", unnumbered since their guids differ. Pad 12 has no guid and is left out,
  // so five pads give four entries.
  EXPECT_EQ(list_of(m, 0).labels(),
            (Labels{"None", "Keyboard", "Pad A", "Pad A (2)", "Controller", "Controller"}));
}

TEST_F(SourceList, PadOfAnotherPlayerIsDisabledAndChoosingStoresThePad) {
  LauncherModel* m = model_for("SEGA GENESIS");
  connect_pads({pad(4, "Pad A", "G1"), pad(7, "Pad B", "G2")});
  // Player index 1 takes source 2, a gamepad, with instance 7. This is the claim that disables
  // "Pad B" in the list of player 0.
  launcher_model_set_source(m, 1, 2, 7, "Pad B", "G2");

  const Listed first = list_of(m, 0);
  EXPECT_EQ(first.labels(), (Labels{"Automatic (Keyboard + Gamepad)", "None", "Keyboard", "Pad A", "Pad B"}));
  EXPECT_FALSE(first.at("Pad A").disabled);
  EXPECT_TRUE(first.at("Pad B").disabled) << "player 2 holds it";
  EXPECT_FALSE(first.at("Pad B").selected);
  const Listed second = list_of(m, 1);
  EXPECT_TRUE(second.at("Pad B").selected);
  EXPECT_FALSE(second.at("Pad B").disabled);

  source_choose(m, 0, first.at("Pad B"));  // disabled: nothing
  EXPECT_NE(m->settings.SourceP1[0], 2);
  source_choose(m, 0, first.at("Pad A"));
  // SourceP1 is indexed by player. Its values in this test are 0 for none, 1 for keyboard, 2 for a
  // gamepad and 3 for automatic.
  EXPECT_EQ(m->settings.SourceP1[0], 2);
  EXPECT_EQ(m->pad_instance[0], 4);
  // The stored number is one above the instance id: instance 4 gives 5.
  EXPECT_EQ(m->pad_number[0], 5);
  EXPECT_STREQ(m->pad_name[0], "Pad A");
  EXPECT_STREQ(m->pad_guid[0], "G1");
  EXPECT_TRUE(list_of(m, 0).at("Pad A").selected);
  EXPECT_TRUE(list_of(m, 1).at("Pad A").disabled);

  source_choose(m, 0, list_of(m, 0).at("None"));
  EXPECT_EQ(m->settings.SourceP1[0], 0);
  source_choose(m, 0, list_of(m, 0).at("Automatic (Keyboard + Gamepad)"));
  EXPECT_EQ(m->settings.SourceP1[0], 3);
  source_choose(m, 0, list_of(m, 0).at("Keyboard"));
  EXPECT_EQ(m->settings.SourceP1[0], 1);
}

TEST_F(SourceList, NesListsPadsByNameAndOtherPlayersDoNotDisable) {
  LauncherModel* m = model_for("NINTENDO ENTERTAINMENT SYSTEM");
  connect_pads({pad(2, "Zapper Pad", ""), pad(3, "Zapper Pad", "")});
  const Listed l = list_of(m, 0);
  EXPECT_EQ(l.labels(), (Labels{"None", "Keyboard", "Zapper Pad", "Zapper Pad"}));
  // Both pads carry the same label, so the second is taken by index. Instance 3 below proves that
  // the choice kept the two apart although neither has a guid.
  source_choose(m, 0, l.entries[3]);
  EXPECT_EQ(m->settings.SourceP1[0], 2);
  EXPECT_EQ(m->pad_instance[0], 3);
}

TEST_F(SourceList, MousePairForTheFirstPlayer) {
  LauncherModel* m = model_for("SEGA GENESIS");
  m->mouse_offered = 1;
  m->mouse_source_offered = 1;
  connect_pads({});
  EXPECT_EQ(list_of(m, 0).labels(), (Labels{"Automatic (Keyboard + Gamepad)", "None", "Keyboard + Mouse", "Keyboard",
                                            "(no gamepad connected)"}));
  EXPECT_EQ(list_of(m, 1).labels(),
            (Labels{"Automatic (Keyboard + Gamepad)", "None", "Keyboard", "(no gamepad connected)"}));
  source_choose(m, 0, list_of(m, 0).at("Keyboard + Mouse"));
  // "Keyboard" and "Keyboard + Mouse" both store source 1; mouse_source alone tells them apart.
  // Choosing plain "Keyboard" must therefore clear it, or the pair would stay selected.
  EXPECT_EQ(m->settings.SourceP1[0], 1);
  EXPECT_NE(m->settings.mouse_source, 0);
  EXPECT_TRUE(list_of(m, 0).at("Keyboard + Mouse").selected);
  EXPECT_FALSE(list_of(m, 0).at("Keyboard").selected);
  source_choose(m, 0, list_of(m, 0).at("Keyboard"));
  EXPECT_EQ(m->settings.mouse_source, 0);
  EXPECT_TRUE(list_of(m, 0).at("Keyboard").selected);
}

// The PlayStation list: the remembered pads first (a disconnected one says
// so), the connected ones after; choosing stores the pad's key.
using PsxSourceList = InTempFolder;

TEST_F(PsxSourceList, RememberedPadsThenConnectedOnes) {
  // SDL's identity texts are lower-case hexadecimal, as the store keeps them.
  FerroxLauncherCIntegration host = {};
  host.system_name = "PLAYSTATION";
  host.players = 2;
  launcher_model_init(&s_model, nullptr, &host, nullptr);
  LauncherModel* m = &s_model;
  launcher_binds_load(m, nullptr, nullptr);
  launcher_model_set_source(m, 0, 2, 0, "Pad A", "03000000aa");
  launcher_binds_save_psx_gamepad(m, 1);
  launcher_binds_rename_psx_gamepad(m, 1, "Left Hand");
  // Player 0 goes back to the keyboard after the save, so "Pad A" is now known from the store
  // alone and not from a current choice.
  launcher_model_set_source(m, 0, 1, -1, nullptr, nullptr);
  ASSERT_EQ(launcher_binds_psx_known_count(), 1);

  connect_pads({pad(5, "Pad C", "03000000cc")});
  const Listed l = list_of(m, 0);
  EXPECT_EQ(l.labels(), (Labels{"None", "Keyboard", "Left Hand (disconnected)", "Pad C"}));
  source_choose(m, 0, l.at("Pad C"));
  EXPECT_EQ(m->settings.SourceP1[0], 2);
  EXPECT_STREQ(m->pad_guid[0], "03000000cc");
  EXPECT_TRUE(list_of(m, 0).at("Pad C").selected);

  connect_pads({pad(6, "Pad A", "03000000aa")});  // the remembered pad again, under its custom name
  // "Pad C" was chosen but not saved to the store, so it drops out of the list once it is
  // disconnected.
  const Listed again = list_of(m, 1);
  EXPECT_EQ(again.labels(), (Labels{"None", "Keyboard", "Left Hand"}));
  // This fixture is an alias of InTempFolder and has no pad cleanup of its own, so the test
  // empties the table itself.
  connect_pads({});
}

// On SNES and N64 a chosen pad also goes through the binding store (its
// stored profile applied, the texts reloaded): the pad stays chosen.
TEST_F(PsxSourceList, SnesAndN64ChoicesKeepThePad) {
  for (const char* system : {"SUPER NINTENDO", "NINTENDO 64"}) {
    SCOPED_TRACE(system);
    FerroxLauncherCIntegration host = {};
    host.system_name = system;
    host.players = 2;
    launcher_model_init(&s_model, nullptr, &host, nullptr);
    LauncherModel* m = &s_model;
    launcher_binds_load(m, nullptr, nullptr);
    connect_pads({pad(3, "Pad A", "03000000aa")});
    source_choose(m, 1, list_of(m, 1).at("Pad A"));
    EXPECT_EQ(m->settings.SourceP1[1], 2);
    EXPECT_EQ(m->pad_instance[1], 3);
    EXPECT_STREQ(m->pad_guid[1], "03000000aa");
    // The other player's list shows the claim as well, so the pad is still held after the trip
    // through the store.
    EXPECT_TRUE(list_of(m, 0).at("Pad A").disabled);
  }
  connect_pads({});
}

// ---- The card on a headless context ---------------------------------------------------------

class DashboardCard : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
  }
  void TearDown() override {
    connect_pads({});
    ImguiContext::TearDown();
  }
};

TEST_F(DashboardCard, StaleTabResetsAndTheListDrawsInsideACombo) {
  LauncherModel* m = model_for("SEGA GENESIS", 1);
  connect_pads({pad(4, "Pad A", "G1")});
  s_player_tab = 5;
  frame([&] { panel_controller_draw(m, &theme_); });
  // With one player, tab 5 is out of range and drawing the card sets it to 0. Tab 3 further down
  // is the last valid one for four players and must survive the draw.
  EXPECT_EQ(s_player_tab, 0);
  m = model_for("SEGA GENESIS", 4);
  s_player_tab = 3;
  frame([&] {
    panel_controller_draw(m, &theme_);
    ImGui::OpenPopup("list");
    // EndPopup may be called only when BeginPopup returned true.
    if (ImGui::BeginPopup("list")) {
      draw_source_selectables(m, 0);
      ImGui::EndPopup();
    }
  });
  EXPECT_EQ(s_player_tab, 3);
  // 819 and 820 are neighbours on purpose, to draw on both sides of the layout switch; 819 still
  // gives one column.
  for (int width : {600, 819, 820, 1280})
    frame([&] { draw_dashboard(m, &theme_, width); });
  EXPECT_FALSE(g_save_fill_h);
}

// The child window whose name ends in "/<id>_<hex>", null without one.
ImGuiWindow* child_named(const char* id) {
  const std::string part = std::string("/") + id + "_";
  // Dear ImGui keeps windows of earlier frames in this list, so Active is needed to pick those
  // submitted in the latest frame. Without it the two-player check below would still find the
  // "dash_ctrl" of the four-player frames.
  for (ImGuiWindow* w : GImGui->Windows)
    if (std::string(w->Name).find(part) != std::string::npos && w->Active) return w;
  return nullptr;
}

TEST_F(DashboardCard, ManyPlayersGetAControllerAreaAboveTheSavePanel) {
  LauncherModel* m = model_for("PLAYSTATION", 4);
  // The call is a toggle, so it is made only when multitap is off; otherwise it would switch it
  // off and hide players.
  if (!launcher_model_multitap_enabled(m)) launcher_model_toggle_multitap(m);
  ASSERT_EQ(launcher_model_visible_player_count(m), 4);
  ASSERT_NE(find_composed(m->profile->dashboard_panels, "save", m), nullptr);
  for (float h : {800.0f, 420.0f}) {
    SCOPED_TRACE(h);
    ImGui::GetIO().DisplaySize = ImVec2(1280.0f, h);
    // Dear ImGui sizes content-fitted windows from what it measured in the frame before, so a few
    // frames are drawn to let the sizes settle before they are read.
    for (int i = 0; i < 3; ++i) frame([&] { draw_dashboard(m, &theme_, 1280); });
    const ImGuiWindow* right = child_named("dash_r");
    const ImGuiWindow* area = child_named("dash_ctrl");
    ASSERT_NE(right, nullptr);
    ASSERT_NE(area, nullptr);
    // The area gets what the right column has left after 300 for the save panel and one gap, but
    // at least 100. With a gap of 12, a column of 700 would give 388, and one of 380 would give
    // 100 instead of 68.
    EXPECT_FLOAT_EQ(area->Size.y, std::max(100.0f, right->Size.y - 300.0f - theme_.space_md));
    EXPECT_FALSE(g_game_fill_h);
  }

  // Two players: the right column follows its content, without the area.
  m = model_for("PLAYSTATION", 2);
  ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 800.0f);
  for (int i = 0; i < 3; ++i) frame([&] { draw_dashboard(m, &theme_, 1280); });
  EXPECT_EQ(child_named("dash_ctrl"), nullptr);
  EXPECT_NE(child_named("dash_r"), nullptr);
}

TEST_F(DashboardCard, SaveKindNoneLaysOutAsWithoutASavePanel) {
  LauncherModel* m = model_for("PLAYSTATION", 2);
  LauncherSystemProfile profile = *m->profile;
  m->profile = &profile;
  for (int32_t kind : {2, 0}) {
    profile.save_kind = kind;
    frame([&] { draw_dashboard(m, &theme_, 1280); });
    // Kind 2 makes the save panel available, so the game panel does not fill the height. Kind 0
    // removes it and the game panel fills.
    EXPECT_EQ(g_game_fill_h, kind == 0) << "kind " << kind;
  }
  // save_kind is still 0 from the loop, so the narrow width alone is what turns the fill off.
  frame([&] { draw_dashboard(m, &theme_, 819); });
  EXPECT_FALSE(g_game_fill_h) << "one column";
}

}  // namespace
