// Save-state files: entry points, the direct format, the machine sections on
// a stream and the common after-load steps.
//
// Sections: refusals and the game fiber; the machine sections; direct save;
// direct load; after a load.
//
// The direct file holds the guest registers, not the game fiber: the step
// code reloads its CPU from them before every instruction, so a save is only
// whole while the fiber last yielded with its budget spent, between two
// instructions, and a load only lands there too - unless the descriptor
// restarts the fiber after a load, which makes its position irrelevant.
#include "runtime/host/runner_state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/host_services.h"
#include "runtime/host/rom_identity.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_state_file_internal.h"
#include "runtime/machine/machine.h"
#include "runtime/sound/audio_event.h"
#include "runtime/sound/audio.h"
#include "runtime/sound/sn76489.h"
#include "runtime/sound/ym2612.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/rb_state.h"
#include "runtime/state/local_states.h"

const char OWN_SAVE_MAGIC[8] = {'G', 'F', 'O', 'W', 'N', 'S', '3', 0};

namespace {

// Why the save or load in progress failed, in the player's words (the
// on-screen notice); the standard-error line says it in full.
const char* s_why;
int s_unsynced;  // the last direct save is in place, its folder's entry not committed

// ---- Refusals and the game fiber ---------------------------------------------

int restart_configured(void) {
  return g_game_spec.restart_pc != 0 || (g_game_spec.restart_hook && g_game_layout.game_mode_addr != 0);
}

// 1 when the game fiber stands between two instructions (or is restarted
// after a load anyway); else 0 after the line for tag and verb.
int fiber_between_instructions(const char* tag, const char* verb) {
  if (restart_configured() || glue_yield_site() == YIELD_BUDGET) return 1;
  s_why = "game busy, try again";
  fprintf(stderr, "%s the game fiber is inside an instruction (yield site %u); not %s\n", tag,
          (unsigned)glue_yield_site(), verb);
  return 0;
}

// Reads the whole file when it starts with the magic and holds exactly
// length bytes. The bytes (free with free), or null after the line that says
// why.
uint8_t* read_own_file(const char* path, size_t length) {
  FILE* f = platform_file_read_stream(path, 1);  // never waits on a FIFO
  const int open_error = f ? 0 : errno;
  long size = -1;
  if (f && fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size <= 0) {
    if (f) fclose(f);
    // The reason after the name: a FIFO or a folder is "not a regular file".
    const char* reason =
        f ? (size == 0 ? "the file is empty" : "cannot be read") : platform_file_open_error(open_error);
    s_why = open_error == EINVAL ? "not a regular file" : "no state saved there";
    fprintf(stderr, "[LOAD] empty/missing %s (%s)\n", path, reason);
    return nullptr;
  }
  char magic[OWN_SAVE_MAGIC_SIZE];
  if (fseek(f, 0, SEEK_SET) != 0 || fread(magic, 1, sizeof magic, f) != sizeof magic ||
      memcmp(magic, OWN_SAVE_MAGIC, sizeof magic) != 0) {
    fclose(f);
    s_why = "not a state file";
    fprintf(stderr, "[LOAD] %s is not an own-backend save (old format?)\n", path);
    return nullptr;
  }
  uint8_t* bytes = size_t(size) == length ? static_cast<uint8_t*>(malloc(length)) : nullptr;
  if (bytes && (fseek(f, 0, SEEK_SET) != 0 || fread(bytes, 1, length, f) != length)) {
    free(bytes);
    bytes = nullptr;
  }
  fclose(f);
  if (!bytes) {
    s_why = "damaged file";
    fprintf(stderr, "[LOAD] failed/truncated %s\n", path);
  }
  return bytes;
}

}  // namespace

const char* runner_state_refusal(void) { return g_game_spec.snapshot_reason ? g_game_spec.snapshot_reason() : nullptr; }

int runner_state_refused(const char* tag) {
  const char* reason = runner_state_refusal();
  if (!reason) return 0;
  fprintf(stderr, "%s unavailable: %s\n", tag, reason);
  return 1;
}

// ---- The machine sections --------------------------------------------------------

int host_machine_write(FILE* file, HostStateHeader* header) {
  if (!file) return 0;
  long at[6];
  at[0] = ftell(file);
  int ok = glue_save_state(file);
  at[1] = ftell(file);
  ok = ok && fwrite(g_ram, 1, sizeof g_ram, file) == sizeof g_ram;
  at[2] = ftell(file);
  ok = ok && machine_save_state(file);
  at[3] = ftell(file);
  ok = ok && ym2612_save_state(file);
  at[4] = ftell(file);
  ok = ok && psg_save_state(file);
  at[5] = ftell(file);
  for (long a : at) ok = ok && a >= 0;
  if (ok && header) {
    header->glue_size = uint32_t(at[1] - at[0]);
    header->ram_size = uint32_t(at[2] - at[1]);
    header->machine_size = uint32_t(at[3] - at[2]);
    header->fm_size = uint32_t(at[4] - at[3]);
    header->psg_size = uint32_t(at[5] - at[4]);
  }
  return ok && !ferror(file);
}

int host_machine_read(FILE* file) {
  if (!file) return 0;
  int ok = glue_load_state(file);
  ok = ok && fread(g_ram, 1, sizeof g_ram, file) == sizeof g_ram;
  ok = ok && machine_load_state(file) && ym2612_load_state(file) && psg_load_state(file);
  return ok && !ferror(file);
}

uint8_t* host_machine_image(size_t* length, HostStateHeader* sizes) {
  char* bytes = nullptr;
  size_t n = 0;
  FILE* f = platform_memory_stream_open(&bytes, &n);
  if (!f) return nullptr;
  int ok = host_machine_write(f, sizes);
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    free(bytes);
    return nullptr;
  }
  *length = n;
  return reinterpret_cast<uint8_t*>(bytes);
}

int genesis_state_crc32_file(FILE* file, uint64_t length, uint32_t* out) {
  uint8_t* piece = static_cast<uint8_t*>(malloc(HOST_STATE_CRC_PIECE));
  if (!file || !piece) {
    free(piece);
    return 0;
  }
  uint32_t crc = 0;
  int ok = 1;
  while (ok && length > 0) {
    const size_t want = length < HOST_STATE_CRC_PIECE ? size_t(length) : size_t(HOST_STATE_CRC_PIECE);
    ok = fread(piece, 1, want, file) == want;
    if (ok) crc = rom_identity_crc32_continue(crc, piece, want);
    length -= want;
  }
  free(piece);
  if (!ok || ferror(file)) return 0;
  *out = crc;
  return 1;
}

// ---- Direct save -------------------------------------------------------------------

namespace {

int save_direct(const char* path, RunnerStateBeforeCommit before_commit, void* user) {
  char full[HOST_STATE_PATH_MAX + 1];
  if (!resolve_runner_path(path, full, sizeof full)) {
    s_why = "bad file name";
    fprintf(stderr, "[SAVE] failed to open %s\n", path ? path : "");
    return 0;
  }
  if (!fiber_between_instructions("[SAVE]", "saved")) return 0;
  // Built whole in memory, then stored by the atomic replace: a failed save
  // leaves the slot's previous file as it was.
  char* bytes = nullptr;
  size_t length = 0;
  FILE* f = platform_memory_stream_open(&bytes, &length);
  if (!f) {
    s_why = "out of memory";
    fprintf(stderr, "[SAVE] failed to open %s\n", full);
    return 0;
  }
  int ok = fwrite(OWN_SAVE_MAGIC, 1, OWN_SAVE_MAGIC_SIZE, f) == OWN_SAVE_MAGIC_SIZE && host_machine_write(f, nullptr);
  ok = fclose(f) == 0 && ok;
  if (ok && before_commit) before_commit(bytes, length, user);
  const int stored = ok && genesis_atomic_file_store(full, bytes, length);
  // In place once moved, even when its folder's entry could not be committed.
  s_unsynced = ok && !stored && platform_file_moved_unsynced();
  const int error = errno;
  free(bytes);
  if (s_unsynced) {
    platform_tell_unsynced("SAVE", full, error);
    return 1;
  }
  if (!stored) {
    s_why = "cannot write the file";
    fprintf(stderr, "[SAVE] failed while writing %s\n", full);
    return 0;
  }
  fprintf(stderr, "[SAVE] saved %s\n", full);
  return 1;
}

// ---- Direct load -------------------------------------------------------------------

int load_direct(const char* path) {
  char full[HOST_STATE_PATH_MAX + 1];
  if (!resolve_runner_path(path, full, sizeof full)) {
    s_why = "bad file name";
    fprintf(stderr, "[LOAD] empty/missing %s (%s)\n", path ? path : "",
            path && path[0] ? "the name is too long" : "no file named");
    return 0;
  }
  // Magic and exact length first: the sections' sizes are the ones this
  // build writes now.
  size_t sections = 0;
  uint8_t* current = host_machine_image(&sections, nullptr);
  if (!current) {
    s_why = "out of memory";
    fprintf(stderr, "[LOAD] could not preserve current state: %s\n", full);
    return 0;
  }
  free(current);
  uint8_t* file = read_own_file(full, OWN_SAVE_MAGIC_SIZE + sections);
  if (!file) return 0;
  if (!fiber_between_instructions("[LOAD]", "loaded")) {
    free(file);
    return 0;
  }
  // Registers the program cannot run are refused before anything is read.
  GlueState stored;
  memcpy(&stored, file + OWN_SAVE_MAGIC_SIZE, sizeof stored);
  char why[128];
  if (!glue_cpu_runnable(&stored.cpu, why, sizeof why)) {
    s_why = "not a state of this program";
    fprintf(stderr, "[LOAD] refused: %s\n", why);
    free(file);
    return 0;
  }
  const size_t bound = genesis_rb_bound();
  uint8_t* before = static_cast<uint8_t*>(malloc(bound ? bound : 1));
  const size_t before_length = before ? genesis_rb_save(before, bound) : 0;
  if (before_length == 0) {
    s_why = "out of memory";
    fprintf(stderr, "[LOAD] could not preserve current state: %s\n", full);
    free(before);
    free(file);
    return 0;
  }
  FILE* in = platform_memory_reader_open(file + OWN_SAVE_MAGIC_SIZE, sections);
  int ok = host_machine_read(in);
  ok = ok && fgetc(in) == EOF && !ferror(in);
  if (in) fclose(in);
  free(file);
  // The interrupt the loaded machine takes first must lead into the program too.
  const int runnable = !ok || glue_resume_vector_runnable(why, sizeof why);
  if (!ok || !runnable) {
    const int restored = genesis_rb_load(before, before_length);
    free(before);
    if (!restored) {
      fprintf(stderr, "[LOAD] fatal: could not restore pre-load state\n");
      glue_fatal("could not restore the machine after a refused state load");
    }
    s_why = runnable ? "damaged file" : "not a state of this program";
    if (!runnable) fprintf(stderr, "[LOAD] refused: %s\n", why);
    else fprintf(stderr, "[LOAD] failed/truncated %s\n", full);
    return 0;
  }
  free(before);
  audio_event_queue_reset();
  return runner_state_after_load(full, 0);
}

// "State N" for the slot files ("native_save_N.bin"), else "State".
void state_name(const char* path, char* out, size_t cap) {
  const char* base = path ? path : "";
  for (const char* p = base; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  int slot = 0, end = 0;
  if (sscanf(base, "native_save_%d.bin%n", &slot, &end) == 1 && base[end] == 0 && slot >= 1 && slot <= 9)
    snprintf(out, cap, "State %d", slot);
  else
    snprintf(out, cap, "State");
}

}  // namespace

// ---- Entry points and their notices ------------------------------------------------

int runner_save_state_file(const char* path) { return runner_save_state_file_staged(path, nullptr, nullptr); }

int runner_save_state_file_staged(const char* path, RunnerStateBeforeCommit before_commit, void* user) {
  if (runner_state_refused("[SAVE]")) {
    runner_notice_show(RUNNER_STATES_UNAVAILABLE, 1);
    return 0;
  }
  // The boundary path tells of its own progress.
  if (g_game_spec.state_collect) return host_state_save_boundary(path);
  s_why = "not saved";
  s_unsynced = 0;
  const int ok = save_direct(path, before_commit, user);
  char name[16];
  state_name(path, name, sizeof name);
  if (ok && s_unsynced)
    runner_notice_showf(1, "%s saved, folder not synced", name);
  else if (ok)
    runner_notice_showf(0, "%s saved", name);
  else
    runner_notice_showf(1, "Save failed: %s", s_why);
  return ok;
}

int runner_load_state_file(const char* path) {
  if (runner_state_refused("[LOAD]")) {
    runner_notice_show(RUNNER_STATES_UNAVAILABLE, 1);
    return 0;
  }
  if (g_game_spec.state_collect) return host_state_load_boundary(path);
  s_why = "not loaded";
  const int ok = load_direct(path);
  char name[16];
  state_name(path, name, sizeof name);
  if (ok)
    runner_notice_showf(0, "%s loaded", name);
  else
    runner_notice_showf(1, "Load failed: %s", s_why);
  return ok;
}

// ---- After a load -------------------------------------------------------------------

int runner_state_after_load(const char* path, int boundary) {
  uint32_t pc = 0;
  if (g_game_spec.restart_hook && g_game_layout.game_mode_addr)
    pc = g_game_spec.restart_hook(g_ram[g_game_layout.game_mode_addr & 0xFFFFu]);
  if (!pc) pc = g_game_spec.restart_pc;
  if (pc) glue_restart_game_fiber(pc & 0xFFFFFFu);
  fprintf(stderr, "[LOAD] loaded %s\n", path);
  if (boundary) host_state_notice("State loaded");
  genesis_local_states_clear();
  if (g_game_spec.after_restore) g_game_spec.after_restore();
  if (g_game_spec.video && g_game_spec.video->state_restored) g_game_spec.video->state_restored();
  audio_discard_playback();
  genesis_replay_file_loaded(path);
  return 1;
}
