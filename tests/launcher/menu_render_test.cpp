// The in-game menu's software renderer on frames in memory, probed by pixel:
// the panel's place and size at several frame sizes, the backdrop's alpha,
// the font, scrolling, the message's frames and the toast's lines. A few
// frames are written as PNG files beside the test for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/menu_font.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

constexpr uint32_t kGrey = 0xFF808080u;

struct Picture {
  int32_t w, h;
  std::vector<uint32_t> px;
  Picture(int32_t width, int32_t height, uint32_t fill = kGrey) : w(width), h(height), px(size_t(w) * h, fill) {}
  uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * w + x]; }
  void draw(FerroxRuntimeUi* ui) { ferrox_runtime_ui_render_argb8888(ui, px.data(), w, h, w * 4); }
  void save(const char* name) const {
    std::vector<uint8_t> rgb;
    for (uint32_t p : px) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    const std::filesystem::path dir = VASK_MENU_FRAMES_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(stbi_write_png((dir / name).c_str(), w, h, 3, rgb.data(), w * 3));
  }
};

uint32_t colour(const LauncherThemeColor& c) {
  return 0xFF000000u | uint32_t(c.r * 255.0f) << 16 | uint32_t(c.g * 255.0f) << 8 | uint32_t(c.b * 255.0f);
}
const LauncherTheme& ember() {
  static LauncherTheme t;
  launcher_theme_by_name(&t, "vask-ember");
  return t;
}

// Black over the grey at alpha a.
uint32_t dimmed(uint32_t a) {
  const uint32_t v = 0x80 * (255 - a) / 255;
  return 0xFF000000u | v << 16 | v << 8 | v;
}

int get_value(void*, const FerroxRuntimeUiItem* item, int32_t* value) {
  *value = item->kind == FERROX_RUNTIME_UI_RANGE ? 95 : 1;
  return 1;
}

struct Menu {
  std::vector<FerroxRuntimeUiItem> items;
  FerroxRuntimeUi* ui = nullptr;
  explicit Menu(std::vector<FerroxRuntimeUiItem> rows, const char* title = "Synthetic Test Cart")
      : items(std::move(rows)) {
    FerroxRuntimeUiDesc d = {};
    d.title = title;
    d.subtitle = "Genesis runtime settings";
    d.items = items.data();
    d.item_count = items.size();
    d.get_value = get_value;
    d.theme = "vask-ember";
    ui = ferrox_runtime_ui_create(&d);
  }
  ~Menu() { ferrox_runtime_ui_destroy(ui); }
};

FerroxRuntimeUiItem row(const char* key, const char* section, const char* label,
                        uint32_t kind = FERROX_RUNTIME_UI_TOGGLE, const char* description = "") {
  return {key, section, label, description, kind, 0, 100, 5, nullptr, 0, nullptr};
}

std::vector<FerroxRuntimeUiItem> settings() {
  return {row("display.fullscreen", "Display", "Fullscreen"), row("audio.volume", "Audio", "Volume",
                                                                   FERROX_RUNTIME_UI_RANGE, "Set the in-game mixer volume."),
          row("colour", "Display/Advanced/Colour", "Colour boost"), row("system.resume", "System", "Resume game",
                                                                         FERROX_RUNTIME_UI_ACTION)};
}

TEST(MenuRender, PanelPlaceAndSizeFollowTheFrame) {
  const uint32_t highlight = colour(ember().highlight);
  const struct {
    int32_t w, h;
    int32_t left, width, thickness, top, bottom;  // the panel's outer edges
  } cases[] = {
      {320, 224, 38, 244, 1, 6, 218},  {1280, 960, 152, 976, 4, 24, 936}, {320, 200, 38, 244, 1, 6, 194},
      {250, 224, 6, 238, 1, 6, 218},   {640, 448, 76, 488, 2, 12, 436},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Menu m(settings());
    ferrox_runtime_ui_open(m.ui);
    Picture p(c.w, c.h);
    p.draw(m.ui);
    const int32_t mid = c.h / 2, right = c.left + c.width - 1;
    EXPECT_EQ(p.at(c.left - 1, mid), dimmed(130)) << "the backdrop left of the panel";
    EXPECT_EQ(p.at(c.left, mid), highlight);
    EXPECT_EQ(p.at(c.left + c.thickness - 1, mid), highlight);
    EXPECT_NE(p.at(c.left + c.thickness, mid), highlight) << "the outline is the scale thick";
    EXPECT_EQ(p.at(right, mid), highlight);
    EXPECT_EQ(p.at(right + 1, mid), dimmed(130)) << "the backdrop right of the panel";
    EXPECT_EQ(p.at(c.w / 2, c.top - 1), dimmed(130));
    EXPECT_EQ(p.at(c.w / 2, c.top), highlight);
    EXPECT_EQ(p.at(c.w / 2, c.bottom - 1), highlight);
    EXPECT_EQ(p.at(c.w / 2, c.bottom), dimmed(130));
    if (c.w == 320 && c.h == 224) p.save("section_list_320x224.png");
    if (c.w == 1280) p.save("section_list_1280x960.png");
  }
}

TEST(MenuRender, BackdropAlphaFollowsTheDim) {
  const struct {
    float dim;
    uint32_t alpha;
  } cases[] = {{150.0f / 255.0f, 130}, {1.0f, 221}, {0.0f, 0}};
  for (const auto& c : cases) {
    Menu m(settings());
    ferrox_runtime_ui_open(m.ui);
    ferrox_runtime_ui_set_backdrop(m.ui, c.dim, 1.0f);
    Picture p(320, 224);
    p.draw(m.ui);
    EXPECT_EQ(p.at(3, 3), dimmed(c.alpha)) << c.dim;
    EXPECT_EQ(p.at(316, 220), dimmed(c.alpha)) << c.dim;
  }
}

TEST(MenuRender, FontCellsAndText) {
  EXPECT_EQ(menu_font[0], 0u);
  EXPECT_EQ(menu_font['A' - 32], 0x4631FC62Eull);
  EXPECT_EQ(menu_font['0' - 32], 0x3A39ACE2Eull);
  EXPECT_EQ(menu_font['?' - 32], 0x10041062Eull);
  for (unsigned char c : {'"', '$', '&', '*', ';', '@', '\\', '^', '{', '~', '\t', char(127)})
    EXPECT_EQ(menu_font_cell(c), MENU_FONT_REPLACEMENT) << int(c);
  EXPECT_NE(MENU_FONT_REPLACEMENT, menu_font['?' - 32]);
  EXPECT_EQ(menu_font_cell('q'), menu_font_cell('Q'));

  // Drawn through a toast of a closed menu: lower case is upper case, and
  // the bytes of a UTF-8 character vanish without a gap.
  const auto toast = [](const char* title) {
    Menu m(settings());
    ferrox_runtime_ui_set_toast(m.ui, title, "");
    Picture p(320, 224);
    p.draw(m.ui);
    return p.px;
  };
  EXPECT_EQ(toast("abc"), toast("ABC"));
  EXPECT_NE(toast("ABD"), toast("ABC"));
  EXPECT_EQ(toast("A\xC3\xA9" "BC"), toast("ABC"));
}

TEST(MenuRender, RowsScrollOneAtATime) {
  // A 224-line frame has room for 10 rows; rows 1 and 10 show a "W" (its
  // top-left pixel is set), the others no label.
  std::vector<FerroxRuntimeUiItem> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(row("r", "S", i == 1 || i == 10 ? "W" : ""));
  Menu m(rows);
  m.ui->desc.subtitle = nullptr;  // one header line
  ferrox_runtime_ui_open(m.ui);
  ferrox_runtime_ui_enter_section(m.ui, 0);
  const uint32_t band = colour(ember().control_hover);
  const int32_t L = 46, first = 38;
  const auto slot_of_w = [&](Picture& p) {
    for (int32_t slot = 0; slot < 10; ++slot) {
      const uint32_t px = p.at(L, first + 15 * slot);
      if (px == colour(ember().text) || px == colour(ember().text_muted)) return slot;
    }
    return -1;
  };
  const auto band_slot = [&](Picture& p) {
    for (int32_t slot = 0; slot < 10; ++slot)
      if (p.at(43, first + 15 * slot) == band) return slot;
    return -1;
  };
  const struct {
    int moves;  // downs (negative: ups) from row 0
    int band, first_w;
  } cases[] = {{0, 0, 1}, {9, 9, 1}, {10, 9, 0}, {11, 9, 8}, {-1, 9, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moves);
    ferrox_runtime_ui_enter_section(m.ui, 0);
    for (int i = 0; i < (c.moves < 0 ? -c.moves : c.moves); ++i)
      ferrox_runtime_ui_handle_input(m.ui, c.moves < 0 ? FERROX_UI_UP : FERROX_UI_DOWN, 1, 0);
    Picture p(320, 224);
    p.draw(m.ui);
    EXPECT_EQ(band_slot(p), c.band);
    EXPECT_EQ(slot_of_w(p), c.first_w) << "the first slot showing a W";
  }
}

TEST(MenuRender, MessageCountsDrawnFramesOnly) {
  Menu m(settings());
  ferrox_runtime_ui_open(m.ui);
  ferrox_runtime_ui_set_status(m.ui, "SAVED");
  Picture p(320, 224);
  for (int i = 0; i < 179; ++i) p.draw(m.ui);
  EXPECT_EQ(m.ui->message_frames, 1u);
  ferrox_runtime_ui_close(m.ui);
  for (int i = 0; i < 50; ++i) p.draw(m.ui);
  EXPECT_EQ(m.ui->message_frames, 1u) << "closed frames do not count";
  ferrox_runtime_ui_open(m.ui);
  Picture shown(320, 224), gone(320, 224);
  shown.draw(m.ui);
  EXPECT_EQ(m.ui->message_frames, 0u);
  gone.draw(m.ui);
  // The message sits right-aligned to R = 274 at y 224 - 18.
  int differ = 0;
  for (int32_t y = 206; y < 213; ++y)
    for (int32_t x = 240; x < 274; ++x) differ += shown.at(x, y) != gone.at(x, y);
  EXPECT_GT(differ, 10) << "the 180th frame still shows it, the next not";
}

TEST(MenuRender, ToastShowsAtMostEightLines) {
  const uint32_t highlight = colour(ember().highlight);
  const auto draw = [](const char* title, const char* body) {
    Menu m(settings());
    ferrox_runtime_ui_set_toast(m.ui, title, body);
    Picture p(320, 224);
    p.draw(m.ui);
    return p;
  };
  const char* nine = "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9";
  const Picture untitled = draw("", nine), titled = draw("Unlocked", nine);
  EXPECT_EQ(untitled.px, draw("", "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8").px);
  EXPECT_EQ(titled.px, draw("Unlocked", "L1\nL2\nL3\nL4\nL5\nL6\nL7").px);
  // 8 lines: the box runs from y 4 to 4 + 8 x 9 + 6.
  EXPECT_EQ(untitled.at(160, 4), highlight);
  EXPECT_EQ(untitled.at(160, 81), highlight);
  EXPECT_EQ(untitled.at(160, 82), kGrey);
  EXPECT_EQ(draw("", "L1\n").px, draw("", "L1").px) << "a final line break adds no line";
  EXPECT_NE(draw("", "L1\n\nL3").at(160, 36), kGrey) << "an empty middle line stays";
  titled.save("toast_320x224.png");
}

TEST(MenuRender, APageWithFolderMessageAndToast) {
  Menu m(settings(), "Synthetic Test Cartridge");
  ferrox_runtime_ui_open_section(m.ui, "Display");
  ferrox_runtime_ui_handle_input(m.ui, FERROX_UI_DOWN, 1, 0);
  ferrox_runtime_ui_handle_input(m.ui, FERROX_UI_ACCEPT, 1, 0);  // Advanced
  ferrox_runtime_ui_set_status(m.ui, "Saved");
  ferrox_runtime_ui_set_toast(m.ui, "Achievement", "First steps");
  Picture p(640, 448);
  p.draw(m.ui);
  p.save("folder_page_640x448.png");
  // The page title takes the subtitle's place, on a second line at y 24s
  // since both do not fit on one; the header rule moves from 30s to 40s.
  const auto muted_in_row = [&](int32_t y) {
    for (int32_t x = 0; x < 640; ++x)
      if (p.at(x, y) == colour(ember().text_muted)) return true;
    return false;
  };
  EXPECT_TRUE(muted_in_row(48));
  EXPECT_EQ(p.at(320, 80), colour(ember().border));
  EXPECT_NE(p.at(320, 60), colour(ember().border));
}

// The footer hint at 320 x 224 (L 46, R 274, lines at y 193 and 202): wrapped
// at whole words onto as many lines as it needs, all shown, above a status
// message when one shows.
TEST(MenuRender, FooterHintWrapsAtWholeWords) {
  const uint32_t muted = colour(ember().text_muted);
  const auto inked = [&](const Picture& p, int32_t y0, int32_t x0, int32_t x1) {
    int n = 0;
    for (int32_t y = y0; y < y0 + 7 && y < 224; ++y)  // a line below the frame has no ink
      for (int32_t x = x0; x < x1; ++x) n += p.at(x, y) == muted;
    return n;
  };
  struct Line {
    int32_t y;    // the line's top row
    int32_t end;  // where its last glyph ends: L + 6 x its characters
  };
  struct Case {
    const char* what;
    const char* description;  // of the selected row; null: the section list
    bool message;
    Line lines[4];            // end 0: no such line
  };
  const char* const kLong = "Applies next launch. Unsupported hardware may show a black screen.";
  // Three lines: "Shift+F1..F6/F9 save, hold F1..F6/F9" / "to load, Ctrl+F7/F8 load 7 and 8. F7" / "slot menu."
  const char* const kThree = "Shift+F1..F6/F9 save, hold F1..F6/F9 to load, Ctrl+F7/F8 load 7 and 8. F7 slot menu.";
  // Four lines: "Automatic detects known M30 devices." / "Select an M30 preset for" /
  // "shared/generic IDs; Custom uses your" / "SDL bindings."
  const char* const kFour = "Automatic detects known M30 devices. Select an M30 preset for shared/generic IDs; Custom "
                            "uses your SDL bindings.";
  const Case cases[] = {
      // "UP/DOWN SELECT  LEFT/RIGHT CHANGE" / "ENTER ACCEPT"
      {"the item hint", nullptr, false, {{193, 46 + 33 * 6}, {202, 46 + 12 * 6}, {211, 0}, {220, 0}}},
      // "APPLIES NEXT LAUNCH. UNSUPPORTED" / "HARDWARE MAY SHOW A BLACK SCREEN."
      {"a description", kLong, false, {{193, 46 + 32 * 6}, {202, 46 + 33 * 6}, {211, 0}, {220, 0}}},
      // Raised above the message at H - 18.
      {"a description under a message", kLong, true, {{188, 46 + 32 * 6}, {197, 46 + 33 * 6}, {206, 0}, {215, 0}}},
      {"a short description", "Set the in-game mixer volume.", false, {{193, 46 + 29 * 6}, {202, 0}, {211, 0}, {220, 0}}},
      // Raised so that the third line ends above the panel's edge.
      {"three lines", kThree, false, {{191, 46 + 36 * 6}, {200, 46 + 36 * 6}, {209, 46 + 10 * 6}, {218, 0}}},
      // Raised above the message too, its third line kept.
      {"three lines under a message",
       kThree,
       true,
       {{179, 46 + 36 * 6}, {188, 46 + 36 * 6}, {197, 46 + 10 * 6}, {206, 0}}},
      // The layout help: its last line is shown as well, message or not.
      {"four lines", kFour, false, {{182, 46 + 36 * 6}, {191, 46 + 24 * 6}, {200, 46 + 36 * 6}, {209, 46 + 13 * 6}}},
      {"four lines under a message",
       kFour,
       true,
       {{170, 46 + 36 * 6}, {179, 46 + 24 * 6}, {188, 46 + 36 * 6}, {197, 46 + 13 * 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menu m({row("a", "Display", "Fullscreen", FERROX_RUNTIME_UI_TOGGLE, c.description ? c.description : "")});
    ferrox_runtime_ui_open(m.ui);
    if (c.description) ferrox_runtime_ui_enter_section(m.ui, 0);
    if (c.message) ferrox_runtime_ui_set_status(m.ui, "OK");
    Picture p(320, 224);
    p.draw(m.ui);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k + 1);
      const Line& l = c.lines[k];
      if (l.end) {
        EXPECT_GT(inked(p, l.y, l.end - 6, l.end), 0) << "the line's last glyph";
        EXPECT_EQ(inked(p, l.y, l.end, 274), 0) << "the line ends after a whole word";
      } else {
        EXPECT_EQ(inked(p, l.y, 46, 200), 0) << "no such line";
      }
    }
    if (c.lines[3].end) p.save(c.message ? "footer_wrap_message_320x224.png" : "footer_wrap_320x224.png");
  }
}

TEST(MenuRender, NothingIsDrawnWithoutAFrameOrMenu) {
  Menu m(settings());
  ferrox_runtime_ui_open(m.ui);
  Picture p(320, 224);
  const std::vector<uint32_t> before = p.px;
  ferrox_runtime_ui_render_argb8888(m.ui, p.px.data(), 320, 224, 320 * 4 - 1);
  ferrox_runtime_ui_render_argb8888(m.ui, p.px.data(), 0, 224, 320 * 4);
  ferrox_runtime_ui_render_argb8888(m.ui, p.px.data(), 320, 0, 320 * 4);
  ferrox_runtime_ui_render_argb8888(m.ui, nullptr, 320, 224, 320 * 4);
  ferrox_runtime_ui_render_argb8888(nullptr, p.px.data(), 320, 224, 320 * 4);
  EXPECT_EQ(p.px, before);
  Menu closed(settings());
  p.draw(closed.ui);
  EXPECT_EQ(p.px, before) << "a closed menu without a toast";
}

TEST(MenuRender, PitchWiderThanTheFrame) {
  Menu m(settings());
  ferrox_runtime_ui_open(m.ui);
  Picture wide(400, 224), exact(320, 224);
  ferrox_runtime_ui_render_argb8888(m.ui, wide.px.data(), 320, 224, 400 * 4);
  exact.draw(m.ui);
  for (int32_t y = 0; y < 224; ++y) {
    ASSERT_EQ(memcmp(&wide.px[size_t(y) * 400], &exact.px[size_t(y) * 320], 320 * 4), 0) << y;
    ASSERT_EQ(wide.at(320, y), kGrey) << "beyond the width is left alone";
  }
}

}  // namespace
