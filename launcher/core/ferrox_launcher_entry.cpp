// The launcher's C entry: one session from the host's two records to the
// result and the ROM to play (the netplay hand-off, the window and its size
// file, the model, the bindings, the theme, the screens, the commit), and its
// two companions, the last relaunch program and the SDL-quit switch.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "launcher/binds/launcher_binds.h"
#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_handoff.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_pickers.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_services.h"
#include "launcher/core/launcher_settings.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/launcher_backend.h"
#include "platform/files.h"

namespace {

// The program of the last relaunch result; empty until a call returns 3.
char g_last_relaunch_exe[512];

enum : int {
  kDefaultWidth = 1100,
  kDefaultHeight = 880,
  kSizeMin = 200,
  kSizeMax = 16384,
  kWindowIniPath = 1024,  // bytes of the size file's path
  kWindowIniLine = 256,   // a line of at most 255 bytes and its NUL
  kWindowIniRoom = 21,    // what the path needs beyond the folder part
};

constexpr const char kWindowIni[] = "launcher-window.ini";
constexpr const char kWidthKey[] = "logical_width=";
constexpr const char kHeightKey[] = "logical_height=";

// "launcher-window.ini" beside settings_path (the part up to and including
// its last "/" or "\"), or bare for the working folder. False when it does
// not fit.
bool window_ini_path(const char* settings_path, char* out, size_t size) {
  size_t folder = 0;
  for (size_t i = 0; settings_path[i]; ++i)
    if (settings_path[i] == '/' || settings_path[i] == '\\') folder = i + 1;
  if (folder + kWindowIniRoom > size) return false;
  std::memcpy(out, settings_path, folder);
  std::memcpy(out + folder, kWindowIni, sizeof kWindowIni);
  return true;
}

// A size from 200 to 16384 followed by nothing but tabs, line ends and
// blanks; 0 when invalid.
int size_value(const char* text) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < kSizeMin || v > kSizeMax) return 0;
  for (; *end; ++end)
    if (*end != '\t' && *end != '\n' && *end != '\r' && *end != ' ') return 0;
  return int(v);
}

void window_ini_line(const char* line, int* width, int* height) {
  if (std::strncmp(line, kWidthKey, sizeof kWidthKey - 1) == 0)
    *width = size_value(line + sizeof kWidthKey - 1);
  else if (std::strncmp(line, kHeightKey, sizeof kHeightKey - 1) == 0)
    *height = size_value(line + sizeof kHeightKey - 1);
}

// The last width and height lines of the file; 1100 x 880 unless both are
// valid (also when the file is missing or unreadable). Lines are taken as
// fgets would with a 256-byte buffer.
void window_ini_read(const char* path, int* out_width, int* out_height) {
  int width = 0, height = 0;
  const int fd = platform_file_open_regular(path, nullptr);
  if (fd >= 0) {
    char chunk[4096];
    char line[kWindowIniLine];
    size_t used = 0;
    for (;;) {
      const long long n = platform_file_read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      for (long long i = 0; i < n; ++i) {
        line[used++] = chunk[i];
        if (chunk[i] == '\n' || used == sizeof line - 1) {
          line[used] = 0;
          window_ini_line(line, &width, &height);
          used = 0;
        }
      }
    }
    if (used) {
      line[used] = 0;
      window_ini_line(line, &width, &height);
    }
    platform_file_close(fd);
  }
  const bool valid = width != 0 && height != 0;
  *out_width = valid ? width : kDefaultWidth;
  *out_height = valid ? height : kDefaultHeight;
}

bool size_in_range(int32_t v) { return v >= kSizeMin && v <= kSizeMax; }

// Rewrites the size file whole; a file that cannot be stored is left out.
void window_ini_write(const char* path, int width, int height) {
  char text[128];
  const int n = std::snprintf(text, sizeof text,
                              "# Launcher dimensions in logical UI units.\nlogical_width=%d\nlogical_height=%d\n",
                              width, height);
  if (n > 0 && size_t(n) < sizeof text)
    platform_atomic_store_in_place(platform_atomic_file_store(path, text, size_t(n)), path, "launcher");
}

}  // namespace

FerroxLauncherCResult ferrox_launcher_run_window(const char* title, FerroxLauncherCSettings* settings,
                                                 const FerroxLauncherCIntegration* integration, const char*,
                                                 const char* default_rom_path, char* out_rom_path, size_t out_size) {
  g_last_relaunch_exe[0] = 0;
  if (launcher_file_picker_selftest()) return FERROX_LAUNCHER_FAILED;
  const int handoff = ferrox_launcher_netplay_handoff(settings, integration, default_rom_path, out_rom_path, out_size);
  if (handoff >= 0) return FerroxLauncherCResult(handoff);
  launcher_boot_timing_mark("fui:run_window:enter");
  // What a killed run of this or another program left in the folders this
  // run writes into.
  lm_sweep_stale_temporaries(integration, default_rom_path);

  int width = kDefaultWidth, height = kDefaultHeight;
  char ini_path[kWindowIniPath];
  bool have_ini = false;
  if (integration && integration->settings_path && integration->settings_path[0]) {
    have_ini = window_ini_path(integration->settings_path, ini_path, sizeof ini_path);
    if (have_ini) window_ini_read(ini_path, &width, &height);
  }

  LauncherModel* model = new (std::nothrow) LauncherModel();
  if (!model) return FERROX_LAUNCHER_FAILED;
  LauncherPlatform platform = {};
  const bool attach = integration && (integration->sdl_window || integration->sdl_renderer);
  const bool opened = attach
                          ? launcher_platform_attach_sdl2(&platform, integration->sdl_window, integration->sdl_renderer)
                          : launcher_platform_open(&platform, title && title[0] ? title : "Launcher", width, height);
  if (!opened) {
    delete model;
    return FERROX_LAUNCHER_FAILED;
  }
  if (integration) launcher_platform_set_icon(&platform, integration->icon);

  if (!integration || !integration->in_game) launcher_settings_load(settings, integration);
  launcher_model_init(model, settings, integration, default_rom_path);
  model->snes_host = uint8_t(launcher_settings_supported(integration));
  launcher_binds_load(model, integration ? integration->settings_path : nullptr,
                      integration ? integration->binds_path : nullptr);
  const FerroxLauncherCSettings start = model->settings;
  launcher_boot_timing_mark("fui:model+binds_ready");

  LauncherTheme theme;
  launcher_theme_by_name(&theme, integration ? integration->theme : nullptr);
  const int end = launcher_backend_run(&platform, model, &theme);

  if (!platform.attached && have_ini && size_in_range(platform.logical_width) &&
      size_in_range(platform.logical_height))
    window_ini_write(ini_path, platform.logical_width, platform.logical_height);
  launcher_platform_close(&platform);
  launcher_boot_timing_mark("fui:platform_closed");

  if (model->host_abort) {
    delete model;
    return FERROX_LAUNCHER_HOST_ENDED;
  }
  launcher_model_commit(model, settings);
  launcher_settings_save(&model->settings, &start, integration);

  FerroxLauncherCResult result;
  if (end == 1 || end == 3) {
    if (out_rom_path && out_size) {
      const char* rom = launcher_model_effective_rom_path(model);
      if (!rom || !rom[0]) rom = default_rom_path ? default_rom_path : "";
      std::snprintf(out_rom_path, out_size, "%s", rom);
    }
    if (end == 3 && model->relaunch_path[0])
      std::snprintf(g_last_relaunch_exe, sizeof g_last_relaunch_exe, "%.511s", model->relaunch_path);
    result = end == 1 ? FERROX_LAUNCHER_PLAY : FERROX_LAUNCHER_RELAUNCH;
  } else {
    if (settings) std::memset(settings->netplay_match, 0, sizeof settings->netplay_match);
    result = end == 4 ? FERROX_LAUNCHER_RETURN_TO_TITLE : FERROX_LAUNCHER_CLOSED;
  }
  delete model;
  return result;
}

int32_t ferrox_launcher_relaunch_exe(char* buffer, size_t size) {
  if (!buffer || !size || !g_last_relaunch_exe[0]) return 0;
  std::snprintf(buffer, size, "%s", g_last_relaunch_exe);
  return 1;
}

void ferrox_launcher_set_preserve_sdl(int32_t preserve) { launcher_platform_set_quit_sdl(preserve == 0); }
