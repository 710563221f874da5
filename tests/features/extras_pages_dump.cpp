// Writes every Extras page of both games, and both saved-progress prompts,
// as PNG files into the folder given (created when missing): home, the level
// list over a small fake provider, the guide sections and each guide page,
// on 320 x 224 frames of a grey game picture. Exit code 0 when every file
// was written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "games/features/extras_ui.h"
#include "games/features/guide.h"
#include "launcher/core/ferrox_runtime_ui.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

enum : int32_t { W = 320, H = 224 };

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

void dump(const std::string& name, void (*draw)(uint32_t*)) {
  std::vector<uint32_t> px(size_t(W) * H, 0xFF404850);
  draw(px.data());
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
  dump("prompt-saved", [](uint32_t* px) { vask_extras_ui_progress_prompt(px, W, H, W * 4, 1, "PROGRESS SAVED"); });
  dump("prompt-ending", [](uint32_t* px) { vask_extras_ui_ending_save_prompt(px, W, H, W * 4, "SAVE FAILED"); });
  return g_failures ? 1 : 0;
}
