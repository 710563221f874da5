// The save panel: the memory-card cells' layout, the card picture's height,
// the block count and card name, the battery save row with its file name,
// Import and Clear, the password editor, and the memory-card manager's
// button against the tests' card service. Drawn through SDL's software
// renderer and driven by Dear ImGui's mouse input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imgui_internal.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/card_manager_ui.h"
#include "launcher/screens/fui_dashboard.h"
#include "launcher/screens/fui_panel_save.h"
#include "launcher/screens/launcher_backend_state.h"
#include "tests/launcher/fake_cards.h"
#include "tests/launcher/screens_test_support.h"
#include "tests/launcher/ui_pick_support.h"

namespace cm = card_manager_ui;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Rgb {
  int r, g, b;
};

// Draws the panel one whole Dear ImGui frame at a time and works it with a simulated mouse. Part
// of the panel's state lives in globals (the password editor, the fill request, the picker, the
// card manager), so it is reset on both sides of a test. A test needs model() before a frame that
// draws the panel, and sets width_ and height_ before drawing.
class SavePanel : public RendererContext {
 protected:
  void SetUp() override {
    RendererContext::SetUp();
    open_renderer(kW, kH);
    screens_apply(&theme_, 1.0f);
    ui_pick_shutdown();
    s_pw_editing = false;
    s_pw_buf[0] = 0;
    g_save_fill_h = false;
  }
  void TearDown() override {
    ui_pick_shutdown();
    // The manager is shut down while the fixture's members still exist; SavePanelManager's service
    // table lives in one of them.
    cm::shutdown();
    s_pw_editing = false;
    g_save_fill_h = false;
    RendererContext::TearDown();
  }
  // Makes a fresh model each time, so settings and passwords from an earlier case in a loop do not
  // carry over. system_name in extra is replaced by system.
  void model(const char* system, const FerroxLauncherCIntegration& extra = {}) {
    FerroxLauncherCIntegration host = extra;
    host.system_name = system;
    model_ = std::make_unique<LauncherModel>();
    launcher_model_init(model_.get(), nullptr, &host, nullptr);
  }
  // The panel in a child of width x height without padding, in the window "screen".
  void body(float width, float height, const std::function<void()>& draw) {
    // "screen" fills the display from 0, 0 and keeps its padding, while "host" inside it has none.
    // The panel's own origin is therefore the window padding, which left() and right() add.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    fui_imgui_begin_child("host", ImVec2(width, height), false);
    draw();
    ImGui::EndChild();
    ImGui::End();
  }
  // Input goes in before NewFrame(), which is where Dear ImGui takes it up; given later it would
  // count for the next frame.
  void step(const std::function<void()>& draw, const std::function<void(ImGuiIO&)>& input = nullptr) {
    if (input) input(ImGui::GetIO());
    ImGui::NewFrame();
    body(width_, height_, draw);
    ImGui::Render();
  }
  void panel() { step([&] { panel_save_draw(model_.get(), &theme_); }); }
  void row() { step([&] { draw_save_row(model_.get(), &theme_); }); }
  // The active child window whose name holds "/<id>_", or null.
  static ImGuiWindow* child(const char* id) {
    // Dear ImGui names a child window "parent/name_ID", as in "screen/host_1A2B3C4D". The slash
    // and underscore keep "mcc1" from matching "mcc10". Active drops windows left over from
    // earlier frames.
    const std::string part = std::string("/") + id + "_";
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->Active && std::string(w->Name).find(part) != std::string::npos) return w;
    return nullptr;
  }
  // The y where the mouse at x hovers the item label of the window, -1 when it is nowhere.
  float find(const std::function<void()>& draw, const char* label, float x, const char* window = "host",
             int slot = -1) {
    // One frame first, so that the child window exists and its ID stack can be asked.
    step(draw);
    ImGuiWindow* w = child(window);
    if (!w) return -1.0f;
    // An item drawn under a pushed slot number has an ID hashed from the window, the slot and then
    // the label. Both cards have a "Browse", and the slot tells them apart.
    const ImGuiID id = slot < 0 ? w->GetID(label) : ImHashStr(label, 0, w->GetID(slot));
    for (float y = 0.0f; y < float(kH); y += 2.0f) {
      step(draw, [&](ImGuiIO& io) { fui_imgui_mouse_pos(io, x, y); });
      // The mouse stays where the item was found; disabled() and click() use that hover. Steps of
      // 2 pixels mean up to 350 frames for an item that is not there.
      if (GImGui->HoveredId == id) return y;
    }
    return -1.0f;
  }
  // Hovers the item, then reports whether it is disabled; false when it is not found.
  bool disabled(const std::function<void()>& draw, const char* label, float x, const char* window = "host") {
    EXPECT_GE(find(draw, label, x, window), 0.0f) << label;
    return GImGui->HoveredIdDisabled;
  }
  // Press, release and moving away each take a frame, because a button fires on a release over it
  // after a press in an earlier frame. The result says that the item was found, not that it acted:
  // a click on a disabled button also returns true.
  bool click(const std::function<void()>& draw, const char* label, float x, const char* window = "host",
             int slot = -1) {
    if (find(draw, label, x, window, slot) < 0.0f) return false;
    step(draw, [&](ImGuiIO& io) { fui_imgui_mouse_button(io, 0, true); });
    step(draw, [&](ImGuiIO& io) { fui_imgui_mouse_button(io, 0, false); });
    step(draw, [&](ImGuiIO& io) { fui_imgui_mouse_pos(io, -100.0f, -100.0f); });
    return true;
  }
  // inset pixels left of the panel's right edge, on the screen.
  float right(float inset) const { return ImGui::GetStyle().WindowPadding.x + width_ - inset; }
  // A point on the screen inside the panel.
  static float left(float x) { return ImGui::GetStyle().WindowPadding.x + x; }

  static constexpr int kW = 1000;
  static constexpr int kH = 700;
  float width_ = 700.0f;
  float height_ = 640.0f;
  std::unique_ptr<LauncherModel> model_;
  TempFolder dir_;
  // With no program to be found on PATH, the file buttons fall back to the built-in picker, which
  // tests can inspect in g_picker and answer with builtin_picker_finish().
  ScopedEnv no_dialogs_{"PATH", "/nonexistent"};
};

// ---- Layout

TEST(SaveCellLayout, CellWidthAndColumnsByRoom) {
  // Three cells of 300 need two gaps of 8: 3 * 300 + 2 * 8 = 916, so 916 holds three columns and
  // 915 two. Below 300 the cell shrinks to the room it has.
  const struct {
    int32_t cells;
    float avail, gap;
    float width;
    int32_t columns;
  } cases[] = {
      {3, 700, 8, 300, 2},   // two fit, the third on a new row
      {1, 250, 8, 250, 1},   // one narrower cell
      {2, 250, 8, 250, 1},   // one fits: the narrow cells stack
      {3, 916, 8, 300, 3},   // exactly three with their gaps
      {3, 915, 8, 300, 2},   // a pixel short of three
      {2, 1200, 8, 300, 2},  // never more columns than cells
      {1, 900, 8, 300, 1},
  };
  for (const auto& c : cases) {
    const SaveCellLayout l = save_cell_layout(c.cells, c.avail, c.gap);
    EXPECT_FLOAT_EQ(l.cell_width, c.width) << c.cells << " in " << c.avail;
    EXPECT_EQ(l.columns, c.columns) << c.cells << " in " << c.avail;
  }
}

TEST(SaveCellLayout, PictureHeightNormalAndFilled) {
  // The height by width is half the width times 41 / 37, held between 92 and 200: 300 gives 150 *
  // 41 / 37 = 166.2, while 100 gives 55.4 and is raised to 92. Whichever of width and height
  // allows less decides.
  const struct {
    bool fill;
    float w, h, want;
  } cases[] = {
      {false, 20, 20, 108},
      {false, 2000, 2000, 108},
      {true, 2000, 2000, 200},                          // the upper limit
      {true, 100, 2000, 92},                            // the lower limit by width
      {true, 2000, 150, 92},                            // and by height
      {true, 300, 2000, 300 * 0.5f * 41.0f / 37.0f},    // by width between the limits
      {true, 2000, 260, 150},                           // by height between the limits
  };
  for (const auto& c : cases)
    EXPECT_NEAR(memcard_picture_height(c.fill, c.w, c.h), c.want, 0.01f) << c.fill << " " << c.w << " x " << c.h;
}

TEST_F(SavePanel, CellsLaidOutInRowsByWidth) {
  // widths also fixes how many cells there are. The rows show that a host slot count of 0 gives
  // two cards, 1 gives one, and quick adds one more cell.
  const struct {
    float width;
    int32_t host_slots;
    bool quick;
    std::vector<float> widths;
    std::vector<int> rows;  // the row of each cell
  } cases[] = {
      {700, 0, true, {300, 300, 300}, {0, 0, 1}},
      {250, 1, false, {250}, {0}},
      {1000, 0, true, {300, 300, 300}, {0, 0, 0}},
      {200, 0, false, {200, 200}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    FerroxLauncherCIntegration host{};
    host.memcard_slots = c.host_slots;
    host.quick_mods_offered = c.quick;
    model("PLAYSTATION", host);
    width_ = c.width;
    for (int i = 0; i < 3; ++i) panel();
    float row_y = -1.0f;
    int row = -1;
    // Runs to 4 so that a cell beyond the expected ones is noticed. A cell lower than the last
    // recorded top starts a new row: tops of 0, 0 and 300 count as rows 0, 0 and 1.
    for (size_t i = 0; i < 4; ++i) {
      const std::string name = "mcc" + std::to_string(i);
      ImGuiWindow* cell = child(name.c_str());
      if (i >= c.widths.size()) {
        EXPECT_EQ(cell, nullptr) << name;
        continue;
      }
      ASSERT_NE(cell, nullptr) << name;
      EXPECT_FLOAT_EQ(cell->Size.x, c.widths[i]) << name;
      if (cell->Pos.y > row_y) {
        ++row;
        row_y = cell->Pos.y;
      }
      EXPECT_EQ(row, c.rows[i]) << name;
      const std::string inner = "mcp" + std::to_string(i);
      EXPECT_NE(child(inner.c_str()), nullptr) << inner;
    }
    // A new row begins one gap below the row above it.
    if (c.rows.back() == 1) {
      // Dear ImGui adds its item spacing after the row and again after the gap, hence space_sm
      // plus two spacings.
      const ImGuiWindow* first = child("mcc0");
      const ImGuiWindow* next = child(("mcc" + std::to_string(c.rows.size() - 1)).c_str());
      EXPECT_NEAR(next->Pos.y - (first->Pos.y + first->Size.y), theme_.space_sm + 2.0f * ImGui::GetStyle().ItemSpacing.y,
                  0.5f);
    }
  }
}

TEST_F(SavePanel, FillLayoutTakesTheHeightAndIsClearedAfterwards) {
  FerroxLauncherCIntegration host{};
  host.quick_mods_offered = 1;
  model("PLAYSTATION", host);
  width_ = 1000.0f;
  // panel_save_draw() clears the request, so it is set again before each frame; three frames let
  // the sizes settle.
  for (int i = 0; i < 3; ++i) {
    g_save_fill_h = true;
    panel();
    EXPECT_FALSE(g_save_fill_h);
  }
  ASSERT_NE(child("mcc0"), nullptr);
  EXPECT_FLOAT_EQ(child("mcc0")->Size.y, height_);
  EXPECT_FLOAT_EQ(child("mcc1")->Size.y, height_);
  EXPECT_FLOAT_EQ(child("mcc2")->Size.y, 250.0f) << "the Quick Mods cell keeps its height";

  // Without the request, or with 180 pixels or less left: as tall as the content.
  for (int i = 0; i < 3; ++i) panel();
  // Height from the content alone, measured after the frames without the request; the 180-pixel
  // case must come back to it.
  const float content = child("mcc0")->Size.y;
  EXPECT_LT(content, height_ - 100.0f);
  height_ = 180.0f;
  for (int i = 0; i < 3; ++i) {
    g_save_fill_h = true;
    panel();
  }
  EXPECT_FLOAT_EQ(child("mcc0")->Size.y, content);
  EXPECT_FLOAT_EQ(child("mcc2")->Size.y, 250.0f);
}

// ---- Card facts

TEST_F(SavePanel, BlockCountUsesTheLowFifteenBits) {
  model("PLAYSTATION");
  // One bit per block, and bit 15 is not counted: 0x8001 gives 1, and 0x4210 has bits 4, 9 and 14
  // set, which gives 3.
  const struct {
    uint16_t map;
    int32_t want;
  } cases[] = {{0xFFFF, 15}, {0x8000, 0}, {0x8001, 1}, {0x7FFF, 15}, {0x0000, 0}, {0x4210, 3}};
  for (const auto& c : cases) {
    model_->memcard_valid[1] = 1;
    model_->memcard_blocks[1] = c.map;
    EXPECT_EQ(memcard_used_count(model_.get(), 1), c.want) << std::hex << c.map;
  }
}

TEST_F(SavePanel, CardNameFromThePathOrTheSlot) {
  model("PLAYSTATION");
  const std::string long_name = std::string(37, 'x') + "\xC3\xA9" + ".mcd";  // the accent ends at byte 39
  // A path that ends in a slash or backslash has no file name, so the slot's name is shown. Names
  // are held to 39 bytes: 38 letters and a two-byte accent make 40, so the whole accent goes and
  // 38 bytes stay.
  const struct {
    int32_t slot;
    std::string path, want;
  } cases[] = {
      {0, "", "Memory Card 1"},
      {1, "", "Memory Card 2"},
      {0, "/cards/", "Memory Card 1"},
      {1, "C:\\cards\\", "Memory Card 2"},
      {0, "/cards/one.mcd", "one.mcd"},
      {1, "C:\\cards\\two.mcr", "two.mcr"},
      {0, "/c/" + std::string(60, 'a'), std::string(39, 'a')},
      {0, "/c/" + long_name, std::string(37, 'x') + "\xC3\xA9"},
      {0, "/c/" + std::string(38, 'x') + "\xC3\xA9", std::string(38, 'x')},  // no half character
  };
  for (const auto& c : cases) {
    std::snprintf(model_->settings.memcard_path[c.slot], sizeof model_->settings.memcard_path[c.slot], "%s",
                  c.path.c_str());
    EXPECT_EQ(memcard_name(model_.get(), c.slot), c.want) << c.path;
  }
}

TEST_F(SavePanel, CardNameColourFollowsTheSwitch) {
  model("PLAYSTATION");
  width_ = 300.0f;
  auto draw = [&] {
    fui_imgui_begin_child("cell", ImVec2(300.0f, 300.0f), false);
    draw_memcard_slot(model_.get(), &theme_, 0);
    ImGui::EndChild();
  };
  // Pixels of the name's line in one colour; the line starts beside the
  // picture, one frame height + 10 below the cell's top.
  auto count = [&](const LauncherThemeColor& c) {
    // The picture is 108 high and 37 / 41 as wide, 97.4 pixels, rounded up to 98; the name starts
    // 14 further right.
    const int x0 = int(std::ceil(37.0f / 41.0f * 108.0f)) + 14 + int(ImGui::GetStyle().WindowPadding.x);
    const int y0 = int(ImGui::GetFrameHeight()) + 10 + int(ImGui::GetStyle().WindowPadding.y);
    const Rgb want{int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
    int n = 0;
    for (int y = y0; y < y0 + int(ImGui::GetTextLineHeight()); ++y)
      for (int x = x0; x < x0 + 140; ++x) {
        const uint8_t* p = at(x, y);
        // A tolerance of 12 per channel absorbs rounding in the renderer; letter edges blended
        // with the background need not match, as the checks ask for just over 20 pixels.
        if (std::abs(p[0] - want.r) <= 12 && std::abs(p[1] - want.g) <= 12 && std::abs(p[2] - want.b) <= 12) ++n;
      }
    return n;
  };
  // Swapped pairs: each state must show its own colour and next to nothing of the other, so a name
  // drawn in both or in a third colour fails.
  const struct {
    int32_t inserted;
    const LauncherThemeColor* shown;
    const LauncherThemeColor* other;
  } cases[] = {{0, &theme_.text_muted, &theme_.accent}, {1, &theme_.accent, &theme_.text_muted}};
  for (const auto& c : cases) {
    model_->settings.memcard_inserted[0] = c.inserted;
    render([&] { body(width_, height_, draw); }, 0, 0, 0, VASK_SAVE_PANEL_SHOT_DIR,
           c.inserted ? "card_enabled" : "card_disabled");
    EXPECT_GT(count(*c.shown), 20) << "inserted " << c.inserted;
    EXPECT_LT(count(*c.other), 4) << "inserted " << c.inserted;
  }
  EXPECT_EQ(memcard_name(model_.get(), 0), "Memory Card 1");
}

TEST_F(SavePanel, CardPictureAtItsHeightWithItsOwnAspect) {
  model("PLAYSTATION");
  // 1 : 2, red: drawn 54 x 108 from the cell's corner.
  std::vector<uint32_t> px(10 * 20, 0xFF1E1EDCu);
  const std::string png = dir_.at("card.png");
  ASSERT_TRUE(stbi_write_png(png.c_str(), 10, 20, 4, px.data(), 10 * 4));
  launcher_texture_set_sdl_renderer(renderer_);
  ASSERT_TRUE(launcher_texture_load(&g_memcard, png.c_str()));
  auto draw = [&] {
    fui_imgui_begin_child("cell", ImVec2(300.0f, 300.0f), false);
    draw_memcard_slot(model_.get(), &theme_, 0);
    ImGui::EndChild();
  };
  render([&] { body(width_, height_, draw); }, 0, 0, 0, VASK_SAVE_PANEL_SHOT_DIR, "card_picture");
  // The frame has been captured, so the texture can go now, before the renderer it belongs to is
  // taken away.
  launcher_texture_free(&g_memcard);
  launcher_texture_set_sdl_renderer(nullptr);
  const int o = int(ImGui::GetStyle().WindowPadding.x);
  // The pixel value 0xFF1E1EDC is R 220, G 30, B 30 in memory order on a little-endian machine.
  auto red = [&](int x, int y) {
    const uint8_t* p = at(x, y);
    return std::abs(p[0] - 220) <= 20 && std::abs(p[1] - 30) <= 20 && std::abs(p[2] - 30) <= 20;
  };
  EXPECT_TRUE(red(o + 2, o + 2));
  EXPECT_TRUE(red(o + 51, o + 105));
  // The usual picture is 97.4 wide, so x = 58 lies inside that box but right of this 54-pixel
  // picture.
  EXPECT_FALSE(red(o + 58, o + 50)) << "its own aspect, not the box's";
  EXPECT_FALSE(red(o + 20, o + 111)) << "108 high";
}

TEST_F(SavePanel, CardSwitchAndPickersReachTheModel) {
  model("PLAYSTATION");
  const std::string card = dir_.at("new.mcd");
  auto draw = [&] { panel_save_draw(model_.get(), &theme_); };
  // The cells' buttons: Browse and New side by side inside each cell's padding.
  const float x_left = left(76.0f);
  const float x_right = left(216.0f);
  // The second cell starts 308 pixels in: one cell of 300 and a gap of 8.
  const float x_second = left(308.0f + 76.0f);
  ASSERT_TRUE(click(draw, "Browse", x_left, "mcp0", 0));
  ASSERT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Select memory card image");
  EXPECT_EQ(g_picker.patterns, (std::vector<std::string>{"*.mcd", "*.mcr", "*.mc"}));
  EXPECT_EQ(g_picker.description, "PS1 memory card (.mcd .mcr .mc)");
  EXPECT_EQ(g_picker.mode, 0);
  const std::string chosen = dir_.file("chosen.mcr");
  builtin_picker_finish(chosen.c_str());
  EXPECT_STREQ(model_->settings.memcard_path[0], chosen.c_str());

  ASSERT_TRUE(click(draw, "New", x_right, "mcp0", 0));
  ASSERT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Create new memory card");
  EXPECT_EQ(g_picker.mode, 1);
  EXPECT_EQ(g_picker.description, "PS1 memory card (.mcd)");
  // The named file does not exist yet; New has to create it, as the size and the empty block count
  // below show.
  builtin_picker_finish(card.c_str());
  EXPECT_STREQ(model_->settings.memcard_path[0], card.c_str());
  EXPECT_EQ(std::filesystem::file_size(card), 128u * 1024u) << "a formatted card image";
  EXPECT_EQ(memcard_used_count(model_.get(), 0), 0);

  // A cancelled picker changes nothing.
  ASSERT_TRUE(click(draw, "Browse", x_second, "mcp1", 1));
  builtin_picker_finish(nullptr);
  EXPECT_STREQ(model_->settings.memcard_path[1], "");

  const int32_t before = model_->settings.memcard_inserted[1];
  // The switch sits 14 pixels right of the 97.4-pixel picture.
  ASSERT_TRUE(click(draw, "Enabled", left(308.0f + 24.0f + 97.4f + 14.0f + 10.0f), "mcp1", 1));
  EXPECT_NE(model_->settings.memcard_inserted[1], before);
}

// ---- The save row

TEST_F(SavePanel, SaveFileNameCutAtWholeCharacters) {
  model("SEGA GENESIS");
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";  // 300 bytes
  const std::string ellipsis = "\xE2\x80\xA6";
  // Text can be measured only once a frame has set the current font, so an empty one comes first.
  step([] {});
  const float e = ImGui::CalcTextSize(ellipsis.c_str()).x;
  // The name is held to 127 bytes. With two-byte accents 127 would split the 64th character, so
  // 126 bytes or 63 characters stay. When not even the ellipsis fits, the ellipsis alone is
  // returned.
  const struct {
    std::string path;
    float width;
    std::string want;  // empty: check the cut form only
  } cases[] = {
      {"/saves/game.srm", 1000, "game.srm"},
      {"C:\\saves\\game.sav", 1000, "game.sav"},
      {"/s/" + std::string(300, 'a'), 100000, std::string(127, 'a')},
      {"/s/" + accented, 100000, accented.substr(0, 126)},
      {"/s/" + accented, 120, ""},
      {"/s/" + std::string(300, 'b'), 200, ""},
      {"/s/" + accented, e - 1.0f, ellipsis},
  };
  for (const auto& c : cases) {
    std::string got;
    step([&] { got = save_file_label(c.path.c_str(), c.width); });
    if (!c.want.empty()) {
      EXPECT_EQ(got, c.want) << c.path;
      continue;
    }
    ASSERT_GT(got.size(), ellipsis.size());
    EXPECT_EQ(got.substr(got.size() - ellipsis.size()), ellipsis);
    const std::string kept = got.substr(0, got.size() - ellipsis.size());
    const std::string name = c.path.substr(3);
    EXPECT_EQ(name.rfind(kept, 0), 0u) << "a prefix of the name";
    // Bytes of the form 10xxxxxx continue a UTF-8 character; the first byte dropped must not be
    // one.
    EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80) << "cut before a whole character";
    step([&] {
      EXPECT_LE(ImGui::CalcTextSize(got.c_str()).x, c.width);
      // Two bytes more are one accented letter or two plain ones; with them the text must be too
      // wide.
      EXPECT_GT(ImGui::CalcTextSize((name.substr(0, kept.size() + 2) + ellipsis).c_str()).x, c.width)
          << "the longest that fits";
    });
  }
}

TEST_F(SavePanel, ImportNeedsASavePathAndClearASaveFile) {
  FerroxLauncherCIntegration host{};
  const std::string save = dir_.at("game.srm");
  host.save_path = save.c_str();
  model("SEGA GENESIS", host);
  auto draw = [&] { draw_save_row(model_.get(), &theme_); };
  // Import and Clear stand at the right edge, each 84 wide with space_sm between them: 168 +
  // space_sm reaches Import's left side, and 20 more lands inside it.
  const float import_x = right(168.0f + theme_.space_sm) + 20.0f;
  const float clear_x = right(40.0f);

  // A path and no file yet: Import only.
  EXPECT_FALSE(disabled(draw, "Import", import_x));
  EXPECT_TRUE(disabled(draw, "Clear", clear_x));
  ASSERT_TRUE(click(draw, "Clear", clear_x));
  EXPECT_FALSE(std::filesystem::exists(save + ".bak"));

  ASSERT_TRUE(click(draw, "Import", import_x));
  ASSERT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Import SRAM save");
  EXPECT_EQ(g_picker.patterns, (std::vector<std::string>{"*.srm", "*.sav"}));
  EXPECT_EQ(g_picker.description, "Battery save (.srm .sav)");
  builtin_picker_finish(dir_.file("other.sav", "SRAM").c_str());
  EXPECT_EQ(slurp(save), "SRAM");

  // An import killed mid-copy left its temporary: the next one is refused,
  // and the row says why, naming the file to remove.
  auto shown_text = [&](const char* shot) {
    // Dear ImGui's log collects the text as the row is drawn. It is copied before LogFinish(),
    // which empties the buffer.
    std::string text;
    render(
        [&] {
          body(width_, height_, [&] {
            ImGui::LogToBuffer();
            draw();
            text = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
          });
        },
        0, 0, 0, VASK_SAVE_PANEL_SHOT_DIR, shot);
    return text;
  };
  dir_.file("game.srm.import.tmp", "HALF");
  ASSERT_TRUE(click(draw, "Import", import_x));
  builtin_picker_finish(dir_.file("newer.sav", "NEWER").c_str());
  EXPECT_EQ(slurp(save), "SRAM") << "refused";
  const std::string refused = shown_text("save_import_refused");
  EXPECT_NE(refused.find("Import refused: \"" + save + ".import.tmp\" is left over from an import that did not finish."),
            std::string::npos)
      << refused;
  // The same import works once the leftover is gone, so the refusal came from that file alone.
  std::filesystem::remove(save + ".import.tmp");
  ASSERT_TRUE(click(draw, "Import", import_x));
  builtin_picker_finish(dir_.at("newer.sav").c_str());
  EXPECT_EQ(slurp(save), "NEWER");
  EXPECT_EQ(shown_text("save_import_done").find("Import refused"), std::string::npos) << "a later import that worked clears it";

  // Now a file: Clear keeps a copy and removes it.
  EXPECT_FALSE(disabled(draw, "Clear", clear_x));
  ASSERT_TRUE(click(draw, "Clear", clear_x));
  EXPECT_FALSE(std::filesystem::exists(save));
  EXPECT_EQ(slurp(save + ".bak"), "NEWER");

  // A host that offers saves without a path for this game: nothing to import into.
  FerroxLauncherCIntegration callback_host{};
  callback_host.native_save_path = [](void*, const char*) -> const char* { return nullptr; };
  model("SEGA GENESIS", callback_host);
  ASSERT_TRUE(model_->has_save);
  EXPECT_TRUE(disabled(draw, "Import", import_x));
  ASSERT_TRUE(click(draw, "Import", import_x));
  EXPECT_FALSE(g_picker.open);
}

TEST_F(SavePanel, PasswordEditRoundTrip) {
  FerroxLauncherCIntegration host{};
  // The line end in the file is not part of the password; Save writes it back, as the last check
  // shows.
  const std::string file = dir_.file("password.txt", "OLD WORD\n");
  host.password_file = file.c_str();
  model("SEGA GENESIS", host);
  ASSERT_STREQ(model_->password, "OLD WORD");
  auto draw = [&] { draw_save_row(model_.get(), &theme_); };
  const float edit_x = right(40.0f);
  // While editing, Cancel stands where Edit was and Save one button of 84 and a gap to its left.
  const float save_x = right(84.0f + theme_.space_sm + 40.0f);
  const float cancel_x = right(40.0f);

  ASSERT_TRUE(click(draw, "Edit", edit_x));
  ASSERT_TRUE(s_pw_editing);
  EXPECT_STREQ(s_pw_buf, "OLD WORD");
  // Writes to the editor's buffer directly in place of typing. Cancel must drop it, and the next
  // Edit must fill the buffer from the model again.
  std::snprintf(s_pw_buf, sizeof s_pw_buf, "%s", "DISCARDED");
  ASSERT_TRUE(click(draw, "Cancel", cancel_x));
  EXPECT_FALSE(s_pw_editing);
  EXPECT_STREQ(model_->password, "OLD WORD");

  ASSERT_TRUE(click(draw, "Edit", edit_x));
  EXPECT_STREQ(s_pw_buf, "OLD WORD") << "filled from the model each time";
  std::snprintf(s_pw_buf, sizeof s_pw_buf, "%s", "NEW WORD");
  ASSERT_TRUE(click(draw, "Save", save_x));
  EXPECT_FALSE(s_pw_editing);
  EXPECT_STREQ(model_->password, "NEW WORD");
  EXPECT_EQ(slurp(file), "NEW WORD\n");
}

TEST_F(SavePanel, RefusedPasswordShowsTheReloadedOne) {
  FerroxLauncherCIntegration host{};
  const std::string save = dir_.at("game.sav");
  host.password_save_file = save.c_str();
  host.password_label = "First label";
  host.password_note = "Level code";
  model("SEGA GENESIS", host);
  auto draw = [&] { draw_save_row(model_.get(), &theme_); };
  const float edit_x = right(40.0f);
  const float save_x = right(84.0f + theme_.space_sm + 40.0f);
  // The order matters: a refused entry must show what an earlier case stored, so the second and
  // third expect "1234-5678-1234" from the first. The last shows that a refusal does not block
  // later entries.
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"1234 5678-1234", "1234-5678-1234"},  // stored as a record
      {"123", "1234-5678-1234"},             // too short: the stored one stays
      {"1234-5678-1239", "1234-5678-1234"},  // a digit outside 1..8
      {"8765-4321-8765", "8765-4321-8765"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(click(draw, "Edit", edit_x)) << c.typed;
    std::snprintf(s_pw_buf, sizeof s_pw_buf, "%s", c.typed);
    ASSERT_TRUE(click(draw, "Save", save_x)) << c.typed;
    EXPECT_FALSE(s_pw_editing);
    EXPECT_STREQ(model_->password, c.shown) << c.typed;
    EXPECT_GE(find(draw, "Edit", edit_x), 0.0f) << "the row shows the text again";
  }
}

TEST_F(SavePanel, SavesPanelHasTheCaptionAndTheRow) {
  FerroxLauncherCIntegration host{};
  // The folder need not exist: a path is enough for the row to offer Import.
  host.save_path = "/nonexistent/game.srm";
  model("SEGA GENESIS", host);
  for (int i = 0; i < 3; ++i) panel();
  const ImGuiWindow* box = child("save");
  ASSERT_NE(box, nullptr);
  EXPECT_GT(box->Size.y, ImGui::GetTextLineHeight() + 30.0f) << "as tall as the caption and the row";
  EXPECT_EQ(child("mcc0"), nullptr);
  EXPECT_GE(find([&] { panel_save_draw(model_.get(), &theme_); }, "Import", right(168.0f), "save"), 0.0f);
}

// ---- The manager's button

class SavePanelManager : public SavePanel {
 protected:
  void SetUp() override {
    SavePanel::SetUp();
    FakeCards::Card card;
    ASSERT_TRUE(FakeCards::write_card(dir_.at("card1.txt"), card));
    ASSERT_TRUE(FakeCards::write_card(dir_.at("card2.txt"), card));
  }
  // Builds the model with the given service table and points both slots at the files from SetUp().
  // A null table stands for a host without the service.
  void psx(const CardServiceApi* table, bool in_game = false) {
    FerroxLauncherCIntegration host{};
    host.card_service = table;
    host.in_game = in_game;
    model("PLAYSTATION", host);
    for (int slot = 0; slot < 2; ++slot)
      std::snprintf(model_->settings.memcard_path[slot], sizeof model_->settings.memcard_path[slot], "%s",
                    dir_.at("card" + std::to_string(slot + 1) + ".txt").c_str());
  }
  // True when the button was found and clicked, also when it is disabled; tests check cm::open for
  // the effect.
  bool press() { return click([&] { panel_save_draw(model_.get(), &theme_); }, "Open Memory Card Manager", left(16.0f)); }
  FakeCards fake_;
};

TEST_F(SavePanelManager, PressOpensTheManagerOverBothCards) {
  psx(fake_.table());
  cm::notice = "old notice";
  ASSERT_TRUE(press());
  EXPECT_TRUE(cm::open);
  EXPECT_NE(cm::service, nullptr);
  EXPECT_EQ(cm::api, fake_.table());
  ASSERT_EQ(fake_.sent.size(), 2u);
  EXPECT_EQ(fake_.sent[0].path, dir_.at("card1.txt"));
  EXPECT_EQ(fake_.sent[1].path, dir_.at("card2.txt"));
  EXPECT_TRUE(cm::cards[0].loaded && cm::cards[1].loaded);
  EXPECT_EQ(cm::notice, "");

  // Pressed again while open: nothing happens.
  cm::notice = "kept";
  // The counts from the first press must not move: no second service and no cards loaded twice.
  ASSERT_TRUE(press());
  EXPECT_EQ(fake_.creates, 1);
  EXPECT_EQ(fake_.sent.size(), 2u);
  EXPECT_EQ(cm::notice, "kept");
  EXPECT_TRUE(cm::open);
}

TEST_F(SavePanelManager, DisabledInsideARunningGame) {
  psx(fake_.table(), true);
  EXPECT_TRUE(disabled([&] { panel_save_draw(model_.get(), &theme_); }, "Open Memory Card Manager", left(16.0f)));
  ASSERT_TRUE(press());
  EXPECT_FALSE(cm::open);
  EXPECT_EQ(fake_.creates, 0);
}

TEST_F(SavePanelManager, FailedServiceLeavesItClosedWithANotice) {
  // Makes the fake's create call fail; service must stay null, so a later frame has nothing half
  // started to use.
  fake_.refuse_create = true;
  psx(fake_.table());
  ASSERT_TRUE(press());
  EXPECT_FALSE(cm::open);
  EXPECT_EQ(cm::service, nullptr);
  EXPECT_EQ(cm::notice, "Cannot create card service");
}

TEST_F(SavePanelManager, OnlyAVersionOneTableShowsTheButton) {
  // A copy of the working table with just the version changed, so the version alone hides the
  // button.
  CardServiceApi other = *fake_.table();
  other.version = 2;
  for (const CardServiceApi* table : std::vector<const CardServiceApi*>{nullptr, &other}) {
    psx(table);
    EXPECT_FALSE(press());
    EXPECT_FALSE(cm::open);
    EXPECT_NE(child("mcc0"), nullptr) << "the cards are drawn all the same";
  }
}

}  // namespace
