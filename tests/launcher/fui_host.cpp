// fui_host: the tests' launcher host. Runs ferrox_launcher_run_window with a
// synthetic integration record, in a window of the launcher's own or, with
// --attach, in an SDL window and renderer of its own handed over as the hub
// does, and prints "result=%d rom=%s". Every launcher present is counted and
// the count printed at exit ("presents=%d" on standard error).
//
//   fui_host [--system NAME] [--theme NAME] [--in-game] [--return-to-title]
//            [--attach] [--rom PATH] [--title TEXT] [--cards DIR [--open-cards]]
//            [--netplay SCENARIO] [--nickname NAME] [--restore-defaults] [--pick MODE[:START]]
//            [--boxart PATH] [--disc SERIAL] [--artwork DIR] [--media-locked] [--error TEXT]
//
// --cards passes the tests' card service (fake_cards.h) with the card files
// "DIR/card1.txt" and "DIR/card2.txt"; --open-cards opens the memory-card
// manager at the first frame, as the save panel's button does. --netplay
// passes the tests' netplay client (fake_netplay.h) in one of its scenarios
// ("lan", "online", "host-lan", "host-online", "automatch", "room-host",
// "room-guest", "room-ready"); its calls are printed as "[fake-net] ...".
// --nickname is the player's stored netplay name. --restore-defaults offers
// "Restore Defaults" with the starting settings.
// --pick (MODE open, save or folder) hands one request to ui_pick at the
// first frame (title "fui pick", patterns "*.bin" and "*.md", description
// "Test ROM") and prints "picked=PATH" or "picked=(none)" when it is answered.
// --boxart is the host's box-art picture. --disc makes the host a PlayStation
// disc host whose disc serial is SERIAL; --artwork is the host's artwork
// folder, --media-locked marks the media chosen before the game started and
// --error puts TEXT in the model's error line (these three and the serial
// are set on the model at the first frame).
//
// Settings and bindings go to "fui_host.ini" in GENESIS_USER_DIR, else the
// current folder. An unknown option: one line naming it, exit 2.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/ferroxui_checksums.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/screens/card_manager_ui.h"
#include "launcher/screens/fui_pickers.h"
#include "tests/launcher/fake_cards.h"
#include "tests/launcher/fake_netplay.h"

namespace {

int g_presents = 0;
bool g_open_cards = false;

struct Options {
  std::string system = "SEGA GENESIS";
  std::string theme = "vask";
  std::string title = "fui_host";
  std::string rom;
  bool in_game = false;
  bool return_to_title = false;
  bool attach = false;
  std::string pick;  // MODE[:START], empty without --pick
  std::string cards;
  bool open_cards = false;
  std::string netplay;
  std::string nickname;
  bool restore_defaults = false;
  std::string boxart;
  std::string disc;
  std::string artwork;
  bool media_locked = false;
  std::string error;
};

// What the first frame sets on the model (the records carry none of it).
const Options* g_first_frame = nullptr;

// The request of --pick MODE[:START]; false for another mode.
bool pick_request(const std::string& spec, PickRequest* out) {
  const size_t colon = spec.find(':');
  const std::string mode = spec.substr(0, colon);
  if (mode == "open")
    out->mode = 0;
  else if (mode == "save")
    out->mode = 1;
  else if (mode == "folder")
    out->mode = 2;
  else
    return false;
  out->start_path = colon == std::string::npos ? "" : spec.substr(colon + 1);
  out->title = "fui pick";
  out->patterns = {"*.bin", "*.md"};
  out->description = "Test ROM";
  out->completion = [](const char* path) {
    std::printf("picked=%s\n", path ? path : "(none)");
    std::fflush(stdout);
  };
  return true;
}

bool g_pick_pending = false;
PickRequest g_pick;

// false with the offending option printed.
bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--system")
      ok = value(&o->system);
    else if (a == "--theme")
      ok = value(&o->theme);
    else if (a == "--title")
      ok = value(&o->title);
    else if (a == "--rom")
      ok = value(&o->rom);
    else if (a == "--in-game")
      o->in_game = true;
    else if (a == "--return-to-title")
      o->return_to_title = true;
    else if (a == "--attach")
      o->attach = true;
    else if (a == "--pick")
      ok = value(&o->pick) && pick_request(o->pick, &g_pick);
    else if (a == "--cards")
      ok = value(&o->cards);
    else if (a == "--open-cards")
      o->open_cards = true;
    else if (a == "--netplay")
      ok = value(&o->netplay);
    else if (a == "--nickname")
      ok = value(&o->nickname);
    else if (a == "--restore-defaults")
      o->restore_defaults = true;
    else if (a == "--boxart")
      ok = value(&o->boxart);
    else if (a == "--disc")
      ok = value(&o->disc);
    else if (a == "--artwork")
      ok = value(&o->artwork);
    else if (a == "--media-locked")
      o->media_locked = true;
    else if (a == "--error")
      ok = value(&o->error);
    else
      ok = false;
    if (!ok) {
      std::fprintf(stderr, "fui_host: unknown or incomplete option: %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

// The file's CRC-32, or false when it cannot be read.
bool file_crc32(const std::string& path, uint32_t* crc) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  *crc = ferroxui_crc32_compute(bytes.data(), bytes.size());
  return true;
}

}  // namespace

// The launcher's presents, counted (linker --wrap).
void real_platform_present(LauncherPlatform*) __asm__("__real__Z25launcher_platform_presentP16LauncherPlatform");
void wrap_platform_present(LauncherPlatform* platform)
    __asm__("__wrap__Z25launcher_platform_presentP16LauncherPlatform");
void wrap_platform_present(LauncherPlatform* platform) {
  ++g_presents;
  real_platform_present(platform);
}

// The memory-card manager's window, drawn every frame (linker --wrap): the
// first one opens the manager when asked to and hands the --pick request
// over.
void real_cards_draw(LauncherModel*) __asm__("__real__ZN15card_manager_ui4drawEP13LauncherModel");
void wrap_cards_draw(LauncherModel* model) __asm__("__wrap__ZN15card_manager_ui4drawEP13LauncherModel");
void wrap_cards_draw(LauncherModel* model) {
  if (const Options* o = g_first_frame) {
    g_first_frame = nullptr;
    if (!o->disc.empty()) std::snprintf(model->disc_serial, sizeof model->disc_serial, "%s", o->disc.c_str());
    if (!o->artwork.empty()) model->artwork_dir = o->artwork.c_str();
    if (o->media_locked) model->media_locked = 1;
    if (!o->error.empty()) std::snprintf(model->error_text, sizeof model->error_text, "%s", o->error.c_str());
  }
  if (g_open_cards) {
    g_open_cards = false;
    card_manager_ui::open_manager(model);
  }
  if (g_pick_pending) {
    g_pick_pending = false;
    ui_pick(model, std::move(g_pick));
  }
  real_cards_draw(model);
}

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) return 2;
  g_pick_pending = !o.pick.empty();

  const char* user_dir = std::getenv("GENESIS_USER_DIR");
  const std::string ini = (user_dir && *user_dir ? std::string(user_dir) + "/" : std::string()) + "fui_host.ini";

  FerroxLauncherCSettings settings{};
  settings.WindowScale = 2;
  FerroxLauncherCIntegration integration{};
  integration.title = o.title.c_str();
  integration.region = "USA";
  if (!o.disc.empty()) o.system = "PLAYSTATION";
  integration.system_name = o.system.c_str();
  if (!o.boxart.empty()) integration.boxart_path = o.boxart.c_str();
  g_first_frame = &o;
  integration.theme = o.theme.c_str();
  integration.settings_path = ini.c_str();
  integration.binds_path = ini.c_str();
  integration.in_game = o.in_game;
  integration.title_return = o.return_to_title;
  const FerroxLauncherCSettings defaults = settings;
  if (o.restore_defaults) integration.default_settings = &defaults;
  FakeCards cards;
  if (!o.cards.empty()) {
    integration.card_service = cards.table();
    for (int slot = 0; slot < 2; ++slot)
      std::snprintf(settings.memcard_path[slot], sizeof settings.memcard_path[slot], "%s/card%d.txt", o.cards.c_str(),
                    slot + 1);
    g_open_cards = o.open_cards;
  }
  FakeNet net;
  if (!o.netplay.empty()) {
    if (!net.scenario(o.netplay)) {
      std::fprintf(stderr, "fui_host: unknown netplay scenario: %s\n", o.netplay.c_str());
      return 2;
    }
    integration.netplay_offered = 1;
    integration.netplay = &net.table;
  }
  if (!o.nickname.empty()) std::snprintf(settings.netplay_name, sizeof settings.netplay_name, "%s", o.nickname.c_str());
  uint32_t crc = 0;
  if (!o.rom.empty() && file_crc32(o.rom, &crc)) {
    integration.expected_crc32 = crc;
    integration.has_expected_crc32 = 1;
  }

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  if (o.attach) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
      std::fprintf(stderr, "fui_host: SDL_Init failed: %s\n", SDL_GetError());
      return 1;
    }
    window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 600, 0);
    renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
      std::fprintf(stderr, "fui_host: no window or renderer: %s\n", SDL_GetError());
      return 1;
    }
    integration.sdl_window = window;
    integration.sdl_renderer = renderer;
  }

  char rom[FERROX_LAUNCHER_PATH] = {};
  const FerroxLauncherCResult result = ferrox_launcher_run_window(
      o.title.c_str(), &settings, &integration, nullptr, o.rom.empty() ? nullptr : o.rom.c_str(), rom, sizeof rom);
  std::printf("result=%d rom=%s\n", int(result), rom);
  std::fprintf(stderr, "presents=%d\n", g_presents);
  std::fflush(stdout);

  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  if (o.attach) SDL_Quit();
  return 0;
}
