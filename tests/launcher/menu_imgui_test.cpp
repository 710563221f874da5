// The in-game menu's Dear ImGui renderer without a back end: a context with
// its font atlas built, frames begun by hand, window and child geometry read
// through imgui_internal.h, clicks fed as mouse position and button state,
// and the drawn glyphs found in the windows' draw lists by their atlas
// coordinates.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/ferrox_runtime_ui_internal.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_theme.h"

namespace {

// The fake host: values by key, disabled keys, a text, every change recorded.
struct Host {
  // A key that is missing here reads as 0 through get_value, so "display.fullscreen" starts off
  // and its first click sets 1.
  std::map<std::string, int32_t> values;
  std::set<std::string> disabled;
  std::string text = "Ann";
  // Calls of set_value in order, so a test can check that one click made exactly one change as
  // well as which value it set.
  std::vector<std::pair<std::string, int32_t>> sets;
  std::vector<std::string> texts;
};

// Reports success even for an unknown key, so no row in these tests has an unknown value.
int get_value(void* user, const FerroxRuntimeUiItem* item, int32_t* value) {
  const Host* h = static_cast<Host*>(user);
  const auto it = h->values.find(item->key);
  *value = it == h->values.end() ? 0 : it->second;
  return 1;
}
// Stores the value before returning, so the next frame drawn reads the new one back through
// get_value.
int set_value(void* user, const FerroxRuntimeUiItem* item, int32_t value) {
  Host* h = static_cast<Host*>(user);
  h->values[item->key] = value;
  h->sets.emplace_back(item->key, value);
  return 1;
}
int action(void*, const FerroxRuntimeUiItem*) { return 1; }
int is_enabled(void* user, const FerroxRuntimeUiItem* item) {
  return static_cast<Host*>(user)->disabled.count(item->key) ? 0 : 1;
}
// snprintf cuts the text to size and ends it with a zero.
int get_text(void* user, const FerroxRuntimeUiItem*, char* buffer, size_t size) {
  snprintf(buffer, size, "%s", static_cast<Host*>(user)->text.c_str());
  return 1;
}
int set_text(void* user, const FerroxRuntimeUiItem*, const char* text) {
  Host* h = static_cast<Host*>(user);
  h->text = text;
  h->texts.emplace_back(text);
  return 1;
}

// Sections are numbered by first appearance: Video 0, Audio 1, Input 2. The tests use these
// numbers and find rows by capital letters, so a new label with a Q on the Audio page, or an F or
// W on the Video page, would upset their glyph counts.
const FerroxRuntimeUiItem kItems[] = {
    {"display.fullscreen", "Video", "Fullscreen", nullptr, FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"display.scale", "Video", "Window scale", nullptr, FERROX_RUNTIME_UI_RANGE, 1, 8, 1, nullptr, 0, nullptr},
    {"display.reset", "Video", "Reset view", nullptr, FERROX_RUNTIME_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"audio.volume", "Audio", "Volume", nullptr, FERROX_RUNTIME_UI_RANGE, 0, 100, 5, nullptr, 0, nullptr},
    {"audio.quality", "Audio", "Quality", nullptr, FERROX_RUNTIME_UI_RANGE, 0, 4, 1, nullptr, 0, nullptr},
    {"audio.enabled", "Audio", "Sound", nullptr, FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"input.gyro_sensitivity", "Input", "Gyro", nullptr, FERROX_RUNTIME_UI_RANGE, 10, 400, 5, nullptr, 0, nullptr},
    {"input.name", "Input", "Player name", "Shown to other players", FERROX_RUNTIME_UI_TEXT, 0, 0, 0, nullptr, 0,
     nullptr},
    {"input.reset", "Input", "Reset input", nullptr, FERROX_RUNTIME_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

// Owns the host and the menu together. The descriptor holds the address of host, so a Menu has to
// stay where it was built, and a copy would destroy the same ui twice.
struct Menu {
  Host host;
  FerroxRuntimeUi* ui = nullptr;
  explicit Menu(uint32_t layout = 0) {
    // The ranges start away from their ends, so that both directions have room: volume 50 with
    // step 5 goes to 55 or 45.
    host.values = {{"audio.volume", 50}, {"audio.quality", 2}, {"input.gyro_sensitivity", 125}};
    // Zeroed first, so the callbacks not set below, such as save and capture_changed, are null. A
    // change still ends in the message "Saved" without a save callback.
    FerroxRuntimeUiDesc d{};
    d.title = "Settings";
    d.items = kItems;
    d.item_count = sizeof kItems / sizeof kItems[0];
    d.user = &host;
    d.get_value = get_value;
    d.set_value = set_value;
    d.action = action;
    d.is_enabled = is_enabled;
    d.get_text = get_text;
    d.set_text = set_text;
    // Must be the theme that ember() loads, since the label colours are compared with it.
    d.theme = "vask-ember";
    d.layout = layout;
    ui = ferrox_runtime_ui_create(&d);
  }
  // The destructor body runs before the members are destroyed, so the host is still alive while
  // the menu shuts down.
  ~Menu() { ferrox_runtime_ui_destroy(ui); }
};

// A Dear ImGui context of its own, with the font atlas built and no back end.
struct Gui {
  // CreateContext leaves its context current only if there was none before, so just one Gui may
  // live at a time; the tests scope one to each case.
  ImGuiContext* ctx;
  ImVec2 display;
  Gui(float w, float h) : display(w, h) {
    IMGUI_CHECKVERSION();
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With no file name Dear ImGui neither loads nor saves window settings, so one run cannot move
    // the windows of the next.
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int tw = 0, th = 0;
    // Called for its side effect: it builds the atlas, which NewFrame needs and which gives the
    // glyphs the coordinates that glyphs() looks for. The pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &tw, &th);
  }
  ~Gui() { ImGui::DestroyContext(ctx); }
  // Size and time step go in before NewFrame, which reads them. The draw lists stay readable after
  // Render until the next frame begins, and that is when the tests look at them.
  void frame(FerroxRuntimeUi* ui, float dt = 1.0f / 60.0f) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DeltaTime = dt;
    ImGui::NewFrame();
    ferrox_runtime_ui_render_imgui(ui);
    ImGui::Render();
  }
  void frames(FerroxRuntimeUi* ui, int n) {
    for (int i = 0; i < n; ++i) frame(ui);
  }
  // Moves the pointer there, then presses and releases the left button.
  void click(FerroxRuntimeUi* ui, ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_mouse_pos(io, at.x, at.y);
    // Hovering is decided against the windows as laid out in the frame before, so the pointer has
    // to rest for some frames before the button goes down.
    frames(ui, 3);
    // Press and release are fed with frames between them, because a widget sees a click as a
    // change from one frame to the next.
    fui_imgui_mouse_button(io, 0, true);
    frames(ui, 2);
    fui_imgui_mouse_button(io, 0, false);
    frames(ui, 2);
  }
  // The key is down for one frame of 1/60 second, too short for key repeat to set in, so it counts
  // as a single press.
  void key(FerroxRuntimeUi* ui, FuiImguiKey k) {
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_key_event(io, k, true);
    frames(ui, 1);
    fui_imgui_key_event(io, k, false);
    frames(ui, 1);
  }
};

ImGuiWindow* menu_window() {
  ImGuiWindow* w = ImGui::FindWindowByName("##ferrox-runtime-ui");
  // Dear ImGui keeps a window's record after it stops being drawn, so finding the name is not
  // enough; Active tells whether the last frame drew it.
  return w && w->Active ? w : nullptr;
}

// The active child of the menu window whose name begins with name.
ImGuiWindow* child(const char* name) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (int i = 0; i < g.Windows.Size; ++i) {
    ImGuiWindow* w = g.Windows[i];
    // Dear ImGui builds a child's full name from the parent's name, the given name and an id, so
    // the name sought is matched inside the string and the parent is checked separately.
    if (w->Active && w->ParentWindow && std::strcmp(w->ParentWindow->Name, "##ferrox-runtime-ui") == 0 &&
        std::strstr(w->Name, name))
      return w;
  }
  return nullptr;
}

// One drawn glyph: its box and colour.
struct Glyph {
  // Top left and bottom right corners in display pixels, with y growing downwards.
  ImVec2 lo, hi;
  ImU32 col;
};

// Every c drawn in the window, found by the glyph's atlas coordinates.
std::vector<Glyph> glyphs(const ImGuiWindow* w, ImWchar c) {
  std::vector<Glyph> out;
  // Gives null for a character the font lacks, where the plain lookup would hand back the fallback
  // glyph and match the wrong quads.
  const ImFontGlyph* glyph = ImGui::GetFont()->FindGlyphNoFallback(c);
  // A null window gives an empty list, so the result of child() can be passed in unchecked.
  if (!w || !glyph) return out;
  // Each window has its own draw list, children included, so text in a child is found only by
  // passing that child.
  const ImVector<ImDrawVert>& v = w->DrawList->VtxBuffer;
  // A glyph is four vertices running clockwise from the top left, so i and i + 2 are opposite
  // corners. The scan goes vertex by vertex because lines and boxes between the glyphs leave no
  // fixed stride.
  for (int i = 0; i + 2 < v.Size; ++i)
    if (v[i].uv.x == glyph->U0 && v[i].uv.y == glyph->V0 && v[i + 2].uv.x == glyph->U1 && v[i + 2].uv.y == glyph->V1)
      out.push_back({v[i].pos, v[i + 2].pos, v[i].col});
  return out;
}

ImU32 u32(const LauncherThemeColor& c, float alpha = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}

// Refills and returns the same static object on each call, so the reference stays valid for the
// whole run.
const LauncherTheme& ember() {
  static LauncherTheme t;
  launcher_theme_by_name(&t, "vask-ember");
  return t;
}

// ---- Layout ------------------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  float w, h;
  uint32_t layout;
  // Expected scale of the spacing, checked through the window padding: 24 pixels at 1, 48 at 2.
  float k;
  ImVec2 window;
  bool two_columns;
};

TEST(MenuImguiTest, WindowSizeScaleAndColumnsFollowTheDisplay) {
  // The scale that turns a 44 pixel row into 92 pixels, about 2.09.
  const float touch_k = 92.0f / 44.0f;
  // The desktop sizes leave 24 scaled pixels on each side: 720 - 48 = 672 and 1440 - 96 = 1344,
  // with the width held to 780 times the scale where there is room. The touch sizes leave 5% of
  // the shorter side in total: 54 of 1080 and 47 of 940.
  const LayoutCase cases[] = {
      {"desktop 1280x720", 1280, 720, 0, 1.0f, {780, 672}, true},
      {"desktop 2560x1440", 2560, 1440, 0, 2.0f, {1560, 1344}, true},
      {"desktop 600 wide", 600, 720, 0, 1.0f, {552, 672}, false},
      {"touch 1920x1080", 1920, 1080, FERROX_UI_LAYOUT_TOUCH, touch_k, {1920 - 54, 1080 - 54}, true},
      {"touch 940x1080", 940, 1080, FERROX_UI_LAYOUT_TOUCH, touch_k, {940 - 47, 1080 - 47}, false},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Menu m(c.layout);
    Gui gui(c.w, c.h);
    ferrox_runtime_ui_open(m.ui);
    gui.frames(m.ui, 3);
    const ImGuiWindow* w = menu_window();
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->Size.x, c.window.x, 0.5f);
    EXPECT_NEAR(w->Size.y, c.window.y, 0.5f);
    // The window is centred: (1280 - 780) / 2 = 250 for the first case.
    EXPECT_NEAR(w->Pos.x, (c.w - c.window.x) / 2, 0.5f);
    EXPECT_NEAR(w->Pos.y, (c.h - c.window.y) / 2, 0.5f);
    EXPECT_NEAR(w->WindowPadding.x, 24.0f * c.k, 0.01f);  // space_lg scaled by k
    // The two layouts exclude each other: two columns have a section list and an item pane, one
    // column has a single content child. The footer is there in both.
    EXPECT_EQ(child("##sections") != nullptr, c.two_columns);
    EXPECT_EQ(child("##items") != nullptr, c.two_columns);
    EXPECT_EQ(child("##content") != nullptr, !c.two_columns);
    EXPECT_NE(child("##footer"), nullptr);
  }
}

TEST(MenuImguiTest, TouchRowsAre92PixelsOn1080Lines) {
  Menu m(FERROX_UI_LAYOUT_TOUCH);
  Gui gui(1920, 1080);
  ferrox_runtime_ui_open(m.ui);
  gui.frames(m.ui, 3);
  const ImGuiWindow* sections = child("##sections");
  ASSERT_NE(sections, nullptr);
  // Three section rows with two gaps of the scaled small spacing between them.
  const float k = 92.0f / 44.0f;
  // 276 for the rows and about 33.5 for the gaps, so roughly 309.5.
  EXPECT_NEAR(sections->ContentSize.y, 3 * 92.0f + 2 * 8.0f * k, 3.0f);  // positions are whole pixels
  // The list takes a fifth of the window's width: 0.2 x 1866 = 373.2.
  EXPECT_NEAR(sections->Size.x, 0.2f * (1920 - 54), 0.5f);
}

// ---- Sections --------------------------------------------------------------------------

// The middle of section row i in a child listing the sections.
ImVec2 section_row(const ImGuiWindow* list, size_t i, float row, float gap) {
  // With rows of 44 and gaps of 8, the middle of row 1 lies 52 + 22 = 74 pixels below the padding.
  return ImVec2(list->Pos.x + list->Size.x / 2,
                list->Pos.y + list->WindowPadding.y + float(i) * (row + gap) + row / 2);
}

TEST(MenuImguiTest, HoveringASectionInTwoColumnsTurnsThePaneAndKeepsTheList) {
  Menu m;
  Gui gui(1280, 720);
  ferrox_runtime_ui_open(m.ui);
  gui.frames(m.ui, 2);
  const ImGuiWindow* list = child("##sections");
  ASSERT_NE(list, nullptr);
  // Only the pointer moves here and no button is pressed, so whatever changes next comes from
  // hovering.
  fui_imgui_mouse_pos(ImGui::GetIO(), section_row(list, 1, 44, 8).x, section_row(list, 1, 44, 8).y);
  gui.frames(m.ui, 2);
  EXPECT_EQ(m.ui->current_section, 1u);
  // Hovering chooses the section but does not enter it, so the navigation still stands on the
  // list.
  EXPECT_EQ(m.ui->in_section, 0u);
  char title[64];
  ferrox_runtime_ui_page_title(m.ui, title, sizeof title);
  EXPECT_STREQ(title, "Audio");
  // The right pane shows the hovered section's rows.
  EXPECT_EQ(glyphs(child("##items"), 'Q').size(), 1u);  // "Quality"
}

TEST(MenuImguiTest, OneColumnHoverChoosesAndClickEnters) {
  Menu m;
  Gui gui(600, 720);
  ferrox_runtime_ui_open(m.ui);
  gui.frames(m.ui, 2);
  const ImGuiWindow* list = child("##content");
  ASSERT_NE(list, nullptr);
  const ImVec2 at = section_row(list, 2, 44, 8);
  fui_imgui_mouse_pos(ImGui::GetIO(), at.x, at.y);
  gui.frames(m.ui, 2);
  EXPECT_EQ(m.ui->current_section, 2u);
  EXPECT_EQ(m.ui->in_section, 0u);
  // The same spot as before, so the only difference is the button: in_section goes from 0 to 1.
  gui.click(m.ui, at);
  EXPECT_EQ(m.ui->current_section, 2u);
  EXPECT_EQ(m.ui->in_section, 1u);
}

// ---- Page rows ---------------------------------------------------------------------------

TEST(MenuImguiTest, ADisabledRangeHasNoButtonsAndADimmedLabel) {
  struct Case {
    bool quality_disabled;
    // The Audio page has two ranges, Volume and Quality, each drawing one plus and one minus.
    // Disabling Quality leaves those of Volume.
    size_t plus, minus;
    ImU32 label;
  };
  const Case cases[] = {
      {false, 2, 2, u32(ember().text)},
      {true, 1, 1, 0},  // the label colour is checked by its alpha below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality_disabled ? "disabled" : "enabled");
    Menu m;
    if (c.quality_disabled) m.host.disabled.insert("audio.quality");
    Gui gui(1280, 720);
    // Opens the menu and enters the section in one step, so no clicks are needed to reach the
    // page.
    ASSERT_TRUE(ferrox_runtime_ui_open_section(m.ui, "Audio"));
    gui.frames(m.ui, 2);
    const ImGuiWindow* items = child("##items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(glyphs(items, '+').size(), c.plus);
    EXPECT_EQ(glyphs(items, '-').size(), c.minus);
    const std::vector<Glyph> q = glyphs(items, 'Q');  // "Quality"
    ASSERT_EQ(q.size(), 1u);
    if (c.quality_disabled) {
      const ImU32 muted = u32(ember().text_muted);
      // The top byte of a packed colour is its alpha. Masking it off compares red, green and blue
      // alone, since dimming changes only the alpha.
      EXPECT_EQ(q[0].col & 0x00FFFFFFu, muted & 0x00FFFFFFu);
      // The limit is 0.65 of full alpha with one step of slack for rounding: 165.75 + 1, cut to
      // 166.
      EXPECT_LE(q[0].col >> 24, uint32_t(0.65f * 255 + 1));
    } else {
      EXPECT_EQ(q[0].col, c.label);
    }
  }
}

TEST(MenuImguiTest, MinusAndPlusStepTheRange) {
  struct Case {
    ImWchar button;
    int32_t volume;
  };
  for (const Case c : {Case{'+', 55}, Case{'-', 45}}) {
    SCOPED_TRACE(char(c.button));
    Menu m;
    Gui gui(1280, 720);
    ASSERT_TRUE(ferrox_runtime_ui_open_section(m.ui, "Audio"));
    gui.frames(m.ui, 2);
    const std::vector<Glyph> g = glyphs(child("##items"), c.button);
    // Volume and Quality both draw this button, so two glyphs are expected, and the one higher on
    // the display belongs to Volume.
    ASSERT_FALSE(g.empty());
    // Volume is the page's first row.
    const Glyph& first = g[0].lo.y < g.back().lo.y ? g[0] : g.back();
    gui.click(m.ui, ImVec2((first.lo.x + first.hi.x) / 2, (first.lo.y + first.hi.y) / 2));
    // The button is held for two frames in click(), yet the value may step only once.
    ASSERT_EQ(m.host.sets.size(), 1u);
    EXPECT_EQ(m.host.sets[0].first, "audio.volume");
    EXPECT_EQ(m.host.sets[0].second, c.volume);
    EXPECT_EQ(m.ui->row, 0u);
    EXPECT_STREQ(m.ui->message, "Saved");
  }
}

TEST(MenuImguiTest, ClickingARowAcceptsItAndARangeRowOnlySelects) {
  Menu m;
  Gui gui(1280, 720);
  ASSERT_TRUE(ferrox_runtime_ui_open_section(m.ui, "Video"));
  gui.frames(m.ui, 2);
  const ImGuiWindow* items = child("##items");
  ASSERT_NE(items, nullptr);
  const std::vector<Glyph> f = glyphs(items, 'F');  // "Fullscreen", row 0
  const std::vector<Glyph> w = glyphs(items, 'W');  // "Window scale", row 1
  ASSERT_EQ(f.size(), 1u);
  ASSERT_EQ(w.size(), 1u);
  // The offset goes from the first letter further along the label, so the click lands on the row
  // and not on a control at its right end.
  gui.click(m.ui, ImVec2(f[0].lo.x + 40, f[0].lo.y + 4));
  ASSERT_EQ(m.host.sets.size(), 1u);
  // The host has no value for this key and answers 0, so accepting the toggle sets 1.
  EXPECT_EQ(m.host.sets[0], (std::pair<std::string, int32_t>("display.fullscreen", 1)));
  gui.click(m.ui, ImVec2(w[0].lo.x + 40, w[0].lo.y + 4));
  // Still the one change from before: a range row takes the selection, and only its buttons alter
  // the value.
  EXPECT_EQ(m.host.sets.size(), 1u);
  EXPECT_EQ(m.ui->row, 1u);
  EXPECT_EQ(m.ui->in_section, 1u);
}

TEST(MenuImguiTest, TheEditorCommitsOnEnterAndLeavesOnEscape) {
  struct Case {
    FuiImguiKey key;
    std::vector<std::string> committed;
  };
  // Escape has to reach the host with no text at all, hence the empty list.
  const Case cases[] = {{FUI_IMGUI_KEY_ENTER, {"Zed"}}, {FUI_IMGUI_KEY_ESCAPE, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key == FUI_IMGUI_KEY_ENTER ? "enter" : "escape");
    Menu m;
    Gui gui(1280, 720);
    ASSERT_TRUE(ferrox_runtime_ui_open_section(m.ui, "Input"));
    gui.frames(m.ui, 2);
    const std::vector<Glyph> p = glyphs(child("##items"), 'P');  // "Player name", and "OPEN" further right
    ASSERT_EQ(p.size(), 2u);
    // The further left of the two is the label, whatever order they were drawn in.
    const Glyph& label = p[0].lo.x < p[1].lo.x ? p[0] : p[1];
    gui.click(m.ui, ImVec2(label.lo.x + 30, label.lo.y + 4));
    ASSERT_EQ(m.ui->text_entry, 1u);
    EXPECT_STREQ(m.ui->edit_text, "Ann");
    // This position is Dear ImGui's way of saying there is no mouse, so hovering plays no part
    // while typing.
    fui_imgui_mouse_pos(ImGui::GetIO(), -FLT_MAX, -FLT_MAX);
    gui.frames(m.ui, 3);
    ASSERT_NE(ImGui::GetActiveID(), 0u);  // the editor took the keyboard
    // The commit is expected to be "Zed" and not "AnnZed", so the typed characters must replace
    // the text the editor opened with.
    ImGui::GetIO().AddInputCharactersUTF8("Zed");
    gui.frames(m.ui, 2);
    gui.key(m.ui, c.key);
    EXPECT_EQ(m.ui->text_entry, 0u);
    EXPECT_EQ(m.host.texts, c.committed);
    EXPECT_EQ(m.host.text, c.committed.empty() ? "Ann" : "Zed");
  }
}

// ---- Message, toast, no context ------------------------------------------------------------

TEST(MenuImguiTest, AMessageOf180FramesLastsThreeSecondsAtAnyFrameRate) {
  // The count is in sixtieths of a second, not in frames drawn. 180 therefore takes 90 frames at
  // 30 per second and 432 at 144, where each frame is worth less than one count and the fraction
  // has to be carried over.
  for (const int fps : {30, 144, 60}) {
    SCOPED_TRACE(fps);
    Menu m;
    Gui gui(1280, 720);
    ferrox_runtime_ui_open(m.ui);
    ferrox_runtime_ui_set_status(m.ui, "Hello");
    ASSERT_EQ(m.ui->message_frames, 180u);
    int shown = 0;
    // The cap ends the loop with a failed check if the message never runs out.
    while (m.ui->message_frames > 0 && shown < 10000) {
      gui.frame(m.ui, 1.0f / float(fps));
      ++shown;
    }
    EXPECT_EQ(shown, 3 * fps);
  }
}

TEST(MenuImguiTest, AClosedMenuDrawsOnlyItsToast) {
  for (const bool toast : {true, false}) {
    SCOPED_TRACE(toast ? "toast" : "no toast");
    Menu m;
    Gui gui(1280, 720);
    if (toast) ferrox_runtime_ui_set_toast(m.ui, "Achievement", "First steps");
    gui.frames(m.ui, 2);
    EXPECT_EQ(menu_window(), nullptr);
    EXPECT_EQ(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 0);  // no backdrop
    const ImGuiWindow* t = ImGui::FindWindowByName("##ferrox-runtime-ui-toast");
    EXPECT_EQ(t && t->Active, toast);
    if (toast) {
      EXPECT_NEAR(t->Pos.y, 24.0f, 0.5f);  // space_lg unscaled
      // Centred across the display: 1280 / 2 = 640.
      EXPECT_NEAR(t->Pos.x + t->Size.x / 2, 640.0f, 1.0f);
    }
  }
}

TEST(MenuImguiTest, AnOpenMenuDimsTheDisplayAndResumeCloses) {
  Menu m;
  Gui gui(1280, 720);
  ferrox_runtime_ui_set_backdrop(m.ui, 0.5f, 1.0f);
  ferrox_runtime_ui_open(m.ui);
  gui.frames(m.ui, 2);
  // The background list is drawn behind all windows, and here it holds the backdrop, so its first
  // vertex carries the dimming colour.
  const ImVector<ImDrawVert>& v = ImGui::GetBackgroundDrawList()->VtxBuffer;
  ASSERT_GE(v.Size, 4);
  EXPECT_EQ(v[0].col, IM_COL32(0, 0, 0, 128));  // round(255 x 0.5)
  // Looks in the menu window's own draw list, so an R drawn inside a child such as the item pane
  // is not counted.
  const std::vector<Glyph> r = glyphs(menu_window(), 'R');  // "Resume"
  ASSERT_FALSE(r.empty());
  gui.click(m.ui, ImVec2(r.back().lo.x + 2, r.back().lo.y + 4));
  EXPECT_FALSE(ferrox_runtime_ui_is_open(m.ui));
}

TEST(MenuImguiTest, TheFooterNamesEachLabelOnce) {
  struct Case {
    const char* select;
    const char* back;
    int touch;
    const char* footer;
  };
  // A label that is null, empty or the same as the word it stands before is left out, so "Select
  // Select" never appears. Touch replaces the whole line and ignores the labels.
  const Case cases[] = {
      {nullptr, nullptr, 0, "Select    Back    D-pad / Arrows  Navigate"},
      {"Select", "Back", 0, "Select    Back    D-pad / Arrows  Navigate"},
      {"", "", 0, "Select    Back    D-pad / Arrows  Navigate"},
      {"A", "B", 0, "A  Select    B  Back    D-pad / Arrows  Navigate"},
      {"Enter", "Esc", 0, "Enter  Select    Esc  Back    D-pad / Arrows  Navigate"},
      {"A", "B", 1, "Tap a section or setting"},
  };
  for (const Case& c : cases) {
    Menu m;
    // Set after creation, which works because the footer text reads the descriptor at the time of
    // the call. No Dear ImGui context is involved.
    m.ui->desc.select_label = c.select;
    m.ui->desc.back_label = c.back;
    char footer[224];
    ferrox_runtime_ui_footer_text(m.ui, c.touch, footer, sizeof footer);
    EXPECT_STREQ(footer, c.footer);
  }
}

TEST(MenuImguiTest, NothingHappensWithoutAContext) {
  Menu m;
  ferrox_runtime_ui_open(m.ui);
  ImGui::SetCurrentContext(nullptr);
  // Without a current context any Dear ImGui call would fail, so the renderer has to return before
  // its first one; the same goes for a null menu.
  ferrox_runtime_ui_render_imgui(m.ui);
  ferrox_runtime_ui_render_imgui(nullptr);
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
  EXPECT_TRUE(ferrox_runtime_ui_is_open(m.ui));
}

// ---- The compatibility header on the installed release ---------------------------------------

TEST(ImguiCompatTest, HelpersBehaveOnTheInstalledRelease) {
  EXPECT_STREQ(fui_imgui_version(), ImGui::GetVersion());
  Gui gui(800, 600);
  ImGuiIO& io = ImGui::GetIO();
  bool clicked = false, tip = false, escape = false;
  ImVec2 link_at;
  // One frame of a small window using the helpers. The flags are gathered with "or", so an event
  // seen in any frame stays noted, and link_at is taken just before the link is drawn so that the
  // pointer can be aimed at it.
  const auto frame = [&] {
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    fui_imgui_keep_nav_cursor_visible();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("compat", nullptr, ImGuiWindowFlags_NoSavedSettings);
    fui_imgui_separator_text("Links");
    link_at = ImGui::GetCursorScreenPos();
    clicked |= fui_imgui_text_link("Open the folder", ImVec4(1, 0.75f, 0.4f, 1));
    if (fui_imgui_begin_item_tip()) {
      tip = true;
      ImGui::TextUnformatted("Opens it");
      // Needed only when the tip was begun, so it stands inside the condition.
      ImGui::EndTooltip();
    }
    fui_imgui_begin_child("##bordered", ImVec2(100, 40), true);
    // EndChild must follow whatever the begin call answered, unlike the tooltip above.
    ImGui::EndChild();
    escape |= fui_imgui_key_pressed(FUI_IMGUI_KEY_ESCAPE);
    ImGui::End();
    ImGui::Render();
  };
  // The first frame only finds out where the link is; the next two let hovering settle on it.
  frame();
  fui_imgui_mouse_pos(io, link_at.x + 5, link_at.y + 5);
  frame();
  frame();
  EXPECT_TRUE(tip);
  fui_imgui_mouse_button(io, 0, true);
  frame();
  fui_imgui_mouse_button(io, 0, false);
  frame();
  EXPECT_TRUE(clicked);
  // Checked before the key goes down, so that the later true can only come from the press.
  EXPECT_FALSE(escape);
  fui_imgui_key_event(io, FUI_IMGUI_KEY_ESCAPE, true);
  frame();
  EXPECT_TRUE(escape);
  EXPECT_NE(ImGui::GetStyleColorVec4(fui_imgui_nav_cursor_colour()).w, 0.0f);
}

}  // namespace
