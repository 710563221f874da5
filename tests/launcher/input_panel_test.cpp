// The input and hotkeys panels on a headless Dear ImGui context: the
// switches against the model, the shown hotkeys, the column rule, shared
// keys, a key not saved and the capture a press starts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_panel_input.h"
#include "tests/launcher/audio_panel_support.h"

namespace {

// The fixture's draw body reads this model and set_up fills it, so a test that draws must call
// set_up first. The HotkeysRules tests build models of their own.
LauncherModel s_model;

// The model starts over on each call, from a host record that is zero except for these four fields
// and without settings. That lets a test loop over systems with nothing carried from one row to
// the next.
void set_up(const char* system, int32_t players = 0, bool stylus = false) {
  FerroxLauncherCIntegration host = {};
  host.title = "Input Test";
  host.system_name = system;
  host.players = players;
  host.stylus_offered = stylus;
  launcher_model_init(&s_model, nullptr, &host, nullptr);
}

// Bit n of a hotkey mask stands for hotkey n, so n must stay within 0 to 31.
constexpr uint32_t bit(int n) { return 1u << n; }

class InputPanels : public PanelContext {
 protected:
  void SetUp() override {
    PanelContext::SetUp();
    // The body looks up the model when it runs, not when it is stored, so a test may call set_up
    // again between frames without replacing it.
    body_ = [this] {
      panel_input_draw(&s_model, &theme_);
      panel_hotkeys_draw(&s_model, &theme_);
    };
  }
  // A display width that leaves the hotkeys panel width px of content.
  void set_panel_width(float width) {
    // The padding is taken from the current style. With a padding of 8, a width of 600 asks for a
    // display of 632. TableColumnsFollowThePanelWidth checks the width that results.
    const float pad = ImGui::GetStyle().WindowPadding.x;
    ImGui::GetIO().DisplaySize = ImVec2(width + 4.0f * pad, 700.0f);
  }
  // Rebuilds a hotkey button's ID from the same chain of hashes the drawing goes through: window,
  // "hk", the hotkey's number, "###hk". Dear ImGui ignores label text before "###", so the ID
  // stays the same when the key shown on the button changes.
  ImGuiID hk_button(int32_t hotkey) {
    const ImGuiWindow* w = panel_child("hotkeys");
    ImGuiID seed = w ? w->ID : 0;
    // The table's cells draw in the table's own ID scope.
    seed = ImHashStr("hk", 0, seed);
    // An integer ID is hashed by its four bytes, not as text, so the parameter must stay a 32-bit
    // integer.
    seed = ImHashData(&hotkey, sizeof hotkey, seed);
    return ImHashStr("###hk", 0, seed);
  }
};

// ---- Input ------------------------------------------------------------------------------

TEST_F(InputPanels, SwitchesFollowAvailabilityAndToggleTheModel) {
  struct Case {
    const char* what;
    const char* system;
    int32_t players;
    bool stylus;
    std::set<std::string> shown;
  };
  const Case cases[] = {
      {"psx, four players", "PLAYSTATION", 4, false, {"Multitap", "Multitap analog (hack)"}},
      {"psx, two players", "PLAYSTATION", 2, false, {}},
      {"stylus only", "NINTENDO DS", 0, true, {"Virtual Stylus"}},
      {"nothing", "SEGA GENESIS", 0, false, {}},
  };
  for (const Case& c : cases) {
    set_up(c.system, c.players, c.stylus);
    const auto found = sweep("input", 4.0f);
    const ImGuiWindow* w = panel_child("input");
    ASSERT_NE(w, nullptr) << c.what;
    std::set<std::string> shown;
    // Testing the full list of labels, not just the expected ones, also catches a switch that
    // appears where it should be hidden.
    for (const char* label : {"Multitap", "Multitap analog (hack)", "Virtual Stylus"})
      if (found.count(panel_item(w, {}, label))) shown.insert(label);
    EXPECT_EQ(shown, c.shown) << c.what;
    if (c.shown.empty()) {
      // Only the caption (and the spacing after it).
      EXPECT_LE(w->ContentSize.y, ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y + 1.0f) << c.what;
      continue;
    }
    // Pairs a label with the model's own getter, so a click is judged by the model's state and not
    // by what was drawn.
    struct Switch {
      const char* label;
      bool (*on)(const LauncherModel*);
    };
    const Switch switches[] = {{"Multitap", launcher_model_multitap_enabled},
                               {"Multitap analog (hack)", launcher_model_multitap_analog_enabled},
                               {"Virtual Stylus", launcher_model_virtual_stylus_enabled}};
    for (const Switch& s : switches) {
      if (!c.shown.count(s.label)) continue;
      const Found& at = found.at(panel_item(w, {}, s.label));
      const bool before = s.on(&s_model);
      // The first click must flip the state and the second restore it. The next switch is then
      // tried from the starting state, at a position found before the clicks.
      click(at.centre());
      EXPECT_NE(s.on(&s_model), before) << c.what << " " << s.label;
      click(at.centre());
      EXPECT_EQ(s.on(&s_model), before) << c.what << " " << s.label;
    }
  }
}

// ---- Hotkeys -------------------------------------------------------------------------------

TEST(HotkeysRules, ShownSetAddsSolarAndOpenLauncher) {
  struct Case {
    const char* what;
    const char* system;
    bool solar, open_launcher;
    uint32_t mask;
  };
  // These ten bits make 0xEC391. Hotkeys 1 to 3, 5, 6 and 10 belong to the no-profile set but are
  // absent here.
  const uint32_t psx = bit(0) | bit(4) | bit(7) | bit(8) | bit(9) | bit(14) | bit(15) | bit(17) | bit(18) | bit(19);
  // 0x7FF is hotkeys 0 to 10. Solar adds 11 to 13, giving 0x3FFF without a profile, and the
  // open-launcher hotkey adds 16.
  const Case cases[] = {
      {"no profile", nullptr, false, false, 0x7FFu},
      {"no profile, solar", nullptr, true, false, 0x7FFu | bit(11) | bit(12) | bit(13)},
      {"psx", "PLAYSTATION", false, false, psx},
      {"psx, open launcher", "PLAYSTATION", false, true, psx | bit(16)},
      {"psx, both", "PLAYSTATION", true, true, psx | bit(11) | bit(12) | bit(13) | bit(16)},
  };
  for (const Case& c : cases) {
    LauncherModel* m = new LauncherModel{};
    FerroxLauncherCIntegration host = {};
    host.system_name = c.system;
    launcher_model_init(m, nullptr, &host, nullptr);
    // Cleared by hand, so the no-profile rows don't depend on what the set-up picks for a null
    // name.
    if (!c.system) m->profile = nullptr;
    m->solar_offered = c.solar;
    m->open_launcher_hotkey = c.open_launcher;
    EXPECT_EQ(hotkeys_shown_mask(m), c.mask) << c.what;
    delete m;
  }
}

TEST(HotkeysRules, ColumnsByWidth) {
  struct Case {
    float width;
    int32_t columns;
  };
  // A column needs 280 px: 559 still gives one, 560 two and 840 three. 1400 would hold five but
  // stops at three, and zero or negative widths still give one.
  const Case cases[] = {{0.0f, 1}, {279.0f, 1}, {559.0f, 1}, {560.0f, 2},  {600.0f, 2},
                        {839.0f, 2}, {840.0f, 3}, {1400.0f, 3}, {-20.0f, 1}};
  for (const Case& c : cases) EXPECT_EQ(hotkeys_columns(c.width), c.columns) << c.width;
}

TEST(HotkeysRules, SharedTextsNameTheLowestOtherShownHotkey) {
  LauncherModel* m = new LauncherModel{};
  FerroxLauncherCIntegration host = {};
  host.system_name = "PLAYSTATION";
  launcher_model_init(m, nullptr, &host, nullptr);
  for (auto& t : m->hotkey_text) t[0] = 0;
  // Three hotkeys share F11. Hotkey 0 must name 4, the lowest besides itself, while 4 and 9 both
  // name 0.
  std::strcpy(m->hotkey_text[0], "F11");
  std::strcpy(m->hotkey_text[4], "F11");
  std::strcpy(m->hotkey_text[9], "F11");
  std::strcpy(m->hotkey_text[7], "Tab");
  std::strcpy(m->hotkey_text[1], "Tab");  // not shown on this profile
  // The binding store's own text for a cleared hotkey.
  std::strcpy(m->hotkey_text[15], "(unbound)");
  std::strcpy(m->hotkey_text[17], "(unbound)");
  const uint32_t shown = hotkeys_shown_mask(m);
  struct Case {
    int32_t hotkey, other;
  };
  // 8 and 14 are both empty, 15 and 17 both "(unbound)": never shared.
  const Case cases[] = {{0, 4}, {4, 0}, {9, 0}, {7, -1}, {8, -1}, {14, -1}, {15, -1}, {17, -1}, {18, -1}};
  for (const Case& c : cases) EXPECT_EQ(hotkey_shared_with(m, shown, c.hotkey), c.other) << c.hotkey;
  delete m;
}

TEST_F(InputPanels, TableColumnsFollowThePanelWidth) {
  struct Case {
    float width;
    int columns;
  };
  const Case cases[] = {{600.0f, 2}, {840.0f, 3}, {400.0f, 1}};
  for (const Case& c : cases) {
    set_up("PLAYSTATION");
    set_panel_width(c.width);
    draw(4);
    const ImGuiWindow* w = panel_child("hotkeys");
    ASSERT_NE(w, nullptr);
    // Checks the width helper first, so a wrong column count below can't come from a wrong panel
    // width.
    EXPECT_NEAR(w->ContentRegionRect.GetWidth(), c.width, 1.0f);
    // The table's ID is "hk" hashed in the child window, the same value hk_button starts its chain
    // from.
    ImGuiTable* table = ImGui::TableFindByID(panel_item(w, {}, "hk"));
    ASSERT_NE(table, nullptr) << c.width;
    EXPECT_EQ(table->ColumnsCount, c.columns) << c.width;
  }
}

TEST_F(InputPanels, PressStartsTheCaptureAndSharedKeysExplainThemselves) {
  set_up("PLAYSTATION");
  set_panel_width(600.0f);
  for (auto& t : s_model.hotkey_text) t[0] = 0;
  std::strcpy(s_model.hotkey_text[0], "F11");
  std::strcpy(s_model.hotkey_text[4], "F11");
  // No other hotkey has this text, so a tooltip on hotkey 9 can come only from the unsaved bit set
  // below.
  std::strcpy(s_model.hotkey_text[9], "G");
  s_model.keymap_unsaved = bit(9);  // shown, but the file did not take it
  const auto found = sweep("hotkeys", 4.0f);
  const auto fast = found.find(hk_button(4));
  const auto pause = found.find(hk_button(7));
  const auto unsaved = found.find(hk_button(9));
  ASSERT_NE(fast, found.end());
  ASSERT_NE(pause, found.end());
  ASSERT_NE(unsaved, found.end());
  // Hovering a shared key or one not saved opens its tooltip; an unbound one has none.
  struct Case {
    ImVec2 at;
    bool tooltip;
  };
  const Case cases[] = {{fast->second.centre(), true}, {pause->second.centre(), false}, {unsaved->second.centre(), true}};
  for (const Case& c : cases) {
    fui_imgui_mouse_pos(ImGui::GetIO(), c.at.x, c.at.y);
    // Dear ImGui works out the hovered window from the previous frame's layout, so the panel gets
    // more than one frame to react to the move.
    draw(2);
    bool tip = false;
    // The window list keeps windows that are no longer drawn. Without the activity test, the
    // tooltip of the first row would still count for the second.
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->WasActive && (w->Flags & ImGuiWindowFlags_Tooltip)) tip = true;
    EXPECT_EQ(tip, c.tooltip);
  }
  click(pause->second.centre());
  EXPECT_TRUE(s_model.hk_capture);
  EXPECT_EQ(s_model.hk_capture_index, 7);
  // Pressing the capturing button starts the capture again.
  click(pause->second.centre());
  EXPECT_TRUE(s_model.hk_capture);
  EXPECT_EQ(s_model.hk_capture_index, 7);
  // Pressing another hotkey's button moves the running capture there, with no cancel in between.
  click(fast->second.centre());
  EXPECT_EQ(s_model.hk_capture_index, 4);
}

}  // namespace
