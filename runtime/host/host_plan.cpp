// Start-up decisions from their inputs: window size, the in-game menu's
// catalogue with the runner's rows, debug.ini, the server port, ROM read.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/host/crash_report.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_main_internal.h"

// ---- Window size -----------------------------------------------------------

HostWindowPlan host_window_plan(int32_t window_scale, int video_enabled, uint32_t aspect_w, uint32_t aspect_h,
                                int legacy_request, int layout_widescreen, int32_t cells, int32_t option_w,
                                int32_t option_h) {
  // Clamped to 1 to 8 before any size is derived from it.
  const int32_t scale = window_scale < 1 ? 1 : window_scale > 8 ? 8 : window_scale;
  HostWindowPlan plan = {320 * scale, 224 * scale, "4:3"};
  if (video_enabled) {
    // 3584 is 224 x 16, and adding 4 before dividing by 9 rounds to the nearest pixel: scale 1
    // gives 398, scale 3 gives 1195.
    plan.width = (3584 * scale + 4) / 9;  // 16:9 at 224 lines
    plan.label = "16:9 widescreen";
  } else if (legacy_request && layout_widescreen) {
    // Both sides share the factor cells + 20, so the shape is exactly 16:9; with 0 cells at scale
    // 1 it is 320 x 180.
    plan.width = 16 * (cells + 20) * scale;
    plan.height = 9 * (cells + 20) * scale;
    plan.label = "16:9 widescreen";
  } else if (aspect_w && aspect_h) {
    // The unscaled height is cut to a whole number first and then scaled, so it stays a multiple
    // of scale. 4:3 at scale 3 gives 240 x 3 = 720.
    plan.height = int32_t(320 * aspect_h / aspect_w) * scale;
  }
  // Both sizes must be positive; one alone is ignored. The label keeps the choice made above.
  if (option_w > 0 && option_h > 0) {
    plan.width = option_w;
    plan.height = option_h;
  }
  return plan;
}

// Shrinks a window to the available area in proportion and does not enlarge it. 1280 x 896 in 1000
// x 800 compares 1,024,000 with 896,000, so the width limits and the result is 1000 x 700.
void host_window_fit(int32_t* width, int32_t* height, int32_t avail_w, int32_t avail_h) {
  // Widened to 64 bits so that the cross products below cannot overflow.
  const int64_t w = *width, h = *height;
  if (avail_w <= 0 || avail_h <= 0 || w <= 0 || h <= 0 || (w <= avail_w && h <= avail_h)) return;
  if (w * avail_h >= h * avail_w) {  // the width limits it
    *width = avail_w;
    *height = int32_t(h * avail_w / w);
  } else {
    *width = int32_t(w * avail_h / h);
    *height = avail_h;
  }
  // The division can round a very thin window down to 0.
  if (*width < 1) *width = 1;
  if (*height < 1) *height = 1;
}

// ---- HD internal scale ------------------------------------------------------

int host_hd_scale_fit(int scale, int max_w, int max_h) {
  // Steps down until 320 x s by 240 x s fits; a limit of 0 or less does not count. Scale 8 within
  // 2048 x 2048 ends at 6 (1920 x 1440). The answer is at least 1, even where 1 does not fit.
  int s = scale < 1 ? 1 : scale;
  while (s > 1 && ((max_w > 0 && 320 * s > max_w) || (max_h > 0 && 240 * s > max_h))) --s;
  return s;
}

// ---- In-game menu catalogue -------------------------------------------------

namespace {

// A choice row's bounds are positions in its array, so four entries go with 0 to 3. Adding an
// entry means raising the row's upper bound too.
const char* const kAspectChoices[] = {"Adaptive", "16:9", "21:9", "32:9 (experimental)"};
const char* const kRateChoices[] = {"Off (original rate)", "120 Hz", "144 Hz", "Display refresh rate"};
const char* const kScaleChoices[] = {"Native", "2x", "4x", "8x", "16x", "32x", "64x"};

const FerroxRuntimeUiItem kWideRows[] = {
    {"mods.widescreen.enabled", "Mods", "Widescreen",
     "Opt-in custom scene renderer with expanded objects and screen-anchored HUD.", FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1,
     nullptr, 0, nullptr},
    {"mods.widescreen.aspect", "Mods", "Aspect ratio", "Adaptive follows the whole window without a 32:9 cap.",
     FERROX_RUNTIME_UI_CHOICE, 0, 3, 1, kAspectChoices, 0, nullptr},
};
// Kept apart from the widescreen rows because it depends on interp_frame alone.
const FerroxRuntimeUiItem kRateRow = {
    "video.presentation_rate", "Mods", "High refresh rate",
    "Smooth camera and actors between original ticks; one tick of visual latency. Game and audio speed stay "
    "unchanged.",
    FERROX_RUNTIME_UI_CHOICE, 0, 3, 1, kRateChoices, 0, nullptr};
const FerroxRuntimeUiItem kAlwaysRows[] = {
    {"audio.bypass_filter", "Audio", "Unfiltered audio",
     "Bypass native hardware low-pass filters. A separate enhanced FM path retains its own sound.", FERROX_RUNTIME_UI_TOGGLE,
     0, 1, 1, nullptr, 0, nullptr},
    {"video.internal_resolution", "Video", "Internal resolution (restart)",
     "Applies next launch. Unsupported hardware keeps native presentation.", FERROX_RUNTIME_UI_CHOICE, 0, 6, 1,
     kScaleChoices, 0, nullptr},
};
const FerroxRuntimeUiItem kStateRows[] = {
    {"states.slot", "Save states", "Slot",
     "Shift+F1..F6/F9 save, hold F1..F6/F9 to load, hold Ctrl+F7/F8 for 7 and 8. F7 slot menu, F8 rewind.",
     FERROX_RUNTIME_UI_RANGE, 1, 9, 1, nullptr, 0, nullptr},
    {"states.save", "Save states", "Save state",
     "Capture the next completed gameplay tick in this slot (overwrites its previous quickstate).", FERROX_RUNTIME_UI_ACTION,
     0, 0, 1, nullptr, 0, nullptr},
    {"states.load", "Save states", "Load state",
     "Restore this build's quickstate. Character/mod/video setup must match. Unsaved gameplay is replaced.",
     FERROX_RUNTIME_UI_ACTION, 0, 0, 1, nullptr, 0, nullptr},
};

}  // namespace

// On 0 the rows and count still describe the runner's own rows, since count is stored before the
// game's are checked. The runner adds up to 8 rows without a bounds check, so rows needs room for
// FERROX_UI_MAX_ROWS.
int host_catalogue_build(const GameSpec* spec, int states_allowed, FerroxRuntimeUiItem* rows, size_t* count) {
  size_t n = 0;
  auto add = [&](const FerroxRuntimeUiItem* from, size_t k) {
    for (size_t i = 0; i < k; ++i) rows[n++] = from[i];
  };
  if (game_video_full(spec->video)) add(kWideRows, 2);
  if (spec->video && spec->video->interp_frame) add(&kRateRow, 1);
  add(kAlwaysRows, 2);
  if (states_allowed) add(kStateRows, 3);
  *count = n;
  const uint64_t game = spec->runtime_item_count;
  if (game && !spec->runtime_items) return 0;
  // Comparing with the room left, instead of adding to n, keeps a huge game count from
  // overflowing.
  if (game > FERROX_UI_MAX_ROWS - n) return 0;
  add(spec->runtime_items, size_t(game));
  *count = n;
  return 1;
}

uint32_t host_catalogue_features(const GameSpec* spec, int layout_columns) {
  // The view modes are the runner's side columns: a game whose layout offers
  // none would show the same 4:3 picture under every choice.
  if (game_video_full(spec->video) || !layout_columns) return FERROX_UI_FEATURES_NO_VIEW_MODE;
  return FERROX_UI_FEATURES_HOST;
}

// ---- debug.ini and the command-server port ----------------------------------

namespace {

// Works in place: the result points into s, and trailing blanks and the characters of also are
// overwritten with terminators. The test on n stops an all-blank text from being read before its
// start.
char* trim(char* s, const char* also) {
  while (*s == ' ' || *s == '\t') ++s;
  size_t n = strlen(s);
  while (n && (s[n - 1] == ' ' || s[n - 1] == '\t' || strchr(also, s[n - 1]))) s[--n] = 0;
  return s;
}

void copy_text(char* out, size_t cap, const char* text) { snprintf(out, cap, "%s", text); }

}  // namespace

int host_debug_ini_read(const char* path, HostDebugIni* out) {
  // Cleared first, so a 0 return leaves every setting as not given.
  memset(out, 0, sizeof *out);
  // Regular files only: a FIFO in the user folder would stall the start.
  FILE* f = path ? platform_file_read_stream(path, 0) : nullptr;
  if (!f) {
    // A file that does not exist is the normal case and stays silent; other failures are reported.
    if (path && errno != ENOENT)
      fprintf(stderr, "[debug] %s: %s; ignored (no command server from it)\n", path, platform_file_open_error(errno));
    return 0;
  }
  char line[257];
  while (fgets(line, sizeof line, f)) {
    // A line longer than 255 characters goes on as the next one.
    char* eq = strchr(line, '=');
    // Blank lines and section headings have no "=" and drop out here.
    if (!eq) continue;
    *eq = 0;
    const char* key = trim(line, "\r\n");
    // The split is at the first "=", so a value may contain more of them.
    const char* value = trim(eq + 1, "\r\n");
    // Keys must match exactly, case included. When a key is repeated, the last line wins.
    if (strcmp(key, "port") == 0) {
      out->port = int32_t(strtol(value, nullptr, 10));
      // Separate from the number, so that a port of 0 still counts as given.
      out->port_given = 1;
    } else if (strcmp(key, "target_fps") == 0) {
      out->target_fps = strtod(value, nullptr);
    } else if (strcmp(key, "pacing") == 0) {
      copy_text(out->pacing, sizeof out->pacing, value);
    } else if (strcmp(key, "interlace_display") == 0) {
      copy_text(out->interlace_display, sizeof out->interlace_display, value);
    }
  }
  fclose(f);
  return 1;
}

// The flags decide, not the values: an option of 0 still overrides debug.ini and the default.
int32_t host_server_port(int32_t option_port, int option_given, int32_t ini_port, int ini_given) {
  if (option_given) return option_port;
  if (ini_given) return ini_port;
  return 4390;
}

// ---- ROM image -------------------------------------------------------------

uint8_t* host_rom_read(const char* path, size_t* length) {
  *length = 0;
  // Checked ahead of the open so that a folder gets its own message.
  if (platform_folder_exists(path)) {
    crash_report_refusal("'%s' is a folder, not a ROM image\n", path);
    return nullptr;
  }
  // Regular files only: a FIFO or a device would block the start or read
  // without end.
  uint64_t file_size = 0;
  const int fd = platform_file_open_regular(path, &file_size);
  if (fd < 0) {
    // Saved at once, because the calls that follow may change errno.
    const int error = errno;
    if (error == EINVAL && !platform_path_missing(path))
      crash_report_refusal("'%s' is not a regular file, not a ROM image\n", path);
    else
      crash_report_refusal("fopen '%s': %s\n", path, strerror(error));
    return nullptr;
  }
  // Bounded before the allocation; an empty file is refused as well.
  if (file_size < 1 || file_size > HOST_ROM_MAX) {
    crash_report_refusal("ROM size out of range: %lld bytes\n", static_cast<long long>(file_size));
    platform_file_close(fd);
    return nullptr;
  }
  uint8_t* bytes = static_cast<uint8_t*>(malloc(size_t(file_size)));
  if (!bytes) {
    platform_file_close(fd);
    return nullptr;
  }
  // A short read counts as a failure, so a partly filled image is not returned.
  if (platform_file_read(fd, bytes, size_t(file_size)) != static_cast<long long>(file_size)) {
    crash_report_refusal("ROM read error\n");
    free(bytes);
    platform_file_close(fd);
    return nullptr;
  }
  platform_file_close(fd);
  *length = size_t(file_size);
  // The caller owns the buffer and releases it with free. The length stays 0 on every refusal.
  return bytes;
}

// Keeps the path through its last separator of either kind: "roms/a.bin" with "b.cfg" gives
// "roms/b.cfg". Without a separator the result is the name alone. Text beyond cap is cut.
void host_rom_sibling(const char* rom_path, const char* name, char* out, size_t cap) {
  const char* cut = rom_path;
  for (const char* p = rom_path; *p; ++p)
    if (*p == '/' || *p == '\\') cut = p + 1;
  snprintf(out, cap, "%.*s%s", int(cut - rom_path), rom_path, name);
}
