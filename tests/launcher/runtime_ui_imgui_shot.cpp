// runtime_ui_imgui_shot OUT.png WIDTHxHEIGHT [touch]: opens an SDL window of
// that size with SDL's renderer, draws a fixed menu (theme "vask-ember",
// three sections of three rows, open on its section list) through Dear
// ImGui's SDL renderer back end for 10 frames, each on a black clear, and
// writes the last frame as PNG. Dear ImGui gets no input: the display size and
// the frame time are set by hand. Exit 0, or 1 with a message.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/fui_imgui_compat.h"

#include <stb/stb_image_write.h>

namespace {

// The value of "display.filter" is an index into this list, so the 1 from get_value() shows
// "Smooth"; the item's upper limit 2 and count 3 follow its length.
const char* const kFilters[] = {"Sharp", "Smooth", "Scanlines"};

const FerroxRuntimeUiItem kItems[] = {
    {"display.fullscreen", "Display", "Fullscreen", nullptr, FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"display.scale", "Display", "Window scale", "Size of the window in steps", FERROX_RUNTIME_UI_RANGE, 1, 8, 1,
     nullptr, 0, nullptr},
    {"display.filter", "Display", "Filter", nullptr, FERROX_RUNTIME_UI_CHOICE, 0, 2, 1, kFilters, 3, nullptr},
    {"audio.volume", "Audio", "Volume", nullptr, FERROX_RUNTIME_UI_RANGE, 0, 100, 5, nullptr, 0, nullptr},
    {"audio.mute", "Audio", "Mute", nullptr, FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"audio.device", "Audio", "Device", nullptr, FERROX_RUNTIME_UI_TEXT, 0, 0, 0, nullptr, 0, nullptr},
    {"input.gyro_sensitivity", "Input", "Gyro sensitivity", nullptr, FERROX_RUNTIME_UI_RANGE, 10, 400, 5, nullptr, 0,
     nullptr},
    {"input.rumble", "Input", "Rumble", nullptr, FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"input.reset", "Input", "Reset bindings", nullptr, FERROX_RUNTIME_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

// Fixed answers, matched by key, keep the picture the same from run to run. Keys not named here,
// such as "audio.mute", read 0, and so would a key renamed in kItems alone.
int get_value(void*, const FerroxRuntimeUiItem* item, int32_t* value) {
  if (std::strcmp(item->key, "display.scale") == 0) *value = 3;
  else if (std::strcmp(item->key, "display.filter") == 0) *value = 1;
  else if (std::strcmp(item->key, "audio.volume") == 0) *value = 80;
  else if (std::strcmp(item->key, "input.gyro_sensitivity") == 0) *value = 125;
  else *value = std::strcmp(item->key, "display.fullscreen") == 0 ? 1 : 0;
  return 1;
}
int set_value(void*, const FerroxRuntimeUiItem*, int32_t) { return 1; }
int action(void*, const FerroxRuntimeUiItem*) { return 1; }

int fail(const char* what) {
  std::fprintf(stderr, "runtime_ui_imgui_shot: %s\n", what);
  return 1;
}

// Reads SDL's last error, so it has to run before another SDL call can replace it. In run() the
// message is printed before Shot's destructor starts.
int fail_sdl(const char* what) {
  std::fprintf(stderr, "runtime_ui_imgui_shot: %s: %s\n", what, SDL_GetError());
  return 1;
}

// For "640x480" the first strtol() must stop at the x and the second at the end of the text, so
// "640x" and "640x480p" fail. *w and *h are written on success only.
bool parse_size(const char* text, int* w, int* h) {
  char* end = nullptr;
  const long a = std::strtol(text, &end, 10);
  if (end == text || *end != 'x') return false;
  const char* second = end + 1;
  const long b = std::strtol(second, &end, 10);
  if (end == second || *end) return false;
  // The upper limit also catches numbers too big for long, which strtol() returns as LONG_MAX, and
  // holds the pixel buffer to 8192 * 8192 * 4 bytes.
  if (a < 1 || b < 1 || a > 8192 || b > 8192) return false;
  *w = int(a);
  *h = int(b);
  return true;
}

// The menu, the window, the renderer and Dear ImGui, released in order.
struct Shot {
  FerroxRuntimeUi* ui = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ImGuiContext* gui = nullptr;
  bool backend = false;
  // Runs on each return from run() once the object exists, so members not reached yet are still
  // null. The back end goes while the context and renderer it was started with exist, and
  // SDL_Quit() comes last because the renderer and window belong to SDL.
  ~Shot() {
    if (backend) fui_imgui_sdlrenderer_shutdown();
    if (gui) ImGui::DestroyContext(gui);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    ferrox_runtime_ui_destroy(ui);
    SDL_Quit();
  }
};

int run(int argc, char** argv) {
  int w = 0, h = 0;
  if (argc < 3 || argc > 4 || !parse_size(argv[2], &w, &h) || (argc == 4 && std::strcmp(argv[3], "touch") != 0))
    return fail("usage: runtime_ui_imgui_shot OUT.png WIDTHxHEIGHT [touch]");
  const bool touch = argc == 4;

  Shot s;
  FerroxRuntimeUiDesc d{};
  d.title = "Settings";
  d.subtitle = "Fixture";
  d.items = kItems;
  d.item_count = sizeof kItems / sizeof kItems[0];
  d.get_value = get_value;
  d.set_value = set_value;
  d.action = action;
  d.theme = "vask-ember";
  d.layout = touch ? uint32_t(FERROX_UI_LAYOUT_TOUCH) : 0u;
  s.ui = ferrox_runtime_ui_create(&d);
  if (!s.ui) return fail("the menu could not be created");
  ferrox_runtime_ui_open(s.ui);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail_sdl("SDL_Init");
  s.window = SDL_CreateWindow("runtime_ui_imgui_shot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  if (!s.window) return fail_sdl("SDL_CreateWindow");
  s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  if (!s.renderer) return fail_sdl("SDL_CreateRenderer");
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(s.renderer, &ow, &oh) != 0) return fail_sdl("SDL_GetRendererOutputSize");
  // The buffer and the row length of w * 4 below assume one output pixel per asked pixel; a scaled
  // display would break that.
  if (ow != w || oh != h) return fail("the renderer's output is not the asked size");

  IMGUI_CHECKVERSION();
  s.gui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Without a file name Dear ImGui neither loads nor saves window settings, so an earlier run
  // cannot change the picture.
  io.IniFilename = nullptr;
  if (!fui_imgui_sdlrenderer_init(s.renderer)) return fail("the SDL renderer back end did not start");
  s.backend = true;

  std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4);
  // Dear ImGui sizes some windows from what it measured the frame before, so the layout gets
  // several frames to settle before the last one is read.
  for (int frame = 0; frame < 10; ++frame) {
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DeltaTime = 1.0f / 60.0f;
    fui_imgui_sdlrenderer_new_frame();
    ImGui::NewFrame();
    ferrox_runtime_ui_render_imgui(s.ui);
    ImGui::Render();
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    fui_imgui_sdlrenderer_draw(ImGui::GetDrawData(), s.renderer);
    // Read before SDL_RenderPresent(), after which the back buffer's content is undefined.
    // ABGR8888 is R, G, B, A in memory on a little-endian machine, the order stbi_write_png()
    // takes.
    if (frame == 9 && SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(), w * 4) != 0)
      return fail_sdl("SDL_RenderReadPixels");
    SDL_RenderPresent(s.renderer);
  }
  // Opaque: the window has no alpha of its own.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  if (!stbi_write_png(argv[1], w, h, 4, rgba.data(), w * 4)) return fail("the PNG could not be written");
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
