// Replay playback: a feedback replay re-simulated in the same build with the
// same ROM and checked frame by frame. The recorded mods, the startup SRAM
// and the game's startup context come back first; then every guest frame runs
// from its I line with its recorded display policy, the riziderazu saves and
// restores, state-file loads and saves and SRAM flushes happen where they
// were recorded, and after each frame the four partition hashes are compared
// with the H line. The first difference names the frame and the part of the
// machine; the end marker is success. The replay files are only read.
//
// Sections: state, paths and lines; attachments; mods; startup SRAM;
// opening; the actions between frames; frames; shutdown and accessors.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/ferrox_mod_provider.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_cpu.h"
#include "platform/files.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_services.h"
#include "runtime/host/runner_sram.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/host/sim_step.h"
#include "runtime/state/diagnostic_replay_internal.h"
#include "runtime/state/rb_state.h"
#include "runtime/state/replay_writer_internal.h"
#include "runtime/state/runtime_evidence.h"

// ---- State, paths and lines -----------------------------------------------------------

ReplayPlayback g_replay_playback;

uint64_t (*g_replay_clock_ms)(void) = SDL_GetTicks64;

namespace {

ReplayModule& s = g_replay_module;
ReplayPlayback& p = g_replay_playback;

const char k_damaged[] = "missing, damaged, wrong-ROM or different-build report";
const char k_startup_sram[] = "invalid startup SRAM attachment";
const char k_context[] = "invalid or unavailable startup save context";
const char k_history[] = "invalid riziderazu history";
const char k_no_end[] = "incomplete report: no normal end marker (possible hang/crash)";
const char k_memory[] = "playback riziderazu memory limit reached";
const char k_restore[] = "validated local riziderazu restore failed";
const char k_policy[] = "invalid frame inputs or display policy";
const char k_pads[] = "invalid controller bits";
const char k_unavailable[] = "invalid or unavailable replay riziderazu";
const char k_inspect[] = "cannot inspect completed machine";
const char k_no_result[] = "incomplete result after input (possible hang/crash)";
const char k_mismatch[] = "riziderazu mismatch";
const char k_outside[] = "report outside the user folder";
const char k_absolute[] = "report path is absolute; name it relative to the user folder";
const char k_mods[] = "cannot restore recorded mods";
const char k_event[] = "recorded event cannot be played back";

const char* const k_partition_names[RB_REPLAY_PARTITIONS] = {"cpu/scheduler", "work RAM", "machine/audio/input",
                                                             "game/mod state"};

enum : size_t { FULL_PATH_BYTES = REPLAY_FOLDER_BYTES + REPLAY_PATH_BYTES + 32 };

// A replay path stays in the per-user folder: relative (no "/", "\" or
// drive letter first) and without a ".." part. Null when it does, else the
// refusal: an absolute path is refused as absolute, wherever it points.
const char* path_refusal(const char* path) {
  if (!path || !path[0]) return k_outside;
  const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
  if (path[0] == '/' || path[0] == '\\' || drive) return k_absolute;
  for (const char* c = path; *c;) {
    const char* end = c;
    while (*end && *end != '/' && *end != '\\') ++end;
    if (end - c == 2 && c[0] == '.' && c[1] == '.') return k_outside;
    c = *end ? end + 1 : end;
  }
  return nullptr;
}

bool inside_user_folder(const char* path) { return path_refusal(path) == nullptr; }

// path with suffix under folder (empty: the runner's file folder) into out.
// false when it does not fit.
bool resolve(const char* folder, const char* path, const char* suffix, char (&out)[FULL_PATH_BYTES]) {
  char named[FULL_PATH_BYTES];
  const int n = snprintf(named, sizeof named, "%s%s", path, suffix);
  if (n < 0 || size_t(n) >= sizeof named) return false;
  if (!folder || !folder[0]) return resolve_runner_path(named, out, sizeof out) != 0;
  const int m = snprintf(out, sizeof out, "%s/%s", folder, named);
  return m >= 0 && size_t(m) < sizeof out;
}

enum LineRead { LINE_OK, LINE_END, LINE_REFUSED };

// One line of at most cap characters, its LF included (kept), into out
// (cap + 1 bytes); *number counts it. A longer line, a NUL byte or a read
// error is refused with the line's number, never read as two lines.
LineRead read_line(FILE* f, char* out, size_t cap, uint32_t* number) {
  *number += 1;
  size_t n = 0;
  for (;;) {
    const int c = getc(f);
    if (c == EOF) {
      if (ferror(f)) return LINE_REFUSED;
      if (n == 0) {
        *number -= 1;
        return LINE_END;
      }
      break;
    }
    if (n == cap || c == 0) return LINE_REFUSED;
    out[n++] = char(c);
    if (c == '\n') break;
  }
  out[n] = 0;
  return LINE_OK;
}

// The line is exactly word, with its LF or ending the file.
bool line_is(const char* line, const char* word) {
  const size_t n = strlen(word);
  return strncmp(line, word, n) == 0 && (line[n] == 0 || (line[n] == '\n' && line[n + 1] == 0));
}

// Opens path for binary reading when it is a regular file of at most limit
// bytes; *size. Anything else (a FIFO would stall the start) is named.
FILE* open_bounded(const char* path, uint64_t limit, uint64_t* size) {
  FILE* f = platform_file_read_stream(path, 1);
  if (!f) {
    if (errno != ENOENT) fprintf(stderr, "[feedback-replay] %s: %s\n", path, platform_file_open_error(errno));
    return nullptr;
  }
  long n = -1;
  if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
  if (n < 0 || uint64_t(n) > limit || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return nullptr;
  }
  *size = uint64_t(n);
  return f;
}

// A failure at the replay's current line (0: none).
void fail_at(uint32_t line, const char* reason) { replay_fail_at(nullptr, line, reason); }

// ---- Events (X lines) ----------------------------------------------------------------

enum EventKind { EVENT_WRITE8, EVENT_WRITE16, EVENT_WRITE32, EVENT_BYTES, EVENT_A7, EVENT_RESTART };

struct ReplayEvent {
  EventKind kind;
  uint32_t address;  // or the A7 value
  uint32_t value;
  uint32_t count;    // bytes of EVENT_BYTES
  uint8_t bytes[REPLAY_EVENT_BYTES];
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An X line, whole: a known event with its fields in range. false for
// anything playback could not carry out as recorded.
bool parse_event(const char* line, ReplayEvent* e) {
  unsigned a = 0, v = 0;
  char tail = 0;
  int at = 0;
  if (sscanf(line, "X WRITE8 %x %x %c", &a, &v, &tail) == 2) {
    *e = {EVENT_WRITE8, a, v, 0, {}};
    return a <= 0xFFFFFFu && v <= 0xFFu;
  }
  if (sscanf(line, "X WRITE16 %x %x %c", &a, &v, &tail) == 2) {
    *e = {EVENT_WRITE16, a, v, 0, {}};
    return a <= 0xFFFFFFu && v <= 0xFFFFu;
  }
  if (sscanf(line, "X WRITE32 %x %x %c", &a, &v, &tail) == 2) {
    *e = {EVENT_WRITE32, a, v, 0, {}};
    return a <= 0xFFFFFFu;
  }
  if (sscanf(line, "X A7 %x %c", &a, &tail) == 1) {
    *e = {EVENT_A7, a, 0, 0, {}};
    return a <= 0xFFFFFFu && (a & 1) == 0;  // an odd stack would fault the game
  }
  if (sscanf(line, "X RESTART %x %c", &a, &tail) == 1) {
    *e = {EVENT_RESTART, a, 0, 0, {}};
    // The input script's restart rule: code of this program starts there.
    return a != 0 && a <= 0xFFFFFFu && glue_code_runnable(a);
  }
  if (sscanf(line, "X BYTES %x %n", &a, &at) == 1 && at > 0 && a <= 0xFFFFFFu) {
    e->kind = EVENT_BYTES;
    e->address = a;
    e->count = 0;
    const char* c = line + at;
    for (; hex_value(c[0]) >= 0 && hex_value(c[1]) >= 0; c += 2) {
      if (e->count == REPLAY_EVENT_BYTES) return false;
      e->bytes[e->count++] = uint8_t(hex_value(c[0]) << 4 | hex_value(c[1]));
    }
    return e->count > 0 && (c[0] == 0 || (c[0] == '\n' && c[1] == 0));
  }
  return false;
}

void apply_event(const ReplayEvent& e) {
  switch (e.kind) {
    case EVENT_WRITE8: glue_poke8(e.address, uint8_t(e.value)); break;
    case EVENT_WRITE16: glue_poke16(e.address, uint16_t(e.value)); break;
    case EVENT_WRITE32: glue_poke32(e.address, e.value); break;
    case EVENT_BYTES:
      for (uint32_t i = 0; i < e.count; ++i) glue_poke8((e.address + i) & 0xFFFFFFu, e.bytes[i]);
      break;
    case EVENT_A7: g_cpu.a[7] = e.address; break;
    case EVENT_RESTART: glue_restart_game_fiber(e.address); break;
  }
}

// ---- Attachments --------------------------------------------------------------------

// The attachment whose S line is next in text: its bytes (malloc'd; null for
// length 0) and length. false when the line, its bounds, the bytes in sav or
// their hash do not hold (nothing then to free).
bool read_attachment(FILE* text, FILE* sav, uint64_t sav_size, uint32_t* number, uint8_t** bytes,
                     uint64_t* length) {
  *bytes = nullptr;
  *length = 0;
  char line[REPLAY_ATTACHMENT_LINE + 1];
  if (read_line(text, line, REPLAY_ATTACHMENT_LINE, number) != LINE_OK) return false;
  unsigned long long offset = 0;
  unsigned size = 0, hash = 0;
  char tail = 0;
  if (sscanf(line, "S %llu %u %x %c", &offset, &size, &hash, &tail) != 3) return false;
  if (size > REPLAY_ATTACHMENT_LIMIT || offset > REPLAY_STATE_LIMIT || offset + size > REPLAY_STATE_LIMIT ||
      offset + size > sav_size)
    return false;
  uint8_t* b = nullptr;
  if (size) {
    b = static_cast<uint8_t*>(malloc(size));
    if (!b || fseek(sav, long(offset), SEEK_SET) != 0 || fread(b, 1, size, sav) != size) {
      free(b);
      return false;
    }
  }
  if (replay_fnv1a32(REPLAY_FNV32_BASIS, b, size) != hash) {
    free(b);
    return false;
  }
  *bytes = b;
  *length = size;
  return true;
}

// ---- Mods ---------------------------------------------------------------------------

// Every feature the provider reports switched off, in provider order (only
// with its count, get and enable entries).
bool switch_features_off(const FerroxLauncherCModProvider* pr) {
  if (!pr || !pr->feature_count || !pr->feature_get || !pr->feature_enable) return true;
  const int32_t count = pr->feature_count(pr->user);
  if (count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    FerroxLauncherCModFeature f = {};
    if (!pr->feature_get(pr->user, i, &f)) return false;
    f.id[sizeof f.id - 1] = 0;
    f.package_id[sizeof f.package_id - 1] = 0;
    if (!pr->feature_enable(pr->user, f.package_id, f.id, 0)) return false;
  }
  return true;
}

// One ".mods.txt" line (cut at its first CR or LF, fields at runs of tabs).
bool apply_mod_line(const FerroxLauncherCModProvider* pr, char* line) {
  line[strcspn(line, "\r\n")] = 0;
  if (strcmp(line, "(none)") == 0) return true;
  enum { MAX_FIELDS = 5 };
  char* field[MAX_FIELDS];
  int count = 0;
  for (char* c = line;;) {
    while (*c == '\t') ++c;
    if (!*c) break;
    if (count == MAX_FIELDS) return false;
    field[count++] = c;
    while (*c && *c != '\t') ++c;
    if (*c) *c++ = 0;
  }
  if (!pr || count == 0) return false;
  if (count == 4 && strcmp(field[0], "F") == 0 && strcmp(field[3], "1") == 0)
    return pr->feature_enable && pr->feature_enable(pr->user, field[1], field[2], 1);
  if (count == 5 && strcmp(field[0], "O") == 0)
    return pr->option_set && pr->option_set(pr->user, field[1], field[2], field[3], field[4]);
  if (count == 5 && strcmp(field[0], "P") == 0)
    return pr->resource_set && pr->resource_set(pr->user, field[1], field[2], field[3], field[4]);
  return false;
}

// ---- Opening ------------------------------------------------------------------------

void release(ReplayRiziderazuSlot* slot) {
  p.cache_bytes -= slot->blob_length + slot->producer_length;
  free(slot->blob);
  free(slot->producer);
  slot->blob = slot->producer = nullptr;
  slot->blob_length = slot->producer_length = 0;
}

// The four header lines against this build and ROM; false with the line to
// name (0 for none).
bool check_header(uint32_t rom_crc32, uint64_t rom_size, uint32_t* bad_line) {
  char line[REPLAY_HEADER_LINE + 1];
  unsigned value = 0, crc = 0;
  size_t size = 0;
  char tail = 0;
  for (int i = 0; i < 4; ++i) {
    const LineRead r = read_line(p.text, line, REPLAY_HEADER_LINE, &p.line);
    *bad_line = r == LINE_END ? 0 : p.line;
    if (r != LINE_OK) return false;
    bool ok = false;
    switch (i) {
      case 0: ok = sscanf(line, "GENESISREPLAY %u %c", &value, &tail) == 1 && value == 1; break;
      case 1: ok = sscanf(line, "BUILD %x", &value) == 1 && value == genesis_build_exe_fingerprint(); break;
      case 2:
        ok = sscanf(line, "ROM %x %zu %c", &crc, &size, &tail) == 2 && crc == rom_crc32 && size == rom_size;
        break;
      default: ok = sscanf(line, "SRAM %u %c", &value, &tail) == 1 && value <= 1; break;
    }
    if (!ok) return false;
  }
  return true;
}

// The game's startup context: an A line, a non-empty attachment, restored by
// replay_metadata whole.
bool restore_context(void) {
  char line[REPLAY_ATTACHMENT_LINE + 1];
  if (read_line(p.text, line, REPLAY_ATTACHMENT_LINE, &p.line) != LINE_OK || !line_is(line, "A")) return false;
  uint8_t* bytes = nullptr;
  uint64_t length = 0;
  if (!read_attachment(p.text, p.sav, p.sav_size, &p.line, &bytes, &length)) return false;
  const bool ok = length > 0 && g_game_spec.replay_metadata(bytes, length, 1) == length;
  free(bytes);
  return ok;
}

// The rest of the file, counted and then read again from here: K lines
// numbered 1, 2, 3 ... (at most 1,000,000), a slot each; every R line names
// one of them and adds a restore to come; every X line is an event playback
// can carry out and every L line's state file is there; the I lines are
// counted. false with the line to name and the reason.
bool scan_riziderazus(uint32_t* bad_line, const char** reason) {
  *bad_line = 0;
  *reason = k_history;
  p.recorded_frames = 0;
  const long at = ftell(p.text);
  const uint32_t line_at = p.line;
  if (at < 0) return false;
  char line[REPLAY_FRAME_LINE + 1];
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      p.slots = static_cast<ReplayRiziderazuSlot*>(calloc(size_t(p.slot_count) + 1, sizeof(ReplayRiziderazuSlot)));
      if (!p.slots || fseek(p.text, at, SEEK_SET) != 0) return false;
      p.line = line_at;
    }
    for (;;) {
      const LineRead r = read_line(p.text, line, REPLAY_FRAME_LINE, &p.line);
      if (r == LINE_END) break;
      *bad_line = p.line;
      if (r != LINE_OK) return false;
      unsigned long long n = 0;
      if (pass == 0 && sscanf(line, "K %llu", &n) == 1) {
        if (n != p.slot_count + 1 || n > REPLAY_RIZIDERAZU_LIMIT) return false;
        p.slot_count = n;
      }
      if (pass == 0 && line[0] == 'I' && line[1] == ' ') p.recorded_frames += 1;
      if (pass == 0 && (line_is(line, "L") || (line[0] == 'X' && line[1] == ' '))) {
        *reason = k_event;
        ReplayEvent event;
        uint8_t* bytes = nullptr;
        uint64_t length = 0;
        const bool ok = line[0] == 'X' ? parse_event(line, &event)
                                       : read_attachment(p.text, p.sav, p.sav_size, &p.line, &bytes, &length) &&
                                             length > 0;
        free(bytes);
        if (!ok) return false;
        *reason = k_history;
      }
      if (pass == 1 && sscanf(line, "R %llu", &n) == 1) {
        if (n < 1 || n > p.slot_count || p.slots[n].restores == REPLAY_RESTORES_MAX) return false;
        p.slots[n].restores += 1;
      }
    }
  }
  *bad_line = 0;
  if (fseek(p.text, at, SEEK_SET) != 0) return false;
  p.line = line_at;
  return true;
}

}  // namespace

int replay_play_mods(const FerroxLauncherCModProvider* provider, const char* replay_path) {
  // A playback of its own: playing from here on, nothing carried over.
  replay_play_shutdown();
  s.playing = 1;
  s.active = s.pending = s.failed = s.finished = 0;
  s.executions = 0;
  snprintf(s.path, sizeof s.path, "%s", replay_path);
  if (const char* refusal = path_refusal(replay_path)) {
    replay_fail_at(replay_path, 0, refusal);
    return 0;
  }
  char path[FULL_PATH_BYTES];
  if (!resolve(nullptr, replay_path, ".mods.txt", path)) {
    // Named as asked for: the full path was never formed.
    const size_t length = strlen(replay_path) + sizeof ".mods.txt";
    char* named = static_cast<char*>(malloc(length));
    if (named) snprintf(named, length, "%s.mods.txt", replay_path);
    replay_fail_at(named ? named : replay_path, 0, "name too long");
    free(named);
    return 0;
  }
  FILE* f = platform_file_read_stream(path, 1);
  if (!f) {
    if (errno != ENOENT) replay_fail_at(path, 0, platform_file_open_error(errno));
    return 0;
  }
  char shown[FULL_PATH_BYTES];
  snprintf(shown, sizeof shown, "%s.mods.txt", replay_path);
  int ok = switch_features_off(provider) ? 1 : 0;
  char line[REPLAY_MODS_LINE + 1];
  uint32_t number = 0;
  while (ok) {
    const LineRead r = read_line(f, line, REPLAY_MODS_LINE, &number);
    if (r == LINE_END) break;
    if (r != LINE_OK || !apply_mod_line(provider, line)) {
      replay_fail_at(shown, number, k_mods);
      ok = 0;
    }
  }
  fclose(f);
  return ok;
}

int genesis_replay_identity(const char* replay_path, uint32_t rom_crc32, uint64_t rom_size) {
  s.failed = 0;
  snprintf(s.path, sizeof s.path, "%s", replay_path ? replay_path : "");
  // Named as given: s.path holds at most REPLAY_PATH_BYTES - 1 of it.
  const char* named = replay_path ? replay_path : "";
  if (const char* refusal = path_refusal(replay_path)) {
    replay_fail_at(named, 0, refusal);
    return 0;
  }
  char text_path[FULL_PATH_BYTES];
  uint64_t size = 0;
  FILE* f = resolve(nullptr, replay_path, "", text_path) ? open_bounded(text_path, REPLAY_TEXT_LIMIT, &size) : nullptr;
  if (!f) {
    replay_fail_at(named, 0, k_damaged);
    return 0;
  }
  char line[3][REPLAY_HEADER_LINE + 1];
  uint32_t number = 0;
  LineRead r = LINE_OK;
  for (int i = 0; i < 3 && r == LINE_OK; ++i) r = read_line(f, line[i], REPLAY_HEADER_LINE, &number);
  fclose(f);
  if (r != LINE_OK || !line_is(line[0], "GENESISREPLAY 1")) {
    replay_fail_at(named, r == LINE_END ? 0 : (r == LINE_OK ? 1 : number), k_damaged);
    return 0;
  }
  for (char* l : line) l[strcspn(l, "\n")] = 0;
  unsigned build = 0, crc = 0;
  unsigned long long bytes = 0;
  int at = 0;
  char tail = 0;
  if (sscanf(line[1], "BUILD %x %n", &build, &at) != 1) {
    replay_fail_at(named, 2, k_damaged);
    return 0;
  }
  if (build != genesis_build_exe_fingerprint()) {
    fprintf(stderr, "[feedback-replay] recorded by another build (%08x %s; this build %08x %s)\n", build,
            at > 0 ? line[1] + at : "", genesis_build_exe_fingerprint(), genesis_build_info_string());
    s.failed = 1;
    return 0;
  }
  if (sscanf(line[2], "ROM %x %llu %c", &crc, &bytes, &tail) != 2) {
    replay_fail_at(named, 3, k_damaged);
    return 0;
  }
  if (crc != rom_crc32 || bytes != rom_size) {
    fprintf(stderr,
            "[feedback-replay] recorded with another ROM (CRC-32 %08x, %llu bytes; this ROM CRC-32 %08x, %llu bytes)\n",
            crc, bytes, rom_crc32, static_cast<unsigned long long>(rom_size));
    s.failed = 1;
    return 0;
  }
  return 1;
}

int genesis_replay_boot_sram(const char* replay_path, uint8_t* sram, uint32_t size, int32_t* loaded) {
  char text_path[FULL_PATH_BYTES], sav_path[FULL_PATH_BYTES];
  if (!inside_user_folder(replay_path) || !resolve(nullptr, replay_path, "", text_path) ||
      !resolve(nullptr, replay_path, ".sav", sav_path))
    return 0;
  uint64_t text_size = 0, sav_size = 0;
  FILE* text = open_bounded(text_path, REPLAY_TEXT_LIMIT, &text_size);
  FILE* sav = open_bounded(sav_path, REPLAY_SAV_LIMIT, &sav_size);
  uint32_t number = 0;
  bool ok = text && sav;
  char line[REPLAY_HEADER_LINE + 1];
  unsigned value = 0, flag = 0;
  for (int i = 0; ok && i < 4; ++i) {
    ok = read_line(text, line, REPLAY_HEADER_LINE, &number) == LINE_OK;
    if (ok && i == 0) ok = strcmp(line, "GENESISREPLAY 1\n") == 0;
    if (ok && i == 1) ok = sscanf(line, "BUILD %x", &value) == 1 && value == genesis_build_exe_fingerprint();
    if (ok && i == 3) ok = sscanf(line, "SRAM %u", &flag) == 1 && flag <= 1;
  }
  uint8_t* bytes = nullptr;
  uint64_t length = 0;
  if (ok) ok = read_attachment(text, sav, sav_size, &number, &bytes, &length) && length == size;
  if (ok && length) {
    if (sram)
      memcpy(sram, bytes, size_t(length));
    else
      ok = false;
  }
  free(bytes);
  if (!ok) {
    // Named in every case: a missing sidecar as the file, else the line.
    char shown[FULL_PATH_BYTES];
    snprintf(shown, sizeof shown, "%s%s", replay_path, text ? ".sav" : "");
    if (number && sav)
      replay_fail_at(replay_path, number, k_startup_sram);
    else
      replay_fail_at(shown, 0, k_damaged);
    if (text) fclose(text);
    if (sav) fclose(sav);
    return 0;
  }
  if (text) fclose(text);
  if (sav) fclose(sav);
  if (loaded) *loaded = int32_t(flag);
  return 1;
}

int replay_play_init(const char* user_folder, const char* replay_path, uint32_t rom_crc32, uint64_t rom_size,
                     const uint8_t* sram, uint64_t sram_size, int, ReplayViewHook view) {
  replay_play_shutdown();
  s.initialized = 1;
  s.playing = 1;
  s.pending = s.finished = 0;
  s.executions = 0;
  s.view_fn = view;
  replay_keep_folder(user_folder ? user_folder : "");
  const int n = snprintf(s.path, sizeof s.path, "%s", replay_path);
  if (n < 0 || size_t(n) >= sizeof s.path) {
    replay_fail_at(replay_path, 0, k_damaged);  // named whole, not as s.path holds it
    return 0;
  }
  if (const char* refusal = path_refusal(replay_path)) {
    replay_fail(refusal);
    return 0;
  }
  char text_path[FULL_PATH_BYTES], sav_path[FULL_PATH_BYTES];
  uint64_t text_size = 0;
  if (resolve(s.folder, replay_path, "", text_path) && resolve(s.folder, replay_path, ".sav", sav_path)) {
    p.text = open_bounded(text_path, REPLAY_TEXT_LIMIT, &text_size);
    p.sav = open_bounded(sav_path, REPLAY_SAV_LIMIT, &p.sav_size);
  }
  uint32_t bad = 0;
  if (!p.text || !p.sav || !check_header(rom_crc32, rom_size, &bad)) {
    fail_at(bad, k_damaged);
    return 0;
  }
  // The startup SRAM: already applied by the SRAM loader, checked here.
  uint8_t* bytes = nullptr;
  uint64_t length = 0;
  const bool sram_ok = read_attachment(p.text, p.sav, p.sav_size, &p.line, &bytes, &length) &&
                       length == sram_size && (length == 0 || sram);
  free(bytes);
  if (!sram_ok) {
    fail_at(p.line, k_startup_sram);
    return 0;
  }
  if (g_game_spec.replay_metadata && !restore_context()) {
    fail_at(p.line, k_context);
    return 0;
  }
  const char* reason = k_history;
  if (!scan_riziderazus(&bad, &reason)) {
    fail_at(bad, reason);
    return 0;
  }
  p.opened = 1;
  p.progress_at = g_replay_clock_ms();
  return 1;
}

// ---- The actions between frames -------------------------------------------------

namespace {

// K n: riziderazu n kept for the R lines that name it (none: nothing kept).
bool capture(uint64_t n, const char** reason) {
  if (n < 1 || n > p.slot_count) return false;
  ReplayRiziderazuSlot& slot = p.slots[n];
  if (slot.restores == 0) return true;
  if (slot.blob) return false;
  const uint64_t bound = genesis_rb_bound();
  const GameVideo* video = g_game_spec.video;
  uint64_t producer = 0;
  if (video && video->save_producer) {
    producer = video->save_producer(nullptr, 0);
    if (producer < 1 || producer > REPLAY_PRODUCER_LIMIT || !video->load_producer) return false;
  }
  if (p.cache_bytes + bound + producer > REPLAY_CACHE_LIMIT) {
    *reason = k_memory;
    return false;
  }
  uint8_t* state = nullptr;
  if (producer) {
    state = static_cast<uint8_t*>(malloc(size_t(producer)));
    if (!state || video->save_producer(state, size_t(producer)) != producer) {
      free(state);
      return false;
    }
  }
  uint8_t* blob = static_cast<uint8_t*>(malloc(size_t(bound)));
  const size_t written = blob ? genesis_rb_save_untracked(blob, size_t(bound)) : 0;
  if (written == 0) {
    free(blob);
    free(state);
    return false;
  }
  // Only what was written stays held.
  if (uint8_t* fitted = static_cast<uint8_t*>(realloc(blob, written))) blob = fitted;
  slot.blob = blob;
  slot.blob_length = written;
  slot.producer = state;
  slot.producer_length = producer;
  p.cache_bytes += written + producer;
  return true;
}

// R n: riziderazu n back, the video producer's state checked before and
// applied after; its buffers freed after its last restore.
bool restore(uint64_t n, const char** reason) {
  if (n < 1 || n > p.slot_count) return false;
  ReplayRiziderazuSlot& slot = p.slots[n];
  if (slot.restores == 0 || !slot.blob) return false;
  const GameVideo* video = g_game_spec.video;
  if (slot.producer &&
      (!video || !video->load_producer || !video->load_producer(slot.producer, size_t(slot.producer_length), 0)))
    return false;
  if (!genesis_rb_load(slot.blob, size_t(slot.blob_length))) return false;
  if (g_game_spec.after_restore) g_game_spec.after_restore();
  if (video && video->state_restored) video->state_restored();
  if (slot.producer && !video->load_producer(slot.producer, size_t(slot.producer_length), 1)) {
    *reason = k_restore;
    return false;
  }
  slot.restores -= 1;
  if (slot.restores == 0) release(&slot);
  return true;
}

// L: the next attachment is a state file, loaded through a temporary file in
// the per-user folder that never stays.
bool load_state_file(void) {
  uint8_t* bytes = nullptr;
  uint64_t length = 0;
  if (!read_attachment(p.text, p.sav, p.sav_size, &p.line, &bytes, &length) || length == 0) {
    free(bytes);
    return false;
  }
  char path[FULL_PATH_BYTES];
  const int n = snprintf(path, sizeof path, "%s/replay-loaded-state.bin", s.folder);
  FILE* f = n >= 0 && size_t(n) < sizeof path ? fopen(path, "wb") : nullptr;
  bool ok = f && fwrite(bytes, 1, size_t(length), f) == length;
  if (f && fclose(f) != 0) ok = false;
  free(bytes);
  if (ok) ok = runner_load_state_file(path) != 0;
  if (f) platform_file_remove(path);
  return ok;
}

// W: the save the recording queued, into the per-user folder (it stays).
bool save_state_file(void) {
  char path[FULL_PATH_BYTES];
  const int n = snprintf(path, sizeof path, "%s/replay-saved-state.bin", s.folder);
  return n >= 0 && size_t(n) < sizeof path && runner_save_state_file(path) != 0;
}

// E n: the end marker, with nothing after it.
bool end_marker(uint32_t n) {
  if (n != s.executions) return false;
  const int c = getc(p.text);
  if (c != EOF || ferror(p.text)) return false;
  s.finished = 1;
  fprintf(stderr, "[feedback-replay] all %u recorded executions matched\n", s.executions);
  return true;
}

// I: the frame's input and display policy. false after its failure.
bool open_frame(const char* line, SimInput* input) {
  unsigned n = 0, pad[6] = {}, six[2] = {}, mask = 0;
  int32_t v[7] = {};
  char tail = 0;
  const int got = sscanf(line, "I %u %x %x %x %x %x %x %u %u %x %d %d %d %d %d %d %d %c", &n, &pad[0], &pad[1],
                         &pad[2], &pad[3], &pad[4], &pad[5], &six[0], &six[1], &mask, &v[0], &v[1], &v[2], &v[3],
                         &v[4], &v[5], &v[6], &tail);
  // Policy values out of their ranges, negative ones too, never reach the runner.
  const int32_t most[7] = {65535, 65535, 1, 3, 1, 4096, 1};
  bool ok = got == 17 && n == s.executions && six[0] <= 1 && six[1] <= 1 && mask <= 63;
  for (int i = 0; ok && i < 7; ++i) ok = v[i] >= 0 && v[i] <= most[i];
  if (!ok) {
    fail_at(p.line, k_policy);
    return false;
  }
  SimInput in = {};
  for (int i = 0; i < 6; ++i) {
    if (pad[i] > 0xFFF) {
      fail_at(p.line, k_pads);
      return false;
    }
    in.pad_words[i] = uint16_t(pad[i]);
  }
  in.six_button[0] = uint8_t(six[0]);
  in.six_button[1] = uint8_t(six[1]);
  in.human_mask = mask;
  if (input) *input = in;
  p.playback_view = ReplayDisplayPolicy{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
  if (s.view_fn) {
    ReplayDisplayPolicy applied = p.playback_view;
    s.view_fn(&applied, 1);
  }
  s.pending = 1;
  return true;
}

}  // namespace

// ---- Frames ---------------------------------------------------------------------------

int replay_play_begin(SimInput* input) {
  if (!p.opened) return 1;
  if (s.failed || s.finished) return 0;
  char line[REPLAY_FRAME_LINE + 1];
  for (;;) {
    const LineRead r = read_line(p.text, line, REPLAY_FRAME_LINE, &p.line);
    if (r == LINE_END) {
      replay_fail(k_no_end);
      return 0;
    }
    const char* reason = k_unavailable;
    bool ok = false;
    unsigned long long n = 0;
    unsigned e = 0;
    char tail = 0;
    if (r != LINE_OK) {
      ok = false;
    } else if (line[0] == 'I' && line[1] == ' ') {
      return open_frame(line, input) ? 1 : 0;
    } else if (line[0] == 'K' && sscanf(line, "K %llu %c", &n, &tail) == 1) {
      ok = capture(n, &reason);
    } else if (line[0] == 'R' && sscanf(line, "R %llu %c", &n, &tail) == 1) {
      ok = restore(n, &reason);
    } else if (line_is(line, "L")) {
      ok = load_state_file();
    } else if (line_is(line, "W")) {
      ok = save_state_file();
    } else if (line_is(line, "P")) {
      runner_replay_sram_flushed();
      ok = true;
    } else if (line[0] == 'X' && line[1] == ' ') {
      ReplayEvent event;
      ok = parse_event(line, &event);
      if (ok) apply_event(event);
    } else if (line[0] == 'E' && sscanf(line, "E %u %c", &e, &tail) == 1) {
      if (end_marker(e)) return 0;
    }
    if (!ok) {
      fail_at(p.line, reason);
      return 0;
    }
  }
}

void replay_play_end(void) {
  if (!s.pending || s.failed) return;
  s.pending = 0;
  ReplayPartitionHashes h;
  if (!genesis_rb_replay_hashes(&h, REPLAY_HASH_SCRATCH)) {
    replay_fail(k_inspect);
    return;
  }
  s.executions += 1;
  char line[REPLAY_HASH_LINE + 1];
  const LineRead r = read_line(p.text, line, REPLAY_HASH_LINE, &p.line);
  unsigned n = 0, expected[RB_REPLAY_PARTITIONS] = {};
  char tail = 0;
  if (r != LINE_OK ||
      sscanf(line, "H %u %x %x %x %x %c", &n, &expected[0], &expected[1], &expected[2], &expected[3], &tail) != 5 ||
      n != s.executions) {
    fail_at(r == LINE_END ? 0 : p.line, k_no_result);
    return;
  }
  for (uint32_t i = 0; i < RB_REPLAY_PARTITIONS; ++i) {
    if (h.part[i] == expected[i]) continue;
    fprintf(stderr, "[feedback-replay] FIRST DIVERGENCE execution=%u %s actual=%08x expected=%08x\n",
            s.executions - 1, k_partition_names[i], h.part[i], expected[i]);
    fail_at(p.line, k_mismatch);
    return;
  }
  const uint64_t now = g_replay_clock_ms();
  if (now - p.progress_at >= REPLAY_PROGRESS_MS) {
    p.progress_at = now;
    fprintf(stderr, "[feedback-replay] progress: %u of %u recorded executions matched\n", s.executions,
            p.recorded_frames);
  }
}

// ---- Shutdown and accessors ------------------------------------------------------------

void replay_play_shutdown(void) {
  if (p.text) fclose(p.text);
  if (p.sav) fclose(p.sav);
  if (p.slots)
    for (uint64_t i = 0; i <= p.slot_count; ++i) release(&p.slots[i]);
  free(p.slots);
  p = ReplayPlayback{};
}

int genesis_replay_playing(void) { return s.playing; }

int genesis_replay_finished(void) { return s.finished; }

void genesis_replay_viewport(int32_t* width, int32_t* height) {
  if (!s.playing || !s.pending) return;
  if (width) *width = p.playback_view.output_width;
  if (height) *height = p.playback_view.output_height;
}
