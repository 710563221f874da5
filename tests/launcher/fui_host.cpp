// fui_host: the tests' launcher host. Runs ferrox_launcher_run_window with a
// synthetic integration record, in a window of the launcher's own or, with
// --attach, in an SDL window and renderer of its own handed over as the hub
// does, and prints "result=%d rom=%s". Every launcher present is counted and
// the count printed at exit ("presents=%d" on standard error).
//
//   fui_host [--system NAME] [--theme NAME] [--in-game] [--return-to-title]
//            [--attach] [--rom PATH] [--title TEXT] [--cards DIR [--open-cards]]
//            [--netplay SCENARIO] [--nickname NAME] [--restore-defaults] [--pick MODE[:START]]
//            [--provider KIND | --provider features]
//            [--assist N | --shortcuts N]
//            [--players N] [--pad-modes]
//            [--offer NAME]...
//            [--card-export]
//            [--boxart PATH] [--disc SERIAL] [--artwork DIR] [--media-locked] [--error TEXT]
//            [--saves PATH] [--password FILE] [--quick-mods]
//            [--bios[=NAME]] [--bios-path PATH] [--pgo] [--tpak N] [--solar] [--identity NOTE]
//            [--profile-hotkeys] [--shaders] [--low-latency-audio]
//            [--setup] [--setup-bios] [--setup-toolchain] [--setup-discs N] [--job-seconds S]
//            [--mouse] [--motion] [--zapper] [--hide-bindings] [--camera-feature]
//            [--all-options]
//            [--provider packages] [--rom-patch] [--nav-log]
//
// --cards passes the tests' card service (fake_cards.h) with the card files
// "DIR/card1.txt" and "DIR/card2.txt"; --open-cards opens the memory-card
// manager at the first frame, as the save panel's button does. --netplay
// passes the tests' netplay client (fake_netplay.h) in one of its scenarios
// ("lan", "online", "host-lan", "host-online", "automatch", "room-host",
// "room-guest", "room-ready", "room-mods"); its calls are printed as
// "[fake-net] ...".
// --nickname is the player's stored netplay name. --restore-defaults offers
// "Restore Defaults" with the starting settings.
// --pick (MODE open, save or folder) hands one request to ui_pick at the
// first frame (title "fui pick", patterns "*.bin" and "*.md", description
// "Test ROM") and prints "picked=PATH" or "picked=(none)" when it is answered.
// --provider hands the launcher one of the fake mod providers of
// tests/launcher/mod_prep_fakes.h: sync, sync-fail, async, async-cancel,
// async-plain or throwing. --assist passes N (1..16)
// shortcut actions "Shortcut 1".."Shortcut N" as assist tools, --shortcuts
// as host shortcuts; action n's default key is F<n> (F1..F12, then none),
// its default pad code button n - 1, and fast forward runs from 2.0x to
// 5.0x in tenths (base 10, default 2.0x). With actions the run's keys, pad
// codes and speed are printed after the result: "assist_keys=58,59
// assist_pads=1,2 ff=20 ff_mode=0".
// --players is the host's player count; --pad-modes offers each player's
// pad mode as the Genesis hosts do. At exit the last frame's view and
// current player ("view=%d player=%d") and the committed sources and pad
// modes of players 1 and 2 ("sources=%d,%d pad_modes=%d,%d") are printed.
//
// --offer (repeatable) sets one display offer of the integration record by
// name: window-size, renderer, supersampling, aa, texture-filter,
// screen-model, frame-interp, skip-fmv, fmv-filter, integer-scale, hdpack,
// linear-filter, affine, frame-blend, run-ahead, rewind, vsync, vrr,
// scanlines, shader, pipeline, layout (two display layouts), aspect (the
// mask of the three aspects).
// --card-export (with --open-cards) selects the first save of Memory Card 1
// once the manager is open and asks for its export, as "Export" does.
// --provider features passes the tests' mod feature provider
// (fake_features.h) and prints its switch, option, install, Quick Mods and
// import calls as "[fake-mods] ..." at exit.
// --boxart is the host's box-art picture. --disc makes the host a PlayStation
// disc host whose disc serial is SERIAL; --artwork is the host's artwork
// folder, --media-locked marks the media chosen before the game started and
// --error puts TEXT in the model's error line (these three and the serial
// are set on the model at the first frame).
// --saves makes the host offer native saves at PATH (the battery save file);
// --password gives the host's game-password text file; --quick-mods asks for
// the save panel's Quick Mods cell.
// --bios makes the console one that uses a BIOS, NAME its BIOS's name; the
// host's BIOS check accepts a chosen file that exists and, for no chosen
// file, a file called NAME beside the game (without NAME the built-in BIOS).
// --bios-path is the stored BIOS path, --pgo offers the optimisation build
// (its job only reports that this host builds nothing). --tpak offers N
// (1..4) pak ports with Transfer Paks on ports 2 and 4 (at least N players).
// --solar offers the solar sensor, --identity the online identity with NOTE.
// With any of them the run's hardware settings are printed after the result:
// "bios=PATH solar=SOURCE zip=CODE tpak=S1,S2,S3,S4 identity=NAME".
// --profile-hotkeys offers the hotkeys (their texts from the binding file)
// and, at the first frame, the "Open launcher" hotkey. --shaders offers the
// shader preset row over the presets in "shaders" below the working folder.
// --low-latency-audio passes a mod provider with the low-latency audio
// feature (its "target_ms" option 20..180 ms, step 5, at 70, and a
// "diagnostics" switch) and prints each stored value as
// "[fake-audio] KEY=VALUE" at exit.
// --setup makes the host a build host (generic console) that offers the
// first-run setup and asks for it, with a disc prepare step; --setup-bios
// adds a console BIOS, --setup-toolchain a toolchain step (none installed
// until its install ran), --setup-discs a set of N (2..8) discs (each of the
// three also asks for the setup). The build
// host's prepare and toolchain jobs take S seconds (--job-seconds, default
// 1) in steps reported as "Step n of m"; --job-seconds without --setup makes
// the host a build host whose prepare job the first frame starts on the ROM.
//
// --mouse offers the mouse as player 1's source (player 1 starts on the
// keyboard with the mouse), --motion the gyro, --zapper the light gun;
// --hide-bindings hides the controller view's binding panels (set on the
// model at the first frame); --camera-feature passes the tests' mod feature
// provider with one enabled feature declaring a 3D camera.
// --all-options (with --provider features) puts the feature "All options",
// with one option of every kind, first in the feature provider: it is the
// feature selected at start.
// --provider packages passes the tests' package provider
// (mod_packages_fake.h: packages only, with versions, licences, author
// links and a removable last package) and prints its changing calls as
// "[fake-packages] ..." at exit. --rom-patch offers the ROM patch panel.
//
// --nav-log prints the keyboard and pad focus whenever it moves to another
// control or the view scrolls: "nav=ID x=X y=Y w=W h=H" in window
// coordinates, then, for a control inside the view's body, "body=TOP,BOTTOM
// scroll=S at=A seen=TOP,BOTTOM" (the body's visible rows, its scroll, the
// control's top in the body's content and the rows of the control's own
// region that show, inside every region around it), else "body=none". The
// line is printed at the present of its frame and ends with " ring=S:ROWS":
// S is 1 while the focus rectangle is meant to show (keyboard or pad use), 0
// after mouse use; ROWS are 14 rows of the frame, '/'-separated, each the
// colours (RRGGBB, comma-separated) at up to 16 columns spread between 12
// inside either end of the control: the five rows above it, its first two,
// its last two and the five below (a row off the window is empty). A line
// whose frame is not presented ends without the field.
//
// Settings and bindings go to "fui_host.ini" in GENESIS_USER_DIR, else the
// current folder, and so does the remembered media ("rom.cfg", "disc.cfg",
// "bios.cfg"): never beside the program, so one run's choice cannot reach
// another test's run. An unknown option: one line naming it, exit 2.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/ferroxui_checksums.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/screens/card_manager_ui.h"
#include "launcher/screens/fui_pickers.h"
#include "launcher/screens/fui_shaders.h"
#include "tests/launcher/fake_cards.h"
#include "tests/launcher/fake_features.h"
#include "tests/launcher/fake_netplay.h"
#include "tests/launcher/mod_packages_fake.h"
#include "tests/launcher/mod_prep_fakes.h"

namespace {

int g_presents = 0;
bool g_open_cards = false;
int g_last_view = -1;
int g_last_player = -1;
bool g_card_export = false;
bool g_nav_log = false;

struct Options {
  std::string system = "SEGA GENESIS";
  std::string theme = "vask";
  std::string title = "fui_host";
  std::string rom;
  std::string provider;
  bool in_game = false;
  bool return_to_title = false;
  bool attach = false;
  std::string pick;  // MODE[:START], empty without --pick
  std::string cards;
  bool open_cards = false;
  std::string netplay;
  std::string nickname;
  bool restore_defaults = false;
  FakePrepKind provider_kind = FakePrepKind::kSync;
  int actions = 0;
  bool assist = false;
  int players = 0;
  bool pad_modes = false;
  std::vector<std::string> offers;
  bool card_export = false;
  std::string boxart;
  std::string disc;
  std::string artwork;
  bool media_locked = false;
  std::string error;
  std::string saves;
  std::string password;
  bool quick_mods = false;
  bool bios = false;
  std::string bios_name;
  std::string bios_path;
  bool pgo = false;
  int tpak = 0;
  bool solar = false;
  bool identity = false;
  std::string identity_note;
  bool profile_hotkeys = false;
  bool shaders = false;
  bool low_latency_audio = false;
  bool setup = false;
  bool setup_bios = false;
  bool setup_toolchain = false;
  int setup_discs = 0;
  int job_seconds = -1;  // -1 without --job-seconds
  bool mouse = false;
  bool motion = false;
  bool zapper = false;
  bool hide_bindings = false;
  bool camera_feature = false;
  bool all_options = false;
  bool rom_patch = false;
  bool nav_log = false;
};

// The build host's jobs: S seconds in tenths, each reported.
int g_job_seconds = 1;
int g_toolchain_installed = 0;

void fake_job_steps(FerroxLauncherCProgress progress, void* job) {
  const int steps = g_job_seconds * 10;
  for (int i = 0; i < steps; ++i) {
    char label[64];
    std::snprintf(label, sizeof label, "Step %d of %d", i + 1, steps);
    if (progress) progress(job, float(i) / float(steps), label);
    SDL_Delay(100);
  }
}

int32_t fake_prepare(const char* input, char* out, size_t out_size, char* message, size_t message_size,
                     FerroxLauncherCProgress progress, void* job) {
  fake_job_steps(progress, job);
  std::snprintf(out, out_size, "%s", input ? input : "");
  std::snprintf(message, message_size, "%s", "Prepared.");
  return 1;
}

int32_t fake_toolchain_present() { return g_toolchain_installed; }

int32_t fake_toolchain_ensure(int32_t, const char*, char* message, size_t message_size,
                              FerroxLauncherCProgress progress, void* job) {
  fake_job_steps(progress, job);
  g_toolchain_installed = 1;
  std::snprintf(message, message_size, "%s", "Toolchain installed.");
  return 1;
}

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
    else if (a == "--provider")
      ok = value(&o->provider) && (o->provider == "features" || o->provider == "packages" || fake_prep_kind(o->provider.c_str(), &o->provider_kind));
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
    else if (a == "--assist" || a == "--shortcuts") {
      std::string n;
      ok = value(&n) && !n.empty() && n.size() <= 2 && n.find_first_not_of("0123456789") == std::string::npos &&
           std::atoi(n.c_str()) >= 1 && std::atoi(n.c_str()) <= FERROX_LAUNCHER_ASSISTS;
      if (ok) {
        o->actions = std::atoi(n.c_str());
        o->assist = a == "--assist";
      }
    } else if (a == "--nickname")
      ok = value(&o->nickname);
    else if (a == "--restore-defaults")
      o->restore_defaults = true;
    else if (a == "--players") {
      std::string n;
      ok = value(&n) && !n.empty() && n.find_first_not_of("0123456789") == std::string::npos;
      if (ok) o->players = std::atoi(n.c_str());
    } else if (a == "--pad-modes")
      o->pad_modes = true;
    else if (a == "--offer")
      ok = value(&o->offers.emplace_back());
    else if (a == "--card-export")
      o->card_export = true;
    else if (a == "--boxart")
      ok = value(&o->boxart);
    else if (a == "--disc")
      ok = value(&o->disc);
    else if (a == "--artwork")
      ok = value(&o->artwork);
    else if (a == "--media-locked")
      o->media_locked = true;
    else if (a == "--mouse")
      o->mouse = true;
    else if (a == "--motion")
      o->motion = true;
    else if (a == "--zapper")
      o->zapper = true;
    else if (a == "--hide-bindings")
      o->hide_bindings = true;
    else if (a == "--camera-feature")
      o->camera_feature = true;
    else if (a == "--error")
      ok = value(&o->error);
    else if (a == "--saves")
      ok = value(&o->saves);
    else if (a == "--password")
      ok = value(&o->password);
    else if (a == "--quick-mods")
      o->quick_mods = true;
    else if (a == "--bios" || a.rfind("--bios=", 0) == 0) {
      o->bios = true;
      o->bios_name = a.size() > 7 ? a.substr(7) : "";
    } else if (a == "--bios-path")
      ok = value(&o->bios_path);
    else if (a == "--pgo")
      o->pgo = true;
    else if (a == "--tpak") {
      std::string n;
      ok = value(&n) && n.size() == 1 && n[0] >= '1' && n[0] <= '4';
      if (ok) o->tpak = n[0] - '0';
    } else if (a == "--solar")
      o->solar = true;
    else if (a == "--identity") {
      ok = value(&o->identity_note);
      o->identity = true;
    } else if (a == "--profile-hotkeys")
      o->profile_hotkeys = true;
    else if (a == "--shaders")
      o->shaders = true;
    else if (a == "--low-latency-audio")
      o->low_latency_audio = true;
    else if (a == "--setup")
      o->setup = true;
    else if (a == "--setup-bios")
      o->setup = o->setup_bios = true;
    else if (a == "--setup-toolchain")
      o->setup = o->setup_toolchain = true;
    else if (a == "--setup-discs" || a == "--job-seconds") {
      std::string n;
      ok = value(&n) && !n.empty() && n.size() <= 2 && n.find_first_not_of("0123456789") == std::string::npos;
      if (ok && a == "--setup-discs") {
        o->setup_discs = std::atoi(n.c_str());
        o->setup = true;
        ok = o->setup_discs >= 2 && o->setup_discs <= 8;
      } else if (ok) {
        o->job_seconds = std::atoi(n.c_str());
      }
    } else if (a == "--all-options")
      o->all_options = true;
    else if (a == "--rom-patch")
      o->rom_patch = true;
    else if (a == "--nav-log")
      o->nav_log = true;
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

const char* const kDiscNames[8] = {"disc1.cue", "disc2.cue", "disc3.cue", "disc4.cue",
                                   "disc5.cue", "disc6.cue", "disc7.cue", "disc8.cue"};

const char* const kLayoutNames[] = {"Single screen", "Side by side"};

// The low-latency audio provider of --low-latency-audio: one enabled
// feature with a buffer target and a diagnostics switch.
struct LowLatencyAudio {
  std::string target_ms = "70";
  std::string diagnostics = "false";
  std::vector<std::string> stored;
  FerroxLauncherCModProvider table{};
};
LowLatencyAudio g_audio;

int32_t lla_feature_count(void*) { return 1; }
int32_t lla_feature_get(void*, int32_t index, FerroxLauncherCModFeature* out) {
  if (index != 0 || !out) return 0;
  *out = {};
  std::snprintf(out->package_id, sizeof out->package_id, "low-latency-audio");
  std::snprintf(out->id, sizeof out->id, "psx.audio.low-latency");
  std::snprintf(out->label, sizeof out->label, "Low-latency audio");
  out->enabled = 1;
  out->option_count = 2;
  return 1;
}
int32_t lla_option_get(void*, const char*, const char*, int32_t index, FerroxLauncherCModOption* out) {
  if (!out || index < 0 || index > 1) return 0;
  *out = {};
  if (index == 0) {
    std::snprintf(out->key, sizeof out->key, "target_ms");
    std::snprintf(out->label, sizeof out->label, "Audio buffer");
    std::snprintf(out->value, sizeof out->value, "%s", g_audio.target_ms.c_str());
    out->type = FERROX_MOD_OPTION_INTEGER;
    out->minimum = 20;
    out->maximum = 180;
    out->step = 5;
  } else {
    std::snprintf(out->key, sizeof out->key, "diagnostics");
    std::snprintf(out->label, sizeof out->label, "Diagnostics");
    std::snprintf(out->value, sizeof out->value, "%s", g_audio.diagnostics.c_str());
  }
  return 1;
}
int32_t lla_option_set(void*, const char*, const char*, const char* key, const char* value) {
  const std::string k = key ? key : "", v = value ? value : "";
  if (k == "target_ms")
    g_audio.target_ms = v;
  else if (k == "diagnostics")
    g_audio.diagnostics = v;
  else
    return 0;
  g_audio.stored.push_back(k + "=" + v);
  return 1;
}

// Sets the display offer NAME; false for an unknown name.
bool offer(FerroxLauncherCIntegration* in, const std::string& name) {
  const std::pair<const char*, int32_t FerroxLauncherCIntegration::*> flags[] = {
      {"window-size", &FerroxLauncherCIntegration::window_size_offered},
      {"renderer", &FerroxLauncherCIntegration::renderer_offered},
      {"supersampling", &FerroxLauncherCIntegration::supersampling_offered},
      {"aa", &FerroxLauncherCIntegration::aa_offered},
      {"texture-filter", &FerroxLauncherCIntegration::texture_filter_offered},
      {"screen-model", &FerroxLauncherCIntegration::screen_kind_offered},
      {"frame-interp", &FerroxLauncherCIntegration::frame_interp_offered},
      {"skip-fmv", &FerroxLauncherCIntegration::skip_fmv_offered},
      {"fmv-filter", &FerroxLauncherCIntegration::fmv_filter_offered},
      {"integer-scale", &FerroxLauncherCIntegration::integer_scale_offered},
      {"hdpack", &FerroxLauncherCIntegration::hdpack_offered},
      {"linear-filter", &FerroxLauncherCIntegration::linear_filter_offered},
      {"affine", &FerroxLauncherCIntegration::affine_filter_offered},
      {"frame-blend", &FerroxLauncherCIntegration::frame_blend_offered},
      {"run-ahead", &FerroxLauncherCIntegration::run_ahead_offered},
      {"rewind", &FerroxLauncherCIntegration::rewind_offered},
      {"vsync", &FerroxLauncherCIntegration::vsync_offered},
      {"vrr", &FerroxLauncherCIntegration::vrr_offered},
      {"scanlines", &FerroxLauncherCIntegration::scanlines_offered},
      {"shader", &FerroxLauncherCIntegration::shader_offered},
      {"pipeline", &FerroxLauncherCIntegration::render_pipeline_offered},
  };
  for (const auto& f : flags)
    if (name == f.first) {
      in->*(f.second) = 1;
      return true;
    }
  if (name == "layout") {
    in->display_layout_offered = 1;
    in->display_layout_names = kLayoutNames;
    in->display_layout_count = 2;
    return true;
  }
  if (name == "aspect") {
    in->aspect_mask = 7;
    return true;
  }
  return false;
}

// The --bios check: a chosen file is usable when it exists; without one, a
// file of the BIOS's name beside the game, or the built-in BIOS unnamed.
int32_t bios_check(void* user, const char* bios_path, const char* rom_path, FerroxLauncherCBiosCheck* result) {
  const std::string& name = *static_cast<const std::string*>(user);
  std::string file;
  if (bios_path && bios_path[0]) {
    file = bios_path;
  } else if (name.empty()) {
    result->usable = 1;
    return 1;
  } else if (rom_path && rom_path[0]) {
    const std::string rom = rom_path;
    const size_t slash = rom.find_last_of('/');
    file = (slash == std::string::npos ? std::string(".") : rom.substr(0, slash)) + "/" + name;
  }
  FILE* f = file.empty() ? nullptr : std::fopen(file.c_str(), "rb");
  if (f) std::fclose(f);
  result->usable = f != nullptr;
  if (!f && bios_path && bios_path[0]) std::snprintf(result->text, sizeof result->text, "BIOS file not found.");
  return 1;
}

// The --pgo job: this host builds nothing.
int32_t pgo_job(const char*, char*, size_t, char* message, size_t message_size, FerroxLauncherCProgress, void*) {
  std::snprintf(message, message_size, "fui_host builds nothing.");
  return 0;
}

// The --nav-log line of the frame being drawn, printed at its present.
struct NavLine {
  bool pending = false;
  std::string text;
  bool shown = false;                    // the focus rectangle is meant to show
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the control, in framebuffer pixels
};
NavLine g_nav_line;

void flush_nav_line(const std::string& ring) {
  if (!g_nav_line.pending) return;
  g_nav_line.pending = false;
  std::fprintf(stderr, "%s%s\n", g_nav_line.text.c_str(), ring.c_str());
}

// Rows y..y+h-1 of the frame about to be presented, all columns, as RGBA
// rows top to bottom; false when none can be read.
bool read_rows(LauncherPlatform* platform, int y, int h, std::vector<unsigned char>* rgba) {
  const int w = platform->drawable_width;
  rgba->assign(size_t(w) * size_t(h) * 4, 0);
  if (platform->renderer) {
    const SDL_Rect rect{0, y, w, h};
    return SDL_RenderReadPixels(platform->renderer, &rect, SDL_PIXELFORMAT_RGBA32, rgba->data(), w * 4) == 0;
  }
  std::vector<unsigned char> up(rgba->size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, platform->drawable_height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
  for (int r = 0; r < h; ++r)
    std::memcpy(rgba->data() + size_t(r) * w * 4, up.data() + size_t(h - 1 - r) * w * 4, size_t(w) * 4);
  return true;
}

// The pixels around the control of the pending line, as " ring=S:ROWS".
std::string ring_pixels(LauncherPlatform* platform) {
  constexpr int kBand = 7;  // rows of a side: five outside, two inside
  const NavLine& l = g_nav_line;
  std::string out = std::string(" ring=") + (l.shown ? "1" : "0") + ":";
  const int W = platform ? platform->drawable_width : 0, H = platform ? platform->drawable_height : 0;
  const int left = std::max(0, int(l.x0) + 12), right = std::min(W, int(l.x1) - 12);
  const int columns = std::min(16, std::max(0, right - left));
  for (int side = 0; side < 2; ++side) {
    const int edge = side == 0 ? int(l.y0) - 5 : int(l.y1) - 2;
    const int top = std::max(0, edge), bottom = std::min(H, edge + kBand);
    std::vector<unsigned char> rows;
    const bool read = columns > 0 && bottom > top && read_rows(platform, top, bottom - top, &rows);
    for (int y = edge; y < edge + kBand; ++y) {
      if (side || y > edge) out += "/";
      if (!read || y < top || y >= bottom) continue;
      for (int c = 0; c < columns; ++c) {
        const unsigned char* px = rows.data() + (size_t(y - top) * W + size_t(left + (right - left) * c / columns)) * 4;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%02X%02X%02X", c ? "," : "", px[0], px[1], px[2]);
        out += hex;
      }
    }
  }
  return out;
}

// The focused control of --nav-log, logged when it or the body's scroll
// changes. The body is the child of the launcher's window that holds the
// focused control's region.
void log_nav() {
  static ImGuiID last_id = 0;
  static float last_x = -1.0f, last_y = -1.0f, last_scroll = -1.0f;
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g || !g->NavId || !g->NavWindow) return;
  ImGuiWindow* w = g->NavWindow;
  const ImRect r = ImGui::WindowRectRelToAbs(w, w->NavRectRel[g->NavLayer]);
  const ImGuiWindow* body = w;
  while (body && body->ParentWindow && body->ParentWindow->ParentWindow) body = body->ParentWindow;
  const bool in_body = body && body->ParentWindow && std::strcmp(body->ParentWindow->Name, "##launcher") == 0;
  const float scroll = in_body ? body->Scroll.y : 0.0f;
  if (g->NavId == last_id && r.Min.x == last_x && r.Min.y == last_y && scroll == last_scroll) return;
  last_id = g->NavId;
  last_x = r.Min.x;
  last_y = r.Min.y;
  last_scroll = scroll;
  flush_nav_line("");  // its frame was not presented
  char text[256];
  const int n = std::snprintf(text, sizeof text, "nav=%08X x=%.0f y=%.0f w=%.0f h=%.0f ", unsigned(g->NavId),
                              r.Min.x, r.Min.y, r.GetWidth(), r.GetHeight());
  if (in_body) {
    float seen_top = w->InnerClipRect.Min.y, seen_bottom = w->InnerClipRect.Max.y;
    for (const ImGuiWindow* up = w->ParentWindow; up && up != body->ParentWindow; up = up->ParentWindow) {
      seen_top = std::max(seen_top, up->InnerClipRect.Min.y);
      seen_bottom = std::min(seen_bottom, up->InnerClipRect.Max.y);
    }
    std::snprintf(text + n, sizeof text - size_t(n), "body=%.0f,%.0f scroll=%.0f at=%.0f seen=%.0f,%.0f",
                  body->Pos.y, body->Pos.y + body->Size.y, scroll, r.Min.y - body->DC.CursorStartPos.y, seen_top,
                  std::max(seen_top, seen_bottom));
  } else {
    std::snprintf(text + n, sizeof text - size_t(n), "body=none");
  }
  const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
  g_nav_line.pending = true;
  g_nav_line.text = text;
  g_nav_line.shown = fui_imgui_nav_cursor_shown();
  g_nav_line.x0 = r.Min.x * scale.x;
  g_nav_line.y0 = r.Min.y * scale.y;
  g_nav_line.x1 = r.Max.x * scale.x;
  g_nav_line.y1 = r.Max.y * scale.y;
}

}  // namespace

// The launcher's presents, counted (linker --wrap).
void real_platform_present(LauncherPlatform*) __asm__("__real__Z25launcher_platform_presentP16LauncherPlatform");
void wrap_platform_present(LauncherPlatform* platform)
    __asm__("__wrap__Z25launcher_platform_presentP16LauncherPlatform");
void wrap_platform_present(LauncherPlatform* platform) {
  if (g_nav_line.pending) flush_nav_line(ring_pixels(platform));
  ++g_presents;
  real_platform_present(platform);
}

// The memory-card manager's window, drawn every frame (linker --wrap): the
// first one opens the manager when asked to and hands the --pick request
// over.
void real_cards_draw(LauncherModel*) __asm__("__real__ZN15card_manager_ui4drawEP13LauncherModel");
void wrap_cards_draw(LauncherModel* model) __asm__("__wrap__ZN15card_manager_ui4drawEP13LauncherModel");
void wrap_cards_draw(LauncherModel* model) {
  g_last_view = model->view;
  g_last_player = model->current_player;
  if (g_nav_log) log_nav();
  if (const Options* o = g_first_frame) {
    g_first_frame = nullptr;
    if (!o->disc.empty()) std::snprintf(model->disc_serial, sizeof model->disc_serial, "%s", o->disc.c_str());
    if (!o->artwork.empty()) model->artwork_dir = o->artwork.c_str();
    if (o->media_locked) model->media_locked = 1;
    if (!o->error.empty()) std::snprintf(model->error_text, sizeof model->error_text, "%s", o->error.c_str());
    if (o->profile_hotkeys) model->open_launcher_hotkey = 1;
    if (o->job_seconds >= 0 && !o->setup)
      launcher_model_start_prepare_disc(model, o->rom.empty() ? "job.bin" : o->rom.c_str());
    if (o->hide_bindings) model->bindings_hidden = 1;
  }
  if (g_open_cards) {
    g_open_cards = false;
    card_manager_ui::open_manager(model);
    if (g_card_export) {
      card_manager_ui::cards[0].selected = 0;
      card_manager_ui::request_export(0);
    }
  }
  if (g_pick_pending) {
    g_pick_pending = false;
    ui_pick(model, std::move(g_pick));
  }
  real_cards_draw(model);
}

namespace {

// The remembered media, kept by this host in its folder (the launcher's
// media hand-back) instead of beside the program.
std::string g_media_folder;

void write_media_line(const char* name, const std::string& text) {
  if (FILE* f = std::fopen((g_media_folder + name).c_str(), "wb")) {
    std::fprintf(f, "%s\n", text.c_str());
    std::fclose(f);
  }
}

void media_saved(void*, const char* rom_path, const char* bios_path) {
  const std::string rom = rom_path ? rom_path : "";
  write_media_line("rom.cfg", rom);
  write_media_line("disc.cfg", rom);
  write_media_line("bios.cfg", bios_path ? bios_path : "");
}

void discs_saved(void*, const char* const* disc_paths, int32_t count, const char* bios_path) {
  std::string discs;
  for (int32_t i = 0; i < count; ++i) discs += (i ? "\n" : "") + std::string(disc_paths[i] ? disc_paths[i] : "");
  write_media_line("rom.cfg", count > 0 && disc_paths[0] ? disc_paths[0] : "");
  write_media_line("disc.cfg", discs);
  write_media_line("bios.cfg", bios_path ? bios_path : "");
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) return 2;
  g_pick_pending = !o.pick.empty();
  g_nav_log = o.nav_log;

  const char* user_dir = std::getenv("GENESIS_USER_DIR");
  const std::string ini = (user_dir && *user_dir ? std::string(user_dir) + "/" : std::string()) + "fui_host.ini";
  std::error_code no_folder;
  g_media_folder = (user_dir && *user_dir ? std::string(user_dir) : std::filesystem::current_path(no_folder).string()) + "/";
  const std::string rom_cache = g_media_folder + "rom.cfg";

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
  integration.rom_cache_path = rom_cache.c_str();
  integration.host_saves_media = 1;
  integration.media_saved = media_saved;
  integration.discs_saved = discs_saved;
  integration.binds_path = ini.c_str();
  integration.in_game = o.in_game;
  integration.title_return = o.return_to_title;
  for (const std::string& name : o.offers)
    if (!offer(&integration, name)) {
      std::fprintf(stderr, "fui_host: unknown offer: %s\n", name.c_str());
      return 2;
    }
  const FerroxLauncherCSettings defaults = settings;
  if (o.restore_defaults) integration.default_settings = &defaults;
  std::unique_ptr<FakePrepProvider> provider;
  if (!o.provider.empty() && o.provider != "features" && o.provider != "packages") {
    provider = std::make_unique<FakePrepProvider>(o.provider_kind);
    integration.mods = provider->table();
  }
  integration.players = o.players;
  if (!o.saves.empty()) integration.save_path = o.saves.c_str();
  if (!o.password.empty()) integration.password_file = o.password.c_str();
  integration.quick_mods_offered = o.quick_mods;
  if (o.pad_modes) integration.pad_modes_offered = integration.per_player_pad_modes = 1;
  FakeCards cards;
  if (!o.cards.empty()) {
    integration.card_service = cards.table();
    for (int slot = 0; slot < 2; ++slot)
      std::snprintf(settings.memcard_path[slot], sizeof settings.memcard_path[slot], "%s/card%d.txt", o.cards.c_str(),
                    slot + 1);
    g_open_cards = o.open_cards;
    g_card_export = o.card_export;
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
  std::vector<std::string> action_names;
  std::vector<const char*> action_labels;
  int32_t default_keys[FERROX_LAUNCHER_ASSISTS] = {};
  int32_t default_pads[FERROX_LAUNCHER_ASSISTS] = {};
  if (o.actions > 0) {
    for (int i = 0; i < o.actions; ++i) {
      action_names.push_back("Shortcut " + std::to_string(i + 1));
      default_keys[i] = i < 12 ? SDL_SCANCODE_F1 + i : 0;
      default_pads[i] = i + 1;
    }
    for (const std::string& name : action_names) action_labels.push_back(name.c_str());
    integration.assist_names = action_labels.data();
    integration.assist_count = o.actions;
    integration.assist_offered = o.assist;
    integration.assist_default_keys = default_keys;
    integration.assist_default_pads = default_pads;
    integration.fast_forward_scale = 10;
    integration.fast_forward_min = 20;
    integration.fast_forward_max = 50;
  }
  FakeFeatures features;
  if (o.provider == "features") integration.mods = features.table();
  if (o.bios) {
    integration.media_setup = 1;
    if (!o.bios_name.empty()) integration.bios_label = o.bios_name.c_str();
    integration.bios_check = bios_check;
    integration.bios_check_user = &o.bios_name;
  }
  if (!o.bios_path.empty())
    std::snprintf(settings.bios_path, sizeof settings.bios_path, "%s", o.bios_path.c_str());
  if (o.pgo) integration.pgo = pgo_job;
  if (o.tpak > 0) {
    integration.tpak_offered = 1;
    integration.tpak_ports = o.tpak;
    if (integration.players < o.tpak) integration.players = o.tpak;
    for (int port = 0; port < 4; ++port) settings.tpak_state[port] = port < o.tpak && port % 2 == 1 ? 1 : -1;
  }
  if (o.solar) integration.solar_offered = 1;
  if (o.identity) {
    integration.identity_offered = 1;
    integration.identity_note = o.identity_note.c_str();
  }
  if (o.profile_hotkeys) integration.hotkeys_offered = 1;
  if (o.shaders) {
    integration.shader_offered = 1;
    std::error_code ec;
    shader_presets_use_root(std::filesystem::absolute("shaders", ec).generic_string());
  }
  if (o.low_latency_audio) {
    g_audio.table.feature_count = lla_feature_count;
    g_audio.table.feature_get = lla_feature_get;
    g_audio.table.option_get = lla_option_get;
    g_audio.table.option_set = lla_option_set;
    integration.mods = &g_audio.table;
  }
  FerroxLauncherCDisc discs[8] = {};
  if (o.job_seconds >= 0) g_job_seconds = o.job_seconds;
  if (o.setup || o.job_seconds >= 0) {
    integration.build_offered = 1;
    integration.disc_prepare = fake_prepare;
  }
  if (o.setup) {
    integration.setup_wizard = 1;
    integration.force_setup = 1;
    if (o.setup_bios) {
      integration.media_setup = 1;
      integration.bios_label = "BIOS";
    }
    if (o.setup_toolchain) {
      integration.toolchain_offered = 1;
      integration.toolchain_present = fake_toolchain_present;
      integration.toolchain_ensure = fake_toolchain_ensure;
    }
    if (o.setup_discs > 0) {
      // Each disc suggests "disc<n>.cue" in the working folder.
      for (int i = 0; i < o.setup_discs; ++i) {
        discs[i].number = i + 1;
        discs[i].default_path = kDiscNames[i];
      }
      integration.discs = discs;
      integration.disc_count = o.setup_discs;
    }
  }
  if (o.camera_feature) {
    FakeFeatures::Feature voxel = FakeFeatures::Feature::of("voxel", "voxel-pack", "Voxel 3D", "Video");
    voxel.enabled = 1;
    voxel.camera = 1;
    features.features = {voxel};
    integration.mods = features.table();
  }
  if (o.mouse) integration.mouse_offered = integration.mouse_source_offered = 1;
  if (o.motion) integration.gyro_offered = 1;
  if (o.zapper) integration.light_gun_offered = 1;
  if (o.provider == "features" && o.all_options) features.add_all_options();
  FakePackages packages;
  if (o.provider == "packages") integration.mods = packages.table();
  if (o.rom_patch) {
    integration.rom_patch_offered = 1;
    integration.rom_patch_label = "The patch is applied to a copy of the ROM when you press PLAY.";
  }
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
  if (o.actions > 0) {
    std::string keys, pads;
    for (int i = 0; i < o.actions; ++i) {
      keys += (i ? "," : "") + std::to_string(settings.assist_keys[i]);
      pads += (i ? "," : "") + std::to_string(settings.assist_pads[i]);
    }
    std::printf("assist_keys=%s assist_pads=%s ff=%d ff_mode=%d\n", keys.c_str(), pads.c_str(),
                int(settings.fast_forward_speed), int(settings.fast_forward_mode));
  }
  if (o.bios || o.tpak > 0 || o.solar || o.identity)
    std::printf("bios=%s solar=%d zip=%s tpak=%d,%d,%d,%d identity=%s\n", settings.bios_path,
                int(settings.solar_source), settings.solar_zip, int(settings.tpak_state[0]), int(settings.tpak_state[1]),
                int(settings.tpak_state[2]), int(settings.tpak_state[3]), settings.identity_name);
  std::printf("view=%d player=%d sources=%d,%d pad_modes=%d,%d\n", g_last_view, g_last_player,
              int(settings.SourceP1[0]), int(settings.SourceP1[1]), int(settings.pad_mode[0]),
              int(settings.pad_mode[1]));
  std::printf("scale=%d fullscreen=%d filter=%d volume=%d\n", int(settings.WindowScale), int(settings.Fullscreen),
              int(settings.LinearFiltering), int(settings.Volume));
  flush_nav_line("");
  std::fprintf(stderr, "presents=%d\n", g_presents);
  if (o.provider == "features")
    for (const std::string& call : features.calls)
      if (call.rfind("feature_enable", 0) == 0 || call.rfind("install", 0) == 0 || call.rfind("quick", 0) == 0 ||
          call.rfind("import", 0) == 0 || call.rfind("option_set", 0) == 0)
        std::printf("[fake-mods] %s\n", call.c_str());
  for (const std::string& stored : g_audio.stored) std::printf("[fake-audio] %s\n", stored.c_str());
  if (o.provider == "packages")
    for (const std::string& call : packages.calls)
      if (call.rfind("enable", 0) == 0 || call.rfind("remove", 0) == 0 || call.rfind("version", 0) == 0 ||
          call.rfind("install", 0) == 0 || call.rfind("option_set", 0) == 0)
        std::printf("[fake-packages] %s\n", call.c_str());
  std::fflush(stdout);

  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  if (o.attach) SDL_Quit();
  return 0;
}
