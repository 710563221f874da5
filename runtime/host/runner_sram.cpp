// Cartridge SRAM persistence.
//
// Sections: file-scope state; the file name; start-up read; the writer and
// its completions; the per-frame check; synchronous flush, cold reset and
// shutdown.
#include "runtime/host/runner_sram.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/host_services.h"
#include "runtime/host/persist_writer.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_sram_internal.h"
#include "runtime/machine/machine.h"
#include "runtime/state/diagnostic_replay.h"

namespace {

// ---- File-scope state ------------------------------------------------------

int32_t s_sram_active;
char s_sram_path[RUNNER_SRAM_PATH_MAX + 1];
uint64_t s_sram_hash;
int32_t s_sram_dirty;
uint32_t s_sram_dirty_at;
GenesisPersist* s_sram_writer;
int32_t s_sram_io_pending;
int32_t s_sram_loaded_at_boot;
uint8_t* s_sram_boot_image;
int32_t s_sram_boot_taken;   // the start-up copy was made (or refused) once
int32_t s_sram_keep_ignored; // a wrong-sized file waits to be moved aside
const char* s_replay_path;
int32_t s_sram_failing;      // the last write failed: told on screen once, until one succeeds
// The last store moved the new file into place but could not commit its
// folder's entry: the save is on disk, yet may not survive a power cut. Set
// by the store on the writer's worker, read once the write is collected.
int32_t s_sram_unsynced;
int s_sram_unsynced_error;
// The kept copy of a wrong-sized file moved aside, while no save has been
// put in its place since: the old bytes are there, not under the save's name.
char s_sram_aside[RUNNER_SRAM_PATH_MAX + 16];
// A save file start-up could not open (not a regular file, no permission, a
// name the system refuses): SRAM is not kept this run, which the game window
// says at the first frame and the exit status says when the run changed it.
int32_t s_sram_off;
int32_t s_sram_off_told;
int32_t s_sram_off_changed;  // changed before a cold reset read the file again
char s_sram_off_name[RUNNER_SRAM_NAME_MAX + 8];
char s_sram_off_reason[64];

uint8_t* sram_bytes(void) { return gbus_sram_buffer(&g_machine.bus_io); }
size_t sram_size(void) { return gbus_sram_size(&g_machine.bus_io); }

void drop_writer(void) {
  genesis_persist_destroy(s_sram_writer);
  s_sram_writer = nullptr;
}

// The player sees a save that did not reach the disk (a full disk, a folder
// made read-only) in the game window, once until a write succeeds again.
void tell_failed(void) {
  if (s_sram_failing) return;
  s_sram_failing = 1;
  if (s_sram_unsynced)
    runner_notice_show("Cartridge save written, not synced - retrying", 1);
  else if (s_sram_aside[0])
    runner_notice_showf(1, "Cartridge save not written - old in %s, retrying", s_sram_aside + strlen(s_sram_path));
  else
    runner_notice_show("Cartridge save not written - kept, retrying", 1);
}

// The writer's store: the atomic replace, noting a save that reached its
// name but not the commit of its folder.
int store_sram(const char* path, const void* bytes, size_t length) {
  const int stored = genesis_atomic_file_store(path, bytes, length);
  s_sram_unsynced = !stored && platform_file_moved_unsynced();
  if (s_sram_unsynced) s_sram_unsynced_error = errno;
  if (stored || s_sram_unsynced) s_sram_aside[0] = 0;  // a save is under its name again
  return stored;
}

// A failed background write: the old file stays (or the new one is in place,
// its folder not committed), SRAM is written again by the next synchronous
// flush.
void writer_failed(void) {
  drop_writer();
  s_sram_io_pending = 0;
  s_sram_dirty = 1;
  if (s_sram_unsynced)
    platform_tell_unsynced("SRAM", s_sram_path, s_sram_unsynced_error);
  else if (s_sram_aside[0])
    fprintf(stderr, "[SRAM] atomic flush failed; previous save kept as %s, retry pending: %s\n", s_sram_aside,
            s_sram_path);
  else
    fprintf(stderr, "[SRAM] atomic flush failed; previous save retained, retry pending: %s\n", s_sram_path);
  tell_failed();
}

// "Cartridge save off: <file>: <reason>" in the notice's width: a long name
// keeps its start and its end around "...", so the reason always shows.
void tell_off(void) {
  s_sram_off_told = 1;
  const char lead[] = "Cartridge save off: ";
  const int room = int(RUNNER_NOTICE_CHARS) - int(sizeof lead - 1) - 2 - int(strlen(s_sram_off_reason));
  const int length = int(strlen(s_sram_off_name));
  char name[sizeof s_sram_off_name];  // the notice cuts what does not fit
  if (length <= room || room < 8) {
    snprintf(name, sizeof name, "%s", s_sram_off_name);
  } else {
    const int tail = (room - 3) / 2, head = room - 3 - tail;
    snprintf(name, sizeof name, "%.*s...%s", head, s_sram_off_name, s_sram_off_name + length - tail);
  }
  runner_notice_showf(1, "%s%s: %s", lead, name, s_sram_off_reason);
}

// Start-up found no usable save file: nothing is written this run.
void save_off(const char* name, const char* reason) {
  s_sram_active = 0;
  s_sram_off = 1;
  s_sram_off_told = 0;
  snprintf(s_sram_off_name, sizeof s_sram_off_name, "%s", name);
  snprintf(s_sram_off_reason, sizeof s_sram_off_reason, "%s", reason);
}

void make_writer(void) {
  drop_writer();
  s_sram_writer = genesis_persist_create(s_sram_path, sram_bytes(), sram_size(), store_sram);
  genesis_persist_on_completed(s_sram_writer, runner_sram_completed, nullptr);
}

void tell_flushed(const uint8_t* bytes, size_t length) {
  if (s_sram_failing) runner_notice_show("Cartridge save written", 0);
  s_sram_failing = 0;
  if (g_game_spec.sram_flushed) g_game_spec.sram_flushed(s_sram_path, bytes, uint32_t(length));
  genesis_replay_sram_flushed();
  fprintf(stderr, "[SRAM] flushed %zu bytes to %s\n", length, s_sram_path);
}

// The suffix of kept copy n: ".bak", then ".bak.N".
void copy_suffix(uint32_t n, char* out, size_t cap) {
  if (n == 0)
    snprintf(out, cap, ".bak");
  else
    snprintf(out, cap, ".bak.%u", unsigned(n));
}

// Whether the wrong-sized file start-up ignores can be kept aside, known
// before anything is moved: 1 when a copy name is free and fits a folder
// entry; else 0 with the last name tried in backup, errno, and the reason
// for the notice ("name too long for .bak", "no free .bak name") in reason.
int ignored_copy_possible(const char* name, char* backup, size_t cap, char* reason, size_t reason_cap) {
  char suffix[16];
  for (uint32_t n = 0; n <= RUNNER_SRAM_BACKUP_NUMBERS; ++n) {
    copy_suffix(n, suffix, sizeof suffix);
    snprintf(backup, cap, "%s%s", s_sram_path, suffix);
    if (strlen(name) + strlen(suffix) > PLATFORM_NAME_MAX) {
      snprintf(reason, reason_cap, "name too long for %s", suffix);
      errno = ENAMETOOLONG;
      return 0;
    }
    if (platform_path_missing(backup)) return 1;
  }
  snprintf(reason, reason_cap, "no free .bak name");
  errno = EEXIST;
  return 0;
}

// The wrong-sized file start-up ignored goes aside before the first write
// replaces it: as "<path>.bak", or the first free "<path>.bak.N" when an
// earlier copy holds that name (a copy is never replaced). 1 when the path
// may be written.
int keep_ignored_file(void) {
  if (!s_sram_keep_ignored) return 1;
  if (!platform_file_exists(s_sram_path)) {
    s_sram_keep_ignored = 0;
    return 1;
  }
  char backup[RUNNER_SRAM_PATH_MAX + 16], suffix[16];
  int moved = 0, unsynced = 0;
  for (uint32_t n = 0; n <= RUNNER_SRAM_BACKUP_NUMBERS && !moved; ++n) {
    copy_suffix(n, suffix, sizeof suffix);
    snprintf(backup, sizeof backup, "%s%s", s_sram_path, suffix);
    moved = platform_file_move_new(s_sram_path, backup);
    unsynced = !moved && platform_file_moved_unsynced();
    if (unsynced || (!moved && errno != EEXIST)) break;
  }
  if (!moved && !unsynced) {
    fprintf(stderr, "[SRAM] cannot keep the ignored %s as %s (%s); not written\n", s_sram_path, backup,
            strerror(errno));
    s_sram_unsynced = 0;  // this attempt stored nothing
    tell_failed();
    return 0;
  }
  s_sram_keep_ignored = 0;
  snprintf(s_sram_aside, sizeof s_sram_aside, "%s", backup);
  if (unsynced)
    fprintf(stderr, "[SRAM] kept the ignored file as %s, but its folder could not be synced: %s\n", backup,
            strerror(errno));
  else
    fprintf(stderr, "[SRAM] kept the ignored file as %s\n", backup);
  return 1;
}

}  // namespace

// ---- The file name -----------------------------------------------------------

int runner_sram_file_name(const char* rom_path, const char* game_name, char* out, size_t cap) {
  if (game_name && game_name[0]) {
    const size_t n = strlen(game_name);
    if (n > RUNNER_SRAM_NAME_MAX || strpbrk(game_name, "/\\:") || strcmp(game_name, ".") == 0 ||
        strcmp(game_name, "..") == 0)
      return 0;
    snprintf(out, cap, "%s", game_name);
    return 1;
  }
  const char* base = rom_path ? rom_path : "";
  for (const char* p = base; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  char name[RUNNER_SRAM_NAME_MAX + 1];
  snprintf(name, sizeof name, "%s", base);
  if (char* dot = strrchr(name, '.')) *dot = 0;
  snprintf(out, cap, "%s.srm", name);
  return 1;
}

const char* runner_sram_path(void) { return s_sram_path; }
int runner_sram_io_pending(void) { return s_sram_io_pending; }
int runner_sram_writer_exists(void) { return s_sram_writer != nullptr; }
int runner_sram_dirty(void) { return s_sram_dirty; }

void runner_sram_set_replay(const char* replay_path) { s_replay_path = replay_path; }

uint64_t sram_content_hash(void) {
  const uint8_t* p = sram_bytes();
  const size_t n = sram_size();
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

// ---- Start-up read ---------------------------------------------------------------

int runner_sram_init_and_load(const char* rom_path) {
  drop_writer();  // a write still in flight finishes first
  s_sram_io_pending = 0;
  s_sram_keep_ignored = 0;
  s_sram_active = 1;
  char name[RUNNER_SRAM_NAME_MAX + 8];
  const char* game_name = g_game_spec.sram_name ? g_game_spec.sram_name() : nullptr;
  if (!runner_sram_file_name(rom_path, game_name, name, sizeof name)) {
    fprintf(stderr, "[SRAM] invalid game-selected save filename\n");
    return 1;
  }
  s_sram_off = 0;
  uint8_t* sram = sram_bytes();
  const size_t size = sram_size();
  int32_t loaded = 0;
  const char* full = exe_relative(name);
  if (!full[0] || strlen(full) > RUNNER_SRAM_PATH_MAX) {  // exe_relative gives "" past 512
    fprintf(stderr, "[SRAM] save path too long for %s; SRAM is not kept\n", name);
    s_sram_path[0] = 0;
    save_off(name, "path too long");
  } else {
    snprintf(s_sram_path, sizeof s_sram_path, "%s", full);
    // Regular files only: a FIFO would stall the start.
    FILE* f = platform_file_read_stream(s_sram_path, 1);
    const int open_error = f ? 0 : errno;
    if (f) {
      long length = -1;
      if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
      if (length >= 0 && size_t(length) == size && fseek(f, 0, SEEK_SET) == 0) {
        const size_t got = fread(sram, 1, size, f);
        loaded = got == size ? 1 : 0;
        fprintf(stderr, "[SRAM] loaded %zu/%zu bytes from %s\n", got, size, s_sram_path);
      } else {
        fprintf(stderr,
                "[SRAM] IGNORING %s - file %ld B != cart SRAM %zu B (truncated/oversized/foreign); starting fresh\n",
                s_sram_path, length, size);
        s_sram_keep_ignored = 1;
        // A file that cannot be kept aside is never written over: the save
        // is off, said from the first frame.
        char backup[RUNNER_SRAM_PATH_MAX + 16], reason[sizeof s_sram_off_reason];
        if (!ignored_copy_possible(name, backup, sizeof backup, reason, sizeof reason)) {
          fprintf(stderr, "[SRAM] cannot keep the ignored %s as %s (%s); SRAM is not kept\n", s_sram_path, backup,
                  strerror(errno));
          s_sram_keep_ignored = 0;
          save_off(name, reason);
        }
      }
      fclose(f);
    } else if (open_error == ENOENT) {
      fprintf(stderr, "[SRAM] no save file yet (%s) - starting fresh\n", s_sram_path);
    } else {
      // Something that is no save file (a FIFO, a device, a folder) or cannot
      // be read stays untouched: nothing is written over it.
      const char* reason = platform_file_open_error(open_error);
      fprintf(stderr, "[SRAM] %s: %s; SRAM is not kept\n", s_sram_path, reason);
      save_off(name, reason);
    }
  }

  if (genesis_replay_playing() && s_replay_path && !s_sram_boot_taken) {
    s_sram_boot_taken = 1;
    if (!genesis_replay_boot_sram(s_replay_path, sram, uint32_t(size), &loaded)) {
      fprintf(stderr, "[feedback-replay] invalid startup SRAM attachment\n");
      return 2;
    }
  } else if (!s_sram_boot_taken) {
    s_sram_boot_taken = 1;
    s_sram_boot_image = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (s_sram_boot_image) {
      memcpy(s_sram_boot_image, sram, size);
    } else {
      fprintf(stderr, "[feedback-replay] cannot preserve startup SRAM; recording disabled\n");
      g_app_config.diagnostics_enabled = 0;
    }
  }

  s_sram_loaded_at_boot = loaded;
  s_sram_hash = sram_content_hash();  // with the save off: what the end compares with
  s_sram_dirty = 0;
  if (s_sram_active) make_writer();
  if (g_game_spec.sram_loaded) g_game_spec.sram_loaded(s_sram_path, sram, uint32_t(size), loaded);
  return 0;
}

const uint8_t* runner_sram_boot_image(void) { return s_sram_boot_image; }
int runner_sram_loaded_at_boot(void) { return s_sram_loaded_at_boot; }

void runner_sram_free_boot_image(void) {
  free(s_sram_boot_image);
  s_sram_boot_image = nullptr;
}

// ---- The writer and its completions ------------------------------------------------

void runner_sram_completed(const char* path, const uint8_t* bytes, uint64_t length, void*) {
  (void)path;
  s_sram_io_pending = 0;
  s_sram_dirty = (length != sram_size() || memcmp(bytes, sram_bytes(), size_t(length)) != 0) ? 1 : 0;
  tell_flushed(bytes, size_t(length));
}

// The frame loop collects at several points of a frame; a write still running
// is left to finish (the sync paths wait with runner_sram_wait).
void runner_sram_complete(void) {
  if (!s_sram_writer || !s_sram_io_pending) return;
  if (!genesis_persist_poll(s_sram_writer)) writer_failed();
}

void runner_sram_wait(void) {
  if (!s_sram_writer || !s_sram_io_pending) return;
  if (!genesis_persist_wait(s_sram_writer)) writer_failed();
}

void runner_replay_sram_flushed(void) { s_sram_dirty = 0; }

// ---- The per-frame check ------------------------------------------------------------

void runner_sram_frame(uint32_t frame) {
  if (genesis_replay_playing()) return;
  if (s_sram_off && !s_sram_off_told) tell_off();
  if (!s_sram_active) return;
  const uint64_t hash = sram_content_hash();
  if (hash != s_sram_hash) {
    s_sram_hash = hash;
    s_sram_dirty = 1;
    s_sram_dirty_at = frame;
    return;
  }
  if (!s_sram_dirty || frame - s_sram_dirty_at < RUNNER_SRAM_QUIET_FRAMES) return;
  runner_sram_complete();
  if (!s_sram_dirty) return;  // the write just collected holds these bytes
  if (s_sram_writer) {
    if (s_sram_io_pending) return;  // the next one follows once it is collected
    if (!keep_ignored_file()) {
      s_sram_dirty_at = frame;
      return;
    }
    s_sram_io_pending = 1;  // before the submit: without a worker it completes inline
    if (genesis_persist_submit_force(s_sram_writer, sram_bytes()) < 0) runner_sram_complete();
    return;
  }
  // No writer after a failure: synchronously, retried after another quiet
  // stretch rather than every frame.
  if (!runner_sram_flush()) s_sram_dirty_at = frame;
}

// ---- Synchronous flush, cold reset and shutdown ------------------------------------

int runner_sram_flush(void) {
  if (genesis_replay_playing()) return 0;
  runner_sram_wait();
  if (!s_sram_active) return 0;
  if (!keep_ignored_file()) return 0;
  const uint8_t* sram = sram_bytes();
  const size_t size = sram_size();
  if (!store_sram(s_sram_path, sram, size)) {
    if (s_sram_unsynced)
      platform_tell_unsynced("SRAM", s_sram_path, s_sram_unsynced_error);
    else
      fprintf(stderr, "[SRAM] atomic flush failed: %s\n", s_sram_path);
    tell_failed();
    return 0;
  }
  s_sram_dirty = 0;
  s_sram_hash = sram_content_hash();
  make_writer();
  tell_flushed(sram, size);
  return 1;
}

int runner_sram_cold_reset_prepare(void) {
  if (genesis_replay_playing()) return 1;  // the replay's SRAM never reaches the file
  if (s_sram_off && sram_content_hash() != s_sram_hash) s_sram_off_changed = 1;
  if (s_sram_dirty) runner_sram_flush();
  runner_sram_wait();
  // Reloading the file now would lose the bytes a failed write left behind;
  // bytes moved into place whose folder could not be synced are what the
  // reload reads (the mark stays for the end of the run).
  return s_sram_active && s_sram_dirty && !s_sram_unsynced ? 0 : 1;
}

int runner_sram_shutdown(int benchmark) {
  if (!benchmark && s_sram_active && (sram_content_hash() != s_sram_hash || s_sram_dirty)) runner_sram_flush();
  runner_sram_wait();
  drop_writer();
  if (benchmark || genesis_replay_playing()) return 0;
  if (s_sram_off_changed || (s_sram_off && sram_content_hash() != s_sram_hash)) {
    fprintf(stderr, "[SRAM] the cartridge save is off (%s: %s); this session's save is lost\n", s_sram_off_name,
            s_sram_off_reason);
    return 1;
  }
  if (!s_sram_active) return 0;
  // Also with SRAM clean: a cold reset reads back a save that is in place
  // while its folder's entry is still not committed.
  if (s_sram_unsynced) {
    fprintf(stderr, "[SRAM] the cartridge save was written, but its folder could not be synced: %s; it may not "
                    "survive a power cut (%s)\n", strerror(s_sram_unsynced_error), s_sram_path);
    return 1;
  }
  if (!s_sram_dirty) return 0;
  if (s_sram_aside[0])
    fprintf(stderr, "[SRAM] the cartridge save could not be written; this session's save is lost (the previous "
                    "save is kept as %s)\n", s_sram_aside);
  else
    fprintf(stderr, "[SRAM] the cartridge save could not be written; this session's save is lost (%s kept as it "
                    "was)\n", s_sram_path);
  return 1;
}

void runner_sram_reset(void) {
  drop_writer();
  s_sram_active = 0;
  s_sram_path[0] = 0;
  s_sram_hash = 0;
  s_sram_dirty = 0;
  s_sram_dirty_at = 0;
  s_sram_io_pending = 0;
  s_sram_loaded_at_boot = 0;
  runner_sram_free_boot_image();
  s_sram_boot_taken = 0;
  s_sram_keep_ignored = 0;
  s_replay_path = nullptr;
  s_sram_failing = 0;
  s_sram_unsynced = 0;
  s_sram_unsynced_error = 0;
  s_sram_aside[0] = 0;
  s_sram_off = 0;
  s_sram_off_told = 0;
  s_sram_off_changed = 0;
}
