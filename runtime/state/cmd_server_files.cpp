// The command server's commands that write or read files, change the view
// or ask the sound output: state files and screenshots through the runner,
// the custom video mode and the side columns, the VRAM dump, the audio
// statistics, delivery dump and WAV capture, and the sound dumps.
//
// A client names files relative to the user folder only: an absolute path
// or one with a ".." component is refused with the command's own error and
// nothing is written, so a client cannot reach files outside it. Echoed
// paths and names go through the reply escaper.
//
// Sections: paths; state files and the view; the VRAM dump; sound.
#include <cstdio>
#include <cstring>

#include "runtime/host/host_services.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/machine/machine.h"
#include "runtime/sound/audio.h"
#include "runtime/state/chip_trace.h"
#include "runtime/state/cmd_server_internal.h"

// ---- Paths --------------------------------------------------------------------------

bool cmd_path_allowed(const char* path) {
  if (!path[0] || path[0] == '/' || path[0] == '\\') return false;
  const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
  if (drive) return false;
  for (const char* p = path; *p;) {
    const size_t n = strcspn(p, "/\\");
    if (n == 2 && p[0] == '.' && p[1] == '.') return false;
    p += n;
    if (*p) ++p;
  }
  return true;
}

namespace {

// The allowed path under the user folder into out (512 characters and the
// NUL); false when refused or too long.
bool user_path(const char* path, char out[513]) {
  if (!cmd_path_allowed(path)) return false;
  const char* full = exe_relative(path);
  if (!full[0]) return false;
  snprintf(out, 513, "%s", full);
  return true;
}

// ---- State files and the view ---------------------------------------------------------

// save_state, load_state, screenshot: the runner resolves the (allowed,
// relative) path under the user folder itself.
void file_action(int32_t id, const char* line, const char* command, const char* fallback, int (*run)(const char*)) {
  char path[256];
  if (!json_get_str(line, "path", path, sizeof path - 1)) snprintf(path, sizeof path, "%s", fallback);
  if (!cmd_path_allowed(path) || run(path) == 0) {
    char message[64];
    snprintf(message, sizeof message, "%s failed", command);
    send_err(id, message);
    return;
  }
  char echoed[CMD_ECHO_MAX + 1];
  json_escape(path, echoed);
  char text[CMD_ECHO_MAX + 96];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"cmd\":\"%s\",\"path\":\"%s\"}", id, command, echoed);
  send_response(text);
}

}  // namespace

void cmd_save_state(int32_t id, const char* line, CmdPollResult*) {
  file_action(id, line, "save_state", "tcp_save.bin", runner_save_state_file);
}

void cmd_load_state(int32_t id, const char* line, CmdPollResult*) {
  file_action(id, line, "load_state", "tcp_save.bin", runner_load_state_file);
}

void cmd_screenshot(int32_t id, const char* line, CmdPollResult*) {
  file_action(id, line, "screenshot", "tcp_screenshot.png", runner_write_screenshot_file);
}

void cmd_video_configure(int32_t id, const char* line, CmdPollResult*) {
  char mode[64];
  json_get_str(line, "mode", mode, sizeof mode - 1);
  const int32_t width = json_get_int(line, "window_width", 0);
  const int32_t height = json_get_int(line, "window_height", 0);
  if (runner_custom_video_set(mode, width, height) == 0) {
    send_err(id, "invalid custom video mode or window dimensions");
    return;
  }
  send_ok(id);
}

void cmd_ws_set(int32_t id, const char* line, CmdPollResult*) {
  const int on = runner_ws_set_user(json_get_int(line, "on", 1));
  char text[64];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"ws_user_on\":%d}", id, on);
  send_response(text);
}

// ---- The VRAM dump ------------------------------------------------------------------

void cmd_dump_vram(int32_t id, const char* line, CmdPollResult*) {
  char path[256];
  if (!json_get_str(line, "path", path, sizeof path - 1)) snprintf(path, sizeof path, "vram_dump.bin");
  const int32_t offset = json_get_int(line, "offset", 0);
  const int32_t size = json_get_int(line, "size", 65536);
  const int64_t vram = int64_t(sizeof g_machine.vdp.vram);
  if (offset < 0 || size < 0 || int64_t(offset) + size > vram) {
    send_err(id, "offset+size exceeds 64KB VRAM");
    return;
  }
  char full[513];
  FILE* f = user_path(path, full) ? fopen(full, "wb") : nullptr;
  if (!f) {
    send_err(id, "cannot open file");
    return;
  }
  fwrite(g_machine.vdp.vram + offset, 1, size_t(size), f);
  fclose(f);
  char echoed[CMD_ECHO_MAX + 1];
  json_escape(path, echoed);
  char text[CMD_ECHO_MAX + 96];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"offset\":%d,\"size\":%d}", id, echoed, offset,
           size);
  send_response(text);
}

// ---- Sound --------------------------------------------------------------------------

void cmd_audio_stats(int32_t id, const char*, CmdPollResult*) {
  AudioStats s;
  audio_get_stats(&s);
  char text[512];
  snprintf(text, sizeof text,
           "{\"id\":%d,\"ok\":true,\"last_fm_frames\":%zu,\"last_psg_frames\":%zu,\"total_fm_frames\":%zu,"
           "\"total_psg_frames\":%zu,\"total_flushes\":%u,\"dropped_flushes\":%u,\"turbo_dropped_flushes\":%u,"
           "\"underrun_flushes\":%u,\"min_queued_bytes\":%u,\"queued_bytes\":%u,\"wav_active\":%d}",
           id, size_t(s.last_fm_frames), size_t(s.last_frames), size_t(s.total_fm_frames), size_t(s.total_frames),
           s.flushes, s.dropped_flushes, s.turbo_dropped_flushes, s.underrun_events, s.min_queued_ms,
           audio_queued_bytes(), audio_wav_active());
  send_response(text);
}

void cmd_audio_delivery_dump(int32_t id, const char* line, CmdPollResult*) {
  char path[260];
  if (!json_get_str(line, "path", path, sizeof path - 1)) snprintf(path, sizeof path, "audio_delivery_ring.txt");
  char full[513];
  if (!user_path(path, full) || audio_delivery_dump(full) != 0) {
    send_err(id, "cannot open dump file");
    return;
  }
  char echoed[CMD_ECHO_MAX + 1];
  json_escape(path, echoed);
  char text[CMD_ECHO_MAX + 64];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"path\":\"%s\"}", id, echoed);
  send_response(text);
}

// Actions are case-sensitive.
void cmd_audio_wav(int32_t id, const char* line, CmdPollResult*) {
  char action[32];
  if (!json_get_str(line, "action", action, sizeof action - 1)) {
    send_err(id, "missing action (start/stop/status)");
    return;
  }
  if (strcmp(action, "start") == 0) {
    char path[256];
    if (!json_get_str(line, "path", path, sizeof path - 1)) snprintf(path, sizeof path, "audio_capture.wav");
    char full[513];
    if (!user_path(path, full) || audio_wav_start(full) != 0) {
      send_err(id, "cannot open wav file");
      return;
    }
    send_ok(id);
  } else if (strcmp(action, "stop") == 0) {
    audio_wav_stop();
    send_ok(id);
  } else if (strcmp(action, "status") == 0) {
    char text[64];
    snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"active\":%d}", id, audio_wav_active());
    send_response(text);
  } else {
    send_err(id, "action must be start/stop/status");
  }
}

// The three dumps are not compiled into this build: each prints its notice
// and writes nothing.
void cmd_snd_dump(int32_t id, const char* line, CmdPollResult*) {
  char prefix[160];
  json_get_str(line, "prefix", prefix, sizeof prefix - 1);
  static const char* const kSuffixes[3] = {"chip_ring.txt", "snd_ring.txt", "z80_ram.bin"};
  char names[3][192];
  char full[3][513];
  for (int i = 0; i < 3; ++i) {
    snprintf(names[i], sizeof names[i], "%s%s", prefix, kSuffixes[i]);
    if (!user_path(names[i], full[i])) {
      send_err(id, "cannot open dump file");
      return;
    }
  }
  chip_trace_dump(full[0]);
  snd_trace_dump(full[1]);
  z80_ram_dump(full[2]);
  char echoed[3][CMD_ECHO_MAX + 1];
  for (int i = 0; i < 3; ++i) json_escape(names[i], echoed[i]);
  char text[3 * CMD_ECHO_MAX + 128];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"chip_ring\":\"%s\",\"snd_ring\":\"%s\",\"z80_ram\":\"%s\"}", id,
           echoed[0], echoed[1], echoed[2]);
  send_response(text);
}
