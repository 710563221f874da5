// The controller configuration view over a real model against a recording
// fake of the binding store and of the pad's rest test (linker --wrap),
// drawn headless: buttons are found by hovering their ids and clicked as a
// user would; the layout rules, the PlayStation duplicate marking and the
// gyro meter's output are checked directly; the gyro meter's needle through
// SDL's software renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_controller_view.h"
#include "launcher/screens/launcher_backend_state.h"
#include "tests/launcher/screens_test_support.h"

// ---- The recording fake -------------------------------------------------------------

namespace {

// The wrapped store functions append one line of text per call, in call order. Tests compare the
// whole list, so an unexpected extra call fails them as surely as a missing one.
std::vector<std::string> g_calls;
// What the wrapped rest test answers for any pad. It outlives a test, so the fixtures put it back
// to true.
bool g_at_rest = true;

void record(const std::string& call) { g_calls.push_back(call); }

}  // namespace

// With --wrap, the linker sends calls of the named symbol to __wrap_<symbol> and resolves
// __real_<symbol> to the genuine function. The macro binds two C++ declarations to those names and
// ends in a function head, so the body follows its use. The symbols are mangled names: a changed
// parameter list changes the symbol, and both the entry here and the linker option must follow.
#define WRAP(ret, mangled, params) \
  ret real_##mangled params __asm__("__real_" #mangled); \
  ret wrap_##mangled params __asm__("__wrap_" #mangled); \
  ret wrap_##mangled params

// The two refreshes neither reach the real store nor leave a record, so they cannot disturb the
// exact comparisons of g_calls.
WRAP(void, _Z22launcher_binds_refreshP13LauncherModel, (LauncherModel*)) {}
WRAP(void, _Z29launcher_binds_refresh_cameraP13LauncherModel, (LauncherModel*)) {}
WRAP(void, _Z27launcher_binds_reset_playerP13LauncherModeli, (LauncherModel*, int p)) {
  record("reset_player " + std::to_string(p));
}
// Unlike the other fakes this one also runs the real function, because the bindings it resets
// belong to the model and not to the faked store. Its player counts from 0, while the store's
// functions are given players counted from 1.
WRAP(void, _Z36launcher_model_reset_player_bindingsP13LauncherModeli, (LauncherModel* m, int32_t p)) {
  record("reset_player_bindings " + std::to_string(p));
  real__Z36launcher_model_reset_player_bindingsP13LauncherModeli(m, p);
}
// Recorded as player, button, slot, code: "set_button_slot 1 4 1 0" is the first player's button
// 4, second slot, set to code 0.
WRAP(void, _Z30launcher_binds_set_button_slotP13LauncherModeliiii,
     (LauncherModel*, int p, int b, int slot, int32_t code)) {
  record("set_button_slot " + std::to_string(p) + " " + std::to_string(b) + " " + std::to_string(slot) + " " +
         std::to_string(code));
}
WRAP(void, _Z34launcher_binds_rename_snes_gamepadP13LauncherModeliPKc, (LauncherModel*, int p, const char* name)) {
  record("rename_snes " + std::to_string(p) + " " + name);
}
WRAP(void, _Z33launcher_binds_rename_n64_gamepadP13LauncherModeliPKc, (LauncherModel*, int p, const char* name)) {
  record("rename_n64 " + std::to_string(p) + " " + name);
}
WRAP(void, _Z33launcher_binds_rename_psx_gamepadP13LauncherModeliPKc, (LauncherModel*, int p, const char* name)) {
  record("rename_psx " + std::to_string(p) + " " + name);
}
// Ignores which pad is asked about; g_at_rest alone decides.
WRAP(bool, _Z30launcher_input_gamepad_at_resti, (int32_t)) { return g_at_rest; }

namespace {

// The model's pad_number holds this plus one, here 8, which leaves 0 free to mean that no pad is
// bound.
constexpr int32_t kPad = 7;  // a pad's instance id

// The defaults make {} a Genesis whose bindings the launcher keeps; {"PLAYSTATION"} changes the
// system alone.
struct Host {
  const char* system = "SEGA GENESIS";
  bool host_bindings = false;
};

// Assigning a fresh model first drops everything an earlier case left behind, so loops can call
// this once per case on the same model.
void build(LauncherModel* m, const Host& h) {
  FerroxLauncherCIntegration in{};
  in.system_name = h.system;
  in.host_bindings = h.host_bindings;
  *m = LauncherModel{};
  launcher_model_init(m, nullptr, &in, nullptr);
}

// Source 1 is the keyboard, passed with pad id -1 and no name or identity; source 2 below is a
// gamepad and needs all three. The tests also set 3, automatic, straight into the settings.
void keyboard_player(LauncherModel* m, int32_t p = 0) { launcher_model_set_source(m, p, 1, -1, nullptr, nullptr); }
void pad_player(LauncherModel* m, int32_t p = 0) { launcher_model_set_source(m, p, 2, kPad, "Pad", "0300aaaa"); }

// The child window whose name ends in "/<id>_<hex>", null without one.
ImGuiWindow* child_named(const char* id) {
  // ImGui names a child "parent/id_hash". The slash and underscore around the id keep it from
  // matching part of a longer one, and the Active check below skips windows that stay in the list
  // after they are no longer drawn.
  const std::string part = std::string("/") + id + "_";
  for (ImGuiWindow* w : GImGui->Windows)
    if (std::string(w->Name).find(part) != std::string::npos && w->Active) return w;
  return nullptr;
}

// Runs the view frame by frame without a renderer. SetUp only allocates the model, so a test calls
// build before its first draw; after that click_label goes through find, which settles the layout
// and sweeps the pointer over a child window, and then click. The auto-map state, the pad list and
// the call record are globals shared by the tests, so they are reset around each one.
class ControllerView : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    ImGui::GetIO().DisplaySize = ImVec2(1100.0f, 780.0f);
    screens_apply(&theme_, 1.0f);
    frame([] {});  // sets the font that CalcTextSize measures with
    g_calls.clear();
    g_at_rest = true;
    g_pad_count = 0;
    // -1 in both means that no automatic mapping is running. A run left over from another test
    // would otherwise start capturing in the first frames drawn here.
    s_automap_i = s_automap_player = -1;
    model_ = new LauncherModel;
  }
  void TearDown() override {
    delete model_;
    s_automap_i = s_automap_player = -1;
    g_pad_count = 0;
    ImguiContext::TearDown();
  }
  void draw() {
    frame([&] { draw_controller_config_view(model_, &theme_); });
  }
  // Parks the pointer outside the display so that nothing is hovered, then draws three frames,
  // because ImGui lays out windows and scrollbars from sizes measured in the frame before.
  void settle() {
    fui_imgui_mouse_pos(ImGui::GetIO(), -100.0f, -100.0f);
    for (int i = 0; i < 3; ++i) draw();
  }
  // The centre of the item with that label in the child window, found by
  // hovering; false when no point of the child hovers it.
  bool find(const char* child, const char* label, ImVec2* at) {
    settle();
    ImGuiWindow* w = child_named(child);
    if (!w) return false;
    // The id is a hash of the label seeded by the window, so only items submitted directly in this
    // child can be found, not ones inside a pushed id or a nested child.
    const ImGuiID id = w->GetID(label);
    const ImVec2 lo = w->Pos, hi(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
    // Each probe costs a full frame, because the hovered id is only known once the items have been
    // submitted. The probes are 10 apart across and 5 down, so an item smaller than that can slip
    // between them.
    for (float y = lo.y + 2.0f; y < hi.y; y += 5.0f)
      for (float x = lo.x + 2.0f; x < hi.x; x += 10.0f) {
        fui_imgui_mouse_pos(ImGui::GetIO(), x, y);
        draw();
        if (GImGui->HoveredId == id) {
          *at = ImVec2(x, y);
          return true;
        }
      }
    return false;
  }
  // Move, press and release each get a frame of their own, since an ImGui button fires on the
  // release and must have seen the press before it. The last move takes effect in the next frame
  // that is drawn.
  void click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_mouse_pos(io, at.x, at.y);
    draw();
    fui_imgui_mouse_button(io, 0, true);
    draw();
    fui_imgui_mouse_button(io, 0, false);
    draw();
    fui_imgui_mouse_pos(io, -100.0f, -100.0f);
  }
  // False means the label was not found and nothing was clicked. The search itself draws many
  // frames, so whatever the view does on every frame has already happened by the time of the
  // click.
  bool click_label(const char* child, const char* label) {
    ImVec2 at;
    if (!find(child, label, &at)) return false;
    click(at);
    return true;
  }
  LauncherModel* model_ = nullptr;
};

// ---- Automatic mapping ----------------------------------------------------------------

TEST_F(ControllerView, AutoMapWithKeysCapturesEveryActiveButtonInOrderThenStops) {
  // Mode 0 has 8 active buttons and mode 1 has 12, so the run has to take its length from the mode
  // and not from a fixed table.
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    build(model_, {});
    keyboard_player(model_);
    model_->settings.pad_mode[0] = mode;
    const int32_t count = launcher_model_active_button_count(model_, 0);
    ASSERT_EQ(count, mode ? 12 : 8);
    ASSERT_TRUE(click_label("cfg_binds", "Auto Map All"));
    std::vector<int32_t> captured;
    // The limit of 40 frames is well above the 12 buttons of the longer run; a run that gets stuck
    // ends in a failed comparison instead of a hang.
    for (int f = 0; f < 40 && s_automap_i >= 0; ++f) {
      draw();
      if (model_->capture_active) {
        EXPECT_FALSE(model_->capture_pad);
        captured.push_back(model_->capture_button);
        launcher_model_cancel_capture(model_);  // as a stored key ends it
      }
    }
    std::vector<int32_t> want;
    for (int32_t b = 0; b < count; ++b) want.push_back(b);
    EXPECT_EQ(captured, want);
    EXPECT_EQ(s_automap_i, -1);
    EXPECT_EQ(s_automap_player, -1);
    // One more frame shows that a finished run does not start again at the first button.
    draw();
    EXPECT_FALSE(model_->capture_active);
  }
}

// While the rest test answers false, the run stays at index 0 with no capture open; the first
// frame after it answers true opens the capture for button 0. The same wait comes before button 1,
// once the first capture has ended.
TEST_F(ControllerView, AutoMapWaitsForABoundPadToRest) {
  build(model_, {});
  pad_player(model_);
  ASSERT_EQ(model_->pad_number[0], kPad + 1);
  g_at_rest = false;
  ASSERT_TRUE(click_label("cfg_binds", "Auto Map All"));
  for (int f = 0; f < 5; ++f) draw();
  EXPECT_FALSE(model_->capture_active) << "nothing starts while the pad is held";
  EXPECT_EQ(s_automap_i, 0);
  g_at_rest = true;
  draw();
  EXPECT_TRUE(model_->capture_active);
  EXPECT_TRUE(model_->capture_pad);
  EXPECT_EQ(model_->capture_button, 0);
  // Released again between buttons: the next one waits too.
  launcher_model_cancel_capture(model_);
  g_at_rest = false;
  draw();
  EXPECT_FALSE(model_->capture_active);
  g_at_rest = true;
  draw();
  EXPECT_EQ(model_->capture_button, 1);
}

TEST_F(ControllerView, EscapeStopsAutoMapAtOnce) {
  build(model_, {});
  keyboard_player(model_);
  ASSERT_TRUE(click_label("cfg_binds", "Auto Map All"));
  draw();
  ASSERT_TRUE(model_->capture_active);
  launcher_model_cancel_capture(model_);  // the capture takes Escape too
  // The press is reported before the frame and the release after it, so the view sees the key go
  // down in exactly one frame.
  fui_imgui_key_event(ImGui::GetIO(), FUI_IMGUI_KEY_ESCAPE, true);
  draw();
  fui_imgui_key_event(ImGui::GetIO(), FUI_IMGUI_KEY_ESCAPE, false);
  EXPECT_EQ(s_automap_i, -1);
  EXPECT_EQ(s_automap_player, -1);
  draw();
  EXPECT_FALSE(model_->capture_active);
}

// The run belongs to player index 1, so drawing another player's view must neither open a capture
// nor move the index from 0. The run is left as it was, not cancelled.
TEST_F(ControllerView, AutoMapOfAnotherPlayerDoesNothingHere) {
  build(model_, {});
  keyboard_player(model_);
  s_automap_player = 1;
  s_automap_i = 0;
  for (int f = 0; f < 3; ++f) draw();
  EXPECT_FALSE(model_->capture_active);
  EXPECT_EQ(s_automap_i, 0);
}

// ---- Reset to Defaults ------------------------------------------------------------------

TEST_F(ControllerView, ResetToDefaultsFollowsWhoKeepsTheBindings) {
  // Without host bindings the reset goes to the store, which counts players from 1, so player 0 is
  // recorded as "reset_player 1". With them it goes to the model's own function, which counts from
  // 0.
  struct Case {
    bool host_bindings;
    int32_t player;
    std::string call;
  };
  for (const Case& c : std::vector<Case>{{false, 0, "reset_player 1"},
                                         {false, 1, "reset_player 2"},
                                         {true, 0, "reset_player_bindings 0"},
                                         {true, 1, "reset_player_bindings 1"}}) {
    SCOPED_TRACE(c.call);
    Host h;
    h.host_bindings = c.host_bindings;
    build(model_, h);
    model_->current_player = c.player;
    // Cleared after build and before the search, so the frames drawn while looking for the button
    // must not record anything either.
    g_calls.clear();
    ASSERT_TRUE(click_label("cfg_binds", "Reset to Defaults"));
    EXPECT_EQ(g_calls, std::vector<std::string>{c.call});
  }
}

// ---- The table's layout -----------------------------------------------------------------

float narrow(const char*) { return 40.0f; }
// The layout takes its text measure as a parameter, so fixed widths make the expected numbers
// independent of the font.
float mode_is_wide(const char* text) { return std::strcmp(text, "Mode") == 0 ? 100.0f : 40.0f; }

TEST_F(ControllerView, ColumnsFollowTheWidthAndSlots) {
  build(model_, {});
  keyboard_player(model_);
  // The model only points at its profile, so the altered copy is static and stays valid until the
  // fixture deletes the model.
  static LauncherSystemProfile two_slots;
  two_slots = *model_->profile;
  two_slots.key_slots = 2;
  struct Case {
    const LauncherSystemProfile* profile;
    float avail;
    float column_w, button_w;
    int32_t columns;
  };
  const LauncherSystemProfile* one = model_->profile;
  // A measured name of 40 is raised to 70. One slot makes a column of 70 + 160 + 16 = 246, two
  // slots 70 + 2 * 118 + 22 = 328. The count is the whole columns that fit, from 1 to 4: 1052 /
  // 246 gives 4, 491 just misses two, 492 is exactly two, 300 / 328 is raised to 1 and 5000 / 246
  // is held at 4.
  for (const Case& c : std::vector<Case>{{one, 1052.0f, 246.0f, 160.0f, 4},
                                         {&two_slots, 1052.0f, 328.0f, 118.0f, 3},
                                         {one, 300.0f, 246.0f, 160.0f, 1},
                                         {&two_slots, 300.0f, 328.0f, 118.0f, 1},
                                         {one, 5000.0f, 246.0f, 160.0f, 4},
                                         {one, 491.0f, 246.0f, 160.0f, 1},
                                         {one, 492.0f, 246.0f, 160.0f, 2}}) {
    SCOPED_TRACE(std::to_string(c.avail) + (c.profile == one ? " one slot" : " two slots"));
    model_->profile = c.profile;
    const ControllerBindsLayout l = controller_binds_layout(model_, 0, c.avail, narrow);
    EXPECT_FLOAT_EQ(l.name_w, 70.0f);
    EXPECT_FLOAT_EQ(l.column_w, c.column_w);
    EXPECT_FLOAT_EQ(l.button_w, c.button_w);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_FALSE(l.grid);
  }
  model_->profile = one;
  // A host that keeps the bindings uses one slot whatever the profile says.
  model_->profile = &two_slots;
  // With the same two-slot profile and width as the case that gave three columns, the narrower
  // one-slot column is used and four fit.
  model_->host_bindings = 1;
  EXPECT_EQ(controller_binds_layout(model_, 0, 1052.0f, narrow).columns, 4);
}

// "Mode" is not among the 8 buttons of mode 0, so its width of 100 must not count there and the
// minimum of 70 stands. In mode 1 it does count: the column grows by 30 to 276, and 1000 / 276
// leaves three columns.
TEST_F(ControllerView, NameWidthCountsOnlyTheActiveButtons) {
  build(model_, {});
  keyboard_player(model_);
  model_->settings.pad_mode[0] = 0;
  EXPECT_FLOAT_EQ(controller_binds_layout(model_, 0, 1000.0f, mode_is_wide).name_w, 70.0f);
  model_->settings.pad_mode[0] = 1;
  const ControllerBindsLayout l = controller_binds_layout(model_, 0, 1000.0f, mode_is_wide);
  EXPECT_FLOAT_EQ(l.name_w, 100.0f);
  EXPECT_FLOAT_EQ(l.column_w, 276.0f);
  EXPECT_EQ(l.columns, 3);
}

TEST_F(ControllerView, AGridOfTheRightSizeSetsColumnsAndOrder) {
  build(model_, {});
  keyboard_player(model_);
  // Reversed, so that code ignoring the index and returning the cell number itself cannot pass.
  static const int32_t kIndex[8] = {7, 6, 5, 4, 3, 2, 1, 0};
  // The profile points at this grid, so assigning to it later in the test changes what the layout
  // sees without touching the profile again.
  static LauncherBindingGrid grid;
  static LauncherSystemProfile gridded;
  gridded = *model_->profile;
  gridded.grid = &grid;
  model_->profile = &gridded;
  model_->settings.pad_mode[0] = 0;  // 8 buttons
  grid = {kIndex, 2, 4};
  ControllerBindsLayout l = controller_binds_layout(model_, 0, 300.0f, narrow);
  EXPECT_TRUE(l.grid);
  EXPECT_EQ(l.columns, 4);
  // Cell 3, for example, reads entry 3 / 2 + 1 * 4 = 5, which is button 2; neighbouring cells thus
  // alternate between the first four entries and the last four.
  std::vector<int32_t> cells;
  for (int32_t j = 0; j < 8; ++j) cells.push_back(controller_binds_cell_button(model_, l, j));
  // index[j / 2 + (j % 2) * 4]
  EXPECT_EQ(cells, (std::vector<int32_t>{7, 3, 6, 2, 5, 1, 4, 0}));
  // Auto map walks the cells in grid order.
  s_automap_player = 0;
  s_automap_i = 0;
  std::vector<int32_t> captured;
  for (int f = 0; f < 12 && s_automap_i >= 0; ++f) {
    // Steps the run directly, without drawing. Cancelling each capture lets the next step move on,
    // and 12 steps are more than the 8 cells need.
    controller_automap_step(model_, 0, false);
    if (model_->capture_active) {
      captured.push_back(model_->capture_button);
      launcher_model_cancel_capture(model_);
    }
  }
  EXPECT_EQ(captured, cells);
  // A grid of another size is ignored.
  grid = {kIndex, 3, 4};
  // 3 * 4 = 12 cells do not match the 8 active buttons, so the layout falls back to fitting
  // columns by width and the cells to button order. The index has only 8 entries, so using it here
  // would read past its end.
  l = controller_binds_layout(model_, 0, 300.0f, narrow);
  EXPECT_FALSE(l.grid);
  EXPECT_EQ(l.columns, 1);
  EXPECT_EQ(controller_binds_cell_button(model_, l, 2), 2);
}

TEST_F(ControllerView, PadsOrKeysBySource) {
  build(model_, {});
  struct Case {
    const char* what;
    std::function<void(LauncherModel*)> source;
    bool pads;
  };
  for (const Case& c : std::vector<Case>{
           {"keyboard", [](LauncherModel* m) { keyboard_player(m); }, false},
           {"gamepad", [](LauncherModel* m) { pad_player(m); }, true},
           {"automatic with a pad",
            [](LauncherModel* m) {
              // The model is not rebuilt between cases, so both automatic ones set pad_number
              // themselves instead of relying on what the case before left. With source 3 that
              // number alone separates pads from keys here.
              m->settings.SourceP1[0] = 3;
              m->pad_number[0] = kPad + 1;
            },
            true},
           {"automatic without a pad",
            [](LauncherModel* m) {
              m->settings.SourceP1[0] = 3;
              m->pad_number[0] = 0;
            },
            false}}) {
    SCOPED_TRACE(c.what);
    c.source(model_);
    EXPECT_EQ(controller_binds_layout(model_, 0, 1000.0f, narrow).pads, c.pads);
  }
}

// ---- The dead zone ------------------------------------------------------------------------

TEST_F(ControllerView, DeadzoneSliderRangeSwitchesAtFifty) {
  // A click at the slider's right end gives its upper end.
  for (int32_t start : {0, 30, 50, 51, 80}) {
    SCOPED_TRACE(start);
    build(model_, {});
    model_->settings.Deadzone[0] = start;
    ImVec2 at;
    ASSERT_TRUE(find("cfg_src", "##dz", &at));
    // Walk to the slider's right end.
    const ImGuiID id = GImGui->HoveredId;
    // Moves right one pixel per frame until the slider is no longer hovered, which leaves at.x on
    // the last column that belongs to it. The click goes one pixel further in.
    for (;;) {
      fui_imgui_mouse_pos(ImGui::GetIO(), at.x + 1.0f, at.y);
      draw();
      if (GImGui->HoveredId != id) break;
      at.x += 1.0f;
    }
    click(ImVec2(at.x - 1.0f, at.y));
    // The range follows the value held before the click: 50 still has the upper end 50, so the
    // right end gives 50 again, while 51 already has 100.
    EXPECT_EQ(model_->settings.Deadzone[0], start <= 50 ? 50 : 100);
  }
  EXPECT_EQ(controller_deadzone_max(50), 50);
  EXPECT_EQ(controller_deadzone_max(51), 100);
}

// The slider's grab never lies over the value's text, wherever the value
// sits in the range (25 is the middle of 0..50), and the value is shown.
TEST_F(ControllerView, DeadzoneValueIsNotCoveredByTheGrab) {
  // Lines drawn from the font texture carry texture coordinates other than the white pixel's, and
  // the walk below would take them for glyphs.
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;
  for (int32_t value : {0, 25, 50, 75, 100}) {
    SCOPED_TRACE(value);
    build(model_, {});
    model_->settings.Deadzone[0] = value;
    settle();
    std::string shown;
    frame([&] {
      ImGui::LogToBuffer();
      draw_controller_config_view(model_, &theme_);
      // Copied out while logging is still on, because LogFinish empties the buffer.
      shown = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
    });
    EXPECT_NE(shown.find(std::to_string(value) + "%"), std::string::npos) << shown;
    ImGuiWindow* src = child_named("cfg_src");
    ASSERT_NE(src, nullptr);
    const ImU32 grab = ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_SliderGrab]);
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const ImVector<ImDrawVert>& v = src->DrawList->VtxBuffer;
    // Starts inside out, so if no vertex has the grab's colour, lo stays above hi and the
    // assertion below reports it.
    ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
    for (const ImDrawVert& d : v)
      if (d.col == grab && d.uv.x == white.x && d.uv.y == white.y) {
        lo = ImVec2(std::min(lo.x, d.pos.x), std::min(lo.y, d.pos.y));
        hi = ImVec2(std::max(hi.x, d.pos.x), std::max(hi.y, d.pos.y));
      }
    ASSERT_LT(lo.x, hi.x) << "the grab is drawn";
    int covered = 0;
    // Shapes use the white pixel's texture coordinates and are stepped over one vertex at a time.
    // Anything else is taken as a glyph, which adds four vertices in a row with opposite corners
    // at i and i + 2. The comparisons are strict, so a glyph that merely touches the grab does not
    // count.
    for (int i = 0; i + 3 < v.Size;) {
      if (v[i].uv.x == white.x && v[i].uv.y == white.y) {
        ++i;
        continue;
      }
      const ImVec2 a = v[i].pos, c = v[i + 2].pos;
      covered += a.x < hi.x && c.x > lo.x && a.y < hi.y && c.y > lo.y;
      i += 4;
    }
    EXPECT_EQ(covered, 0);
  }
}

// ---- The PlayStation key table ------------------------------------------------------------

void set_key(LauncherModel* m, int32_t b, int32_t slot, const char* text) {
  // Slot 0 is the main key and any other slot the alternate, both for the first player. A text
  // longer than 31 characters is cut.
  std::snprintf(slot ? m->key2_text[0][b] : m->key_text[0][b], 32, "%s", text);
}

// In a window 700 wide the binding buttons are narrower than some of their
// texts: each such label ends in an ellipsis, and no label is cut in the
// middle of a glyph by its button's edge.
TEST_F(ControllerView, NarrowWindowEllipsisesLongBindingTexts) {
  ImGui::GetIO().DisplaySize = ImVec2(700.0f, 420.0f);
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;
  struct Case {
    const char* what;
    const char* system;
    bool pad;
  } cases[] = {{"psx keys", "PLAYSTATION", false}, {"psx pad", "PLAYSTATION", true}, {"genesis", "SEGA GENESIS", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(model_, {c.system});
    if (c.pad) {
      pad_player(model_);
      g_pad_count = 1;
      g_pads[0] = LauncherGamepadInfo{};
      // The same instance id and identity that pad_player gives the model, so the bound pad is
      // also present in the list of connected ones.
      g_pads[0].instance_id = kPad;
      std::snprintf(g_pads[0].name, sizeof g_pads[0].name, "Pad");
      std::snprintf(g_pads[0].guid, sizeof g_pads[0].guid, "0300aaaa");
      // Long names alternate with empty texts, so both a label that has to be shortened and an
      // unbound one are drawn.
      for (int32_t b = 0; b < 24; ++b) std::snprintf(model_->pad_text[0][b], 32, "%s", b % 2 ? "" : "rightshoulder");
    } else {
      keyboard_player(model_);
      for (int32_t b = 0; b < 24; ++b) {
        set_key(model_, b, 0, b % 2 ? "Right Shift" : "(unbound)");
        set_key(model_, b, 1, "Keypad Enter");
      }
    }
    settle();
    std::vector<ImVec2> at;
    // The position of the first cut glyph goes into the failure message; the vector is empty when
    // the test passes, hence the checks before indexing it.
    EXPECT_EQ(cut_glyphs(&at), 0) << (at.empty() ? 0.0f : at[0].x) << "," << (at.empty() ? 0.0f : at[0].y);
    for (const ImVec2& a : at) fprintf(stderr, "DBG %f %f\n", a.x, a.y);
  }
  g_pad_count = 0;
}

TEST_F(ControllerView, PsxKeysBoundMoreThanOnceAreMarkedWithTheirPartners) {
  build(model_, {"PLAYSTATION"});
  // Both ways of saying unbound are used on purpose. If either counted as a key, these buttons
  // would all be duplicates of each other, and the two rows for button 1 below check that they are
  // not.
  for (int32_t b = 0; b < 24; ++b) {
    set_key(model_, b, 0, "(unbound)");
    set_key(model_, b, 1, "");
  }
  set_key(model_, 0, 0, "W");  // Up
  set_key(model_, 6, 0, "W");  // Cross, same slot
  set_key(model_, 5, 1, "W");  // Circle, other slot
  set_key(model_, 3, 0, "D");  // Right: both slots
  set_key(model_, 3, 1, "D");
  set_key(model_, 7, 0, "Q");  // Square: alone
  struct Case {
    int32_t button, slot;
    bool duplicate;
    const char* also;
  };
  // Partners come in button order whatever slot holds the key, so Cross lists Up (0) before Circle
  // (5). A button is its own partner only when both its slots hold the key, as Right's do.
  for (const Case& c : std::vector<Case>{{0, 0, true, "Circle, Cross"},
                                         {6, 0, true, "Up, Circle"},
                                         {5, 1, true, "Up, Cross"},
                                         {3, 0, true, "Right"},
                                         {3, 1, true, "Right"},
                                         {7, 0, false, ""},
                                         {1, 0, false, ""},
                                         {1, 1, false, ""}}) {
    SCOPED_TRACE(std::to_string(c.button) + "/" + std::to_string(c.slot));
    char also[200];
    EXPECT_EQ(controller_psx_key_duplicate(model_, 0, c.button, c.slot, also, sizeof also), c.duplicate);
    EXPECT_STREQ(also, c.also);
  }
}

TEST_F(ControllerView, PsxPartnerListStopsAt160Characters) {
  build(model_, {"PLAYSTATION"});
  // All 48 slots hold the same key, so the full list would be far longer than 160 characters. The
  // buffer of 400 is larger than that limit, so it is the limit and not the buffer that ends the
  // list. Up leads its own list because its other slot matches.
  for (int32_t b = 0; b < 24; ++b) {
    set_key(model_, b, 0, "K");
    set_key(model_, b, 1, "K");
  }
  char also[400];
  ASSERT_TRUE(controller_psx_key_duplicate(model_, 0, 0, 0, also, sizeof also));
  EXPECT_LE(std::strlen(also), 160u);
  EXPECT_EQ(std::string(also).rfind("Up, Down, Left, Right, Triangle", 0), 0u) << also;
}

TEST_F(ControllerView, PsxRightClickClearsOnlyWithoutACapture) {
  build(model_, {"PLAYSTATION"});
  set_key(model_, 4, 0, "T");
  set_key(model_, 4, 1, "Y");
  set_key(model_, 5, 1, "(unbound)");
  EXPECT_TRUE(controller_psx_clear_key(model_, 0, 4, 1));
  EXPECT_FALSE(controller_psx_clear_key(model_, 0, 5, 1)) << "nothing bound";
  // Slot 0 of button 4 still holds "T", so the open capture is the only thing left that can refuse
  // the clear. The single recorded call shows that neither refusal reached the store.
  launcher_model_begin_capture(model_, 9);
  EXPECT_FALSE(controller_psx_clear_key(model_, 0, 4, 0)) << "a capture runs";
  EXPECT_EQ(g_calls, std::vector<std::string>{"set_button_slot 1 4 1 0"});
}

// ---- Rename -----------------------------------------------------------------------------------

TEST_F(ControllerView, RenameNeedsAText) {
  build(model_, {"PLAYSTATION"});
  struct Case {
    const char* family;
    const char* text;
    const char* call;  // null: none
  };
  for (const Case& c : std::vector<Case>{{"snes", "Left pad", "rename_snes 2 Left pad"},
                                         {"n64", "Blue", "rename_n64 2 Blue"},
                                         {"psx", "Mine", "rename_psx 2 Mine"},
                                         {"snes", "", nullptr},
                                         {"n64", "", nullptr},
                                         {"psx", "", nullptr}}) {
    SCOPED_TRACE(std::string(c.family) + " '" + c.text + "'");
    g_calls.clear();
    // Player index 1 becomes player 2 in the store's count. An empty text must return false and
    // also leave the store uncalled.
    EXPECT_EQ(controller_rename_commit(model_, c.family, 1, c.text), c.call != nullptr);
    EXPECT_EQ(g_calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }
}

// The source panel's and the binding table's controls stay inside their
// panels at the default width and at 700: narrower buttons first, then the
// table scrolling sideways in its own region.
TEST_F(ControllerView, PsxPanelsFitTheirWidth) {
  for (bool pad : {false, true}) {
    for (float width : {1100.0f, 700.0f}) {
      build(model_, {"PLAYSTATION"});
      if (pad) pad_player(model_);
      ImGui::GetIO().DisplaySize = ImVec2(width, 780.0f);
      // The content size read below is the one measured by an earlier frame, so the new display
      // width needs several frames to show in it.
      settle();
      for (const char* panel : {"cfg_src", "cfg_binds"}) {
        ImGuiWindow* w = child_named(panel);
        ASSERT_NE(w, nullptr) << panel;
        // ContentSize leaves out the padding, so the padding of both sides comes off the window's
        // width; the half pixel allows for rounding.
        EXPECT_LE(w->ContentSize.x, w->Size.x - 2.0f * w->WindowPadding.x + 0.5f)
            << panel << " at " << width << (pad ? " with a pad" : "");
      }
    }
  }
  ImGui::GetIO().DisplaySize = ImVec2(1100.0f, 780.0f);
}

TEST_F(ControllerView, RenameDialogOkIsDisabledWhileEmpty) {
  build(model_, {"PLAYSTATION"});
  pad_player(model_);
  ASSERT_TRUE(click_label("cfg_src", "Rename Gamepad"));
  EXPECT_TRUE(s_rename_open);
  EXPECT_STREQ(s_rename_buf, "Pad") << "prefilled with the pad's name";
  // Empties the view's own edit buffer directly instead of typing, and the next frame draws OK
  // from it.
  s_rename_buf[0] = 0;
  draw();
  ImGuiWindow* popup = nullptr;
  for (ImGuiWindow* w : GImGui->Windows)
    if (w->Active && std::string(w->Name).find("Rename Gamepad##psx_rename") != std::string::npos) popup = w;
  ASSERT_NE(popup, nullptr);
  const ImGuiID ok = popup->GetID("OK");
  // Hover every point of the dialog: the disabled OK never hovers as enabled,
  // and a click where it is renames nothing.
  ImVec2 at(-1.0f, -1.0f);
  for (float y = popup->Pos.y; y < popup->Pos.y + popup->Size.y && at.x < 0; y += 4.0f)
    for (float x = popup->Pos.x; x < popup->Pos.x + popup->Size.x; x += 8.0f) {
      fui_imgui_mouse_pos(ImGui::GetIO(), x, y);
      draw();
      if (GImGui->HoveredId == ok) {
        at = ImVec2(x, y);
        break;
      }
    }
  // The sweep may end without a hit, and then there is nowhere to click; the dialog has to stay
  // open with no call recorded in either case.
  if (at.x >= 0) click(at);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(s_rename_open);
  // With a name it renames and closes.
  std::snprintf(s_rename_buf, sizeof s_rename_buf, "%s", "Mine");
  draw();
  bool found = false;
  for (float y = popup->Pos.y; y < popup->Pos.y + popup->Size.y && !found; y += 4.0f)
    for (float x = popup->Pos.x; x < popup->Pos.x + popup->Size.x; x += 8.0f) {
      fui_imgui_mouse_pos(ImGui::GetIO(), x, y);
      draw();
      // The id depends only on the label and the window, so the one taken while the button was
      // disabled still finds it now.
      if (GImGui->HoveredId == ok) {
        click(ImVec2(x, y));
        found = true;
        break;
      }
    }
  ASSERT_TRUE(found);
  EXPECT_EQ(g_calls, std::vector<std::string>{"rename_psx 1 Mine"});
  EXPECT_FALSE(s_rename_open);
}

// ---- The gyro meter ---------------------------------------------------------------------------

TEST(ControllerGyro, OutputIsScaledNegatedAndClamped) {
  struct Case {
    bool pad, gyro;
    float rate, sensitivity, output;
  };
  // The output is rate * sensitivity * -128, held within 1536 either way: 0.5 at sensitivity 2
  // gives -128, and 20 would give -2560 but stops at -1536. A missing pad or one without a valid
  // gyro gives 0 whatever the rate.
  for (const Case& c : std::vector<Case>{{true, true, 0.5f, 1.0f, -64.0f},
                                         {true, true, -0.5f, 1.0f, 64.0f},
                                         {true, true, 0.5f, 2.0f, -128.0f},
                                         {true, true, 20.0f, 1.0f, -1536.0f},
                                         {true, true, -20.0f, 1.0f, 1536.0f},
                                         {true, true, 0.0f, 1.0f, 0.0f},
                                         {true, false, 5.0f, 1.0f, 0.0f},
                                         {false, false, 5.0f, 1.0f, 0.0f}}) {
    SCOPED_TRACE(std::to_string(c.rate) + (c.gyro ? " gyro" : " no gyro") + (c.pad ? "" : " no pad"));
    LauncherGamepadInfo pad{};
    pad.gyro_valid = c.gyro;
    pad.gyro = c.rate;
    EXPECT_FLOAT_EQ(controller_gyro_output(c.pad ? &pad : nullptr, c.sensitivity), c.output);
  }
}

// A pad_number of 0 means that no pad is bound and ends the search at once. Otherwise the instance
// id is tried first, and the identity text only when no listed pad has that id. The third entry is
// never in play, as the count passed is 2.
TEST(ControllerGyro, PlayerOnesPadByInstanceThenIdentity) {
  LauncherModel* m = new LauncherModel{};
  LauncherGamepadInfo pads[3] = {};
  pads[0].instance_id = 3;
  std::snprintf(pads[0].guid, sizeof pads[0].guid, "aaaa");
  pads[1].instance_id = 5;
  std::snprintf(pads[1].guid, sizeof pads[1].guid, "bbbb");
  EXPECT_EQ(controller_gyro_pad(m, pads, 2), nullptr) << "no pad bound";
  m->pad_number[0] = 6;
  m->pad_instance[0] = 5;
  EXPECT_EQ(controller_gyro_pad(m, pads, 2), &pads[1]);
  m->pad_instance[0] = 9;
  std::snprintf(m->pad_guid[0], sizeof m->pad_guid[0], "aaaa");
  EXPECT_EQ(controller_gyro_pad(m, pads, 2), &pads[0]) << "gone by id, found by identity";
  std::snprintf(m->pad_guid[0], sizeof m->pad_guid[0], "cccc");
  EXPECT_EQ(controller_gyro_pad(m, pads, 2), nullptr);
  delete m;
}

// Draws the view through the software renderer so that tests can read its pixels back. shoot lays
// the view over the whole picture, count_in and near then compare pixels with a theme colour.
// SetUp offers the gyro and lists a pad with the id and identity bound in the model, so the motion
// panel has a pad to show.
class ControllerPicture : public RendererContext {
 protected:
  void SetUp() override {
    RendererContext::SetUp();
    open_renderer(800, 600);
    screens_apply(&theme_, 1.0f);
    model_ = new LauncherModel;
    FerroxLauncherCIntegration in{};
    in.system_name = "SEGA GENESIS";
    in.gyro_offered = 1;
    launcher_model_init(model_, nullptr, &in, nullptr);
    launcher_model_set_source(model_, 0, 2, kPad, "Motion pad", "0300cccc");
    g_pad_count = 1;
    g_pads[0] = LauncherGamepadInfo{};
    g_pads[0].instance_id = kPad;
    std::snprintf(g_pads[0].name, sizeof g_pads[0].name, "Motion pad");
    std::snprintf(g_pads[0].guid, sizeof g_pads[0].guid, "0300cccc");
  }
  void TearDown() override {
    delete model_;
    g_pad_count = 0;
    // The auto-map test sets this to false, and a failed assertion there can leave it so for the
    // tests that follow.
    g_at_rest = true;
    s_automap_i = s_automap_player = -1;
    RendererContext::TearDown();
  }
  // Pixels of the colour in the child window.
  int count_in(const char* child, const LauncherThemeColor& c) const {
    ImGuiWindow* w = child_named(child);
    // -1 cannot be mistaken for a count: comparisons with zero fail on it, so a missing panel
    // never passes as one without that colour.
    if (!w) return -1;
    int n = 0;
    for (int y = int(w->Pos.y); y < int(w->Pos.y + w->Size.y) && y < h_; ++y)
      for (int x = int(w->Pos.x); x < int(w->Pos.x + w->Size.x) && x < w_; ++x) n += near(x, y, c);
    return n;
  }
  void shoot(const char* name) {
    // The layout needs earlier frames to settle, as in the other fixture, so the same view is
    // rendered three times under one name.
    for (int i = 0; i < 3; ++i)
      render(
          [&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            draw_controller_config_view(model_, &theme_);
            ImGui::End();
          },
          0, 0, 0, VASK_CONTROLLER_SHOT_DIR, name);
  }
  bool near(int x, int y, const LauncherThemeColor& c) const {
    const uint8_t* px = at(x, y);
    // Rounds each channel to the nearest byte, so 0.5 becomes 128. The margin of 12 below allows
    // for small differences from blending; alpha is not compared.
    const int want[3] = {int(c.r * 255.0f + 0.5f), int(c.g * 255.0f + 0.5f), int(c.b * 255.0f + 0.5f)};
    for (int i = 0; i < 3; ++i)
      if (std::abs(int(px[i]) - want[i]) > 12) return false;
    return true;
  }
  LauncherModel* model_ = nullptr;
};

TEST_F(ControllerPicture, GyroNeedleSitsAtTheOutputInTheRightColour) {
  struct Case {
    const char* name;
    bool gyro;
    float rate;
    float fraction;  // of the half width from the centre
  };
  // A rate of -6 gives 6 * 128 = 768, half of the limit of 1536, so the needle sits halfway to the
  // right. 20 is clamped to the left end, and without a gyro the needle rests at the centre in the
  // warning colour although a rate is set.
  for (const Case& c : std::vector<Case>{{"gyro_right", true, -6.0f, 0.5f},
                                         {"gyro_left_clamped", true, 20.0f, -1.0f},
                                         {"no_gyro", false, 3.0f, 0.0f}}) {
    SCOPED_TRACE(c.name);
    g_pads[0].gyro_valid = c.gyro;
    g_pads[0].gyro = c.rate;
    shoot(c.name);
    ImGuiWindow* motion = child_named("cfg_motion");
    ASSERT_NE(motion, nullptr);
    // The meter starts where the panel's content does and is 360 wide; the
    // needle is the only item of its colour in the panel.
    const float centre = motion->DC.CursorStartPos.x + 180.0f;
    const LauncherThemeColor& colour = c.gyro ? theme_.good : theme_.warn;
    // Columns with a vertical run of 17 pixels of that colour: the needle
    // is 20 high, no glyph is that tall.
    long sum = 0, found = 0;
    for (int x = int(motion->Pos.x); x < int(motion->Pos.x + motion->Size.x); ++x) {
      int run = 0, longest = 0;
      for (int y = int(motion->Pos.y); y < int(motion->Pos.y + motion->Size.y); ++y) {
        // Any other colour ends the run, so only an unbroken vertical stretch counts and scattered
        // glyph pixels do not add up.
        run = near(x, y, colour) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      if (longest >= 17) sum += x, ++found;
    }
    ASSERT_GT(found, 0);
    // The mean of the matching columns is the needle's middle. For the fraction 0.5 it should lie
    // 90 pixels right of the centre, give or take 2.
    EXPECT_NEAR(double(sum) / double(found), centre + c.fraction * 180.0f, 2.0);
  }
}

TEST_F(ControllerPicture, AutoMapSaysToReleaseTheHeldPadThenShowsTheButton) {
  // A theme whose warning and accent colours differ.
  launcher_theme_genesis(&theme_);
  screens_apply(&theme_, 1.0f);
  model_->gyro_offered = 0;  // the bindings panel comes up into the picture
  shoot("automap_idle");
  // The idle picture is the baseline: later accent counts are measured against it, while the
  // warning colour must be absent from the start for its later appearance to mean anything.
  const int heading = count_in("cfg_binds", theme_.accent);  // the heading may share the accent
  ASSERT_GE(heading, 0);
  EXPECT_EQ(count_in("cfg_binds", theme_.warn), 0);
  s_automap_player = 0;
  s_automap_i = 0;
  g_at_rest = false;
  shoot("automap_held");
  EXPECT_FALSE(model_->capture_active);
  EXPECT_GT(count_in("cfg_binds", theme_.warn), 30) << "the release text";
  EXPECT_EQ(count_in("cfg_binds", theme_.accent), heading);
  g_at_rest = true;
  // Nothing ends the capture in this test, so once a frame has opened it, it is still open when
  // the shot is done.
  shoot("automap_capturing");
  ASSERT_TRUE(model_->capture_active);
  EXPECT_EQ(count_in("cfg_binds", theme_.warn), 0);
  EXPECT_GT(count_in("cfg_binds", theme_.accent), heading + 300) << "the captured button's face and the status";
}

TEST_F(ControllerPicture, PsxKeysBoundTwiceAreDrawnInTheWarningColour) {
  launcher_theme_genesis(&theme_);
  screens_apply(&theme_, 1.0f);
  ImGui::GetIO().DisplaySize = ImVec2(800.0f, 600.0f);
  FerroxLauncherCIntegration in{};
  in.system_name = "PLAYSTATION";
  *model_ = LauncherModel{};
  // Replaces the model from SetUp. The new integration leaves gyro_offered at zero, and the
  // keyboard source below makes the table show keys although a pad is still listed.
  launcher_model_init(model_, nullptr, &in, nullptr);
  launcher_model_set_source(model_, 0, 1, -1, nullptr, nullptr);
  const char* const keys[8] = {"Home", "W", "E", "R", "T", "Y", "U", "I"};
  // Eight different keys and the rest unbound, so the first picture must hold no warning colour at
  // all; the one key added afterwards is then the only cause of what appears.
  for (int32_t b = 0; b < 24; ++b) {
    set_key(model_, b, 0, b < 8 ? keys[b] : "(unbound)");
    set_key(model_, b, 1, "");
  }
  shoot("psx_keys_unique");
  EXPECT_EQ(count_in("cfg_binds", theme_.warn), 0);
  set_key(model_, 6, 1, "Home");  // Cross's alternate is Up's key
  shoot("psx_keys_twice");
  EXPECT_GT(count_in("cfg_binds", theme_.warn), 20) << "both Home buttons";
}

}  // namespace
