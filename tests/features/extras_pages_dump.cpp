// Writes every Extras page of both games, and both saved-progress prompts,
// as PNG files into the folder given (created when missing): home, the level
// list over a small fake provider, the guide sections and each guide page,
// on 320 x 224 frames of a grey game picture. Each page is probed by pixel
// before it is written: the title's yellow text pixels and the rule under it,
// on list pages the selection band's colour over its rows and the cursor, on
// guide pages the page header, and the prompts' panels (the password-screen
// prompt also over a black picture, where its border and text must stand
// out). Exit code 0 when every probe held and every file was written.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "games/features/draw_kit.h"
#include "games/features/extras_ui.h"
#include "games/features/extras_ui_internal.h"
#include "games/features/guide.h"
#include "launcher/core/ferrox_runtime_ui.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

enum : int32_t {
  W = 320,
  H = 224,
  BOX_X = 8,     // (W - min(W - 16, 752)) / 2
  BOX_W = 304,
  CX = W / 2,
  CY = H / 2,
  ROW_TOP = 43,  // the first list row; rows are 22 apart
};
constexpr uint32_t kPicture = 0xFF404850;

const char* const kTitles[] = {"PRACTICE 1", "NORMAL 1", "NORMAL 2", "HARD 1"};

uint64_t count(void*, int32_t) { return 4; }
int item(void*, int32_t, uint32_t i, ExtrasLevelRow* row) {
  if (i >= 4) return 0;
  row->title = kTitles[i];
  row->detail = "A LEVEL OF THE DUMP'S FAKE LIST";
  row->enabled = i != 3;
  return 1;
}

std::string g_folder;
int g_failures = 0;

using Frame = std::vector<uint32_t>;
uint32_t at(const Frame& px, int32_t x, int32_t y) { return px[size_t(y) * W + size_t(x)]; }

void fail(const std::string& name, const char* what) {
  fprintf(stderr, "%s: %s\n", name.c_str(), what);
  ++g_failures;
}

// Pixels of the colour in rows y0..y1, columns x0..x1.
int32_t count(const Frame& px, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  int32_t n = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) n += at(px, x, y) == colour;
  return n;
}

double luminance(uint32_t argb) {
  auto channel = [](uint32_t v) {
    const double c = double(v & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

double contrast(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

// What every page has: the yellow title text on its rows and the rule of
// text colour under it across the panel.
void probe_title(const std::string& name, const Frame& px) {
  using namespace vask_extras_ui;
  if (count(px, BOX_X + 13, 21, BOX_X + BOX_W - 13, 27, YELLOW) < 60) fail(name, "no title text");
  if (count(px, BOX_X + 12, 33, BOX_X + BOX_W - 13, 33, TEXT) != BOX_W - 24) fail(name, "no rule under the title");
}

// A list page with the selection on visible row `row`: the band over its 18
// rows (and not the row below), the ">" cursor and yellow text in it.
void probe_selection(const std::string& name, const Frame& px, int32_t game, int32_t row) {
  using namespace vask_extras_ui;
  const uint32_t band = game == 2 ? BLACK : G1_BACKGROUND;
  const int32_t top = ROW_TOP + 22 * row;
  if (at(px, BOX_X + 11, top) != band || at(px, BOX_X + 11, top + 17) != band || at(px, BOX_X + 11, top + 18) == band)
    fail(name, "no selection band at its row");
  if (count(px, BOX_X + 16, top + 4, BOX_X + 20, top + 10, YELLOW) < 10) fail(name, "no cursor on the band");
  if (count(px, BOX_X + 28, top + 4, BOX_X + 90, top + 10, YELLOW) < 20) fail(name, "no yellow text on the band");
}

void dump(const std::string& name, void (*draw)(uint32_t*), uint32_t picture = kPicture) {
  std::vector<uint32_t> px(size_t(W) * H, picture);
  draw(px.data());
  if (name.find("prompt") == std::string::npos) probe_title(name, px);
  if (name.find("home") != std::string::npos || name.find("levels") != std::string::npos ||
      name.find("sections") != std::string::npos)
    probe_selection(name, px, name[2] - '0', 0);
  if (name.find("guide") != std::string::npos &&
      count(px, BOX_X + 13, 41, BOX_X + BOX_W - 13, 47, vask_extras_ui::YELLOW) < 20)
    fail(name, "no page header");
  if (name.find("prompt-") == 0 && name != "prompt-ending") {
    // The panel's border on the picture, the choices and status on the panel.
    if (contrast(at(px, CX - 80, CY + 64), picture) < 3.0) fail(name, "the panel's border does not stand out");
    if (at(px, CX - 79, CY + 65) != vask_draw::BACKDROP_FILL) fail(name, "no backdrop");
    for (int32_t y : {CY + 73, CY + 83})
      if (contrast(at(px, CX - 57, y), vask_draw::BACKDROP_FILL) < 4.5) fail(name, "a choice does not read");
  }
  if (name == "prompt-ending" &&
      (at(px, CX - 80, CY + 89) != 0xFFEEEEEEu || count(px, CX - 58, CY + 96, CX + 70, CY + 102, 0xFFEEEEEEu) < 40))
    fail(name, "no ending prompt");
  std::vector<uint8_t> rgb(px.size() * 3);
  for (size_t i = 0; i < px.size(); ++i) {
    rgb[3 * i] = uint8_t(px[i] >> 16);
    rgb[3 * i + 1] = uint8_t(px[i] >> 8);
    rgb[3 * i + 2] = uint8_t(px[i]);
  }
  const std::string path = g_folder + "/" + name + ".png";
  if (!stbi_write_png(path.c_str(), W, H, 3, rgb.data(), W * 3)) {
    fprintf(stderr, "could not write %s\n", path.c_str());
    ++g_failures;
  }
}

void extras(uint32_t* px) { vask_extras_ui_render(px, W, H, W * 4); }

void press(int32_t action) { vask_extras_ui_input(action, 1, 0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: extras_pages_dump <folder>\n");
    return 2;
  }
  g_folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(g_folder, ec);
  const ExtrasLevelProvider provider{nullptr, count, item, nullptr};
  for (int32_t game : {1, 2}) {
    const std::string g = "kd" + std::to_string(game) + "-";
    vask_extras_ui_init(game, nullptr);
    vask_extras_ui_set_level_provider(&provider);
    vask_extras_ui_notice("PROGRESS SAVED");
    vask_extras_ui_open();
    dump(g + "home", extras);
    press(FERROX_UI_ACCEPT);
    dump(g + "levels", extras);
    press(FERROX_UI_BACK);
    press(FERROX_UI_DOWN);
    press(FERROX_UI_ACCEPT);
    dump(g + "sections", extras);
    for (uint32_t s = 0; s < 4; ++s) {
      press(FERROX_UI_ACCEPT);
      for (uint32_t p = 0; p < vask_guide_page_count(game, s); ++p) {
        dump(g + "guide-" + std::to_string(s) + "-" + std::to_string(p), extras);
        press(FERROX_UI_RIGHT);
      }
      press(FERROX_UI_BACK);
      press(FERROX_UI_DOWN);
    }
  }
  dump("prompt-continue", [](uint32_t* px) { vask_extras_ui_progress_prompt(px, W, H, W * 4, 0, ""); });
  dump("prompt-black", [](uint32_t* px) { vask_extras_ui_progress_prompt(px, W, H, W * 4, 1, "PROGRESS SAVED"); },
       0xFF000000u);
  dump("prompt-saved", [](uint32_t* px) { vask_extras_ui_progress_prompt(px, W, H, W * 4, 1, "PROGRESS SAVED"); });
  dump("prompt-ending", [](uint32_t* px) { vask_extras_ui_ending_save_prompt(px, W, H, W * 4, "SAVE FAILED"); });
  return g_failures ? 1 : 0;
}
