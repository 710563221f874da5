// Save-state files, boundary format: a game with a state backend saves at a
// boundary the game defines. The save is queued, captured once the core
// reports the boundary reached (or given up after 120 frames), written to a
// temporary file on the main thread and finished on the "state-writer"
// thread (payload CRC-32, header, commit, replacing rename); at most one job
// at a time. The load checks the whole file before the machine changes and
// puts the previous machine back when a part refuses.
//
// Sections: file-scope state and notices; the writer thread and collection;
// save and capture; the frame phase; load.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_services.h"
#include "runtime/host/rom_identity.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/host/runner_state_file_internal.h"
#include "runtime/sound/audio.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/local_states.h"

const char HOST_STATE_MAGIC[8] = {'G', 'F', 'H', 'O', 'S', 'T', '2', 0};

void (*host_state_writer_gate)(void);

// One background save: written by the main thread before the thread starts,
// then the thread's alone until done is set.
struct HostStateJob {
  FILE* file;  // the open temporary file
  HostStateHeader header;
  char temp_path[640];
  char final_path[512];
  // Capture start, after the blob, after the file writes, after checksum and
  // header, after close, after the rename (performance counter).
  uint64_t stamps[6];
  SDL_Thread* thread;
  SDL_atomic_t done;
  int result;  // 1 written, 0 failed
  // Written, but the commit of its folder's entry failed (unsynced_error
  // says why): the state is in place, yet may not survive a power cut.
  int unsynced;
  int unsynced_error;
};

namespace {

// ---- File-scope state and notices ------------------------------------------------

char host_state_pending[HOST_STATE_PATH_MAX + 1];
uint32_t host_state_pending_frames;
HostStateJob* host_state_writer;
uint32_t host_state_notice_until;
int s_notice_shown;
int s_exit_registered;
SDL_Window* s_window;

const char* window_title(void) { return g_game_spec.title ? g_game_spec.title : "Sega Genesis"; }

// ---- The writer thread and collection --------------------------------------------

int writer_main(void* argument) {
  host_state_write_finish(static_cast<HostStateJob*>(argument));
  return 0;
}

const char* const kSaveFailed = "Save failed: previous state retained";

}  // namespace

void host_state_set_window(SDL_Window* window) { s_window = window; }

void host_state_notice(const char* text) {
  // On the screen too: progress and success in the usual outline, the rest
  // as failures.
  const int progress = strncmp(text, "State ", 6) == 0 || strncmp(text, "Saving", 6) == 0;
  runner_notice_show(text, !progress);
  if (!s_window) return;
  char title[320];
  snprintf(title, sizeof title, "%s - %s", window_title(), text);
  SDL_SetWindowTitle(s_window, title);
  host_state_notice_until = SDL_GetTicks() + HOST_STATE_NOTICE_MS;
  s_notice_shown = 1;
}

const char* host_state_pending_path(void) { return host_state_pending; }

int host_state_writer_exists(void) { return host_state_writer != nullptr; }

void host_state_write_finish(HostStateJob* job) {
  if (host_state_writer_gate) host_state_writer_gate();
  FILE* f = job->file;
  uint32_t crc = 0;
  int ok = fseek(f, HOST_STATE_HEADER_SIZE, SEEK_SET) == 0 &&
           genesis_state_crc32_file(f, job->header.payload_size, &crc);
  job->header.payload_crc32 = crc;
  ok = ok && fseek(f, 0, SEEK_SET) == 0 && fwrite(&job->header, 1, sizeof job->header, f) == sizeof job->header;
  // On the disk before the rename; the replace commits the folder after it.
  ok = ok && platform_file_commit(f);
  job->stamps[3] = SDL_GetPerformanceCounter();
  ok = fclose(f) == 0 && ok;
  job->file = nullptr;
  job->stamps[4] = SDL_GetPerformanceCounter();
  const int replaced = ok && platform_file_replace(job->temp_path, job->final_path);
  job->stamps[5] = SDL_GetPerformanceCounter();
  job->unsynced = ok && !replaced && platform_file_moved_unsynced();
  job->unsynced_error = job->unsynced ? errno : 0;
  if (!replaced && !job->unsynced) platform_file_remove(job->temp_path);
  job->result = replaced || job->unsynced ? 1 : 0;
  SDL_AtomicSet(&job->done, 1);
}

int host_state_collect(int wait) {
  HostStateJob* job = host_state_writer;
  if (!job) return 1;
  if (!wait && !SDL_AtomicGet(&job->done)) return 0;
  if (job->thread) SDL_WaitThread(job->thread, nullptr);
  if (getenv("GENESIS_STATE_TIMING")) {
    const double us = 1e6 / double(SDL_GetPerformanceFrequency());
    const uint64_t* t = job->stamps;
    fprintf(stderr,
            "[SAVE-TIMING] capture_us=%.1f serialize_us=%.1f checksum_us=%.1f close_us=%.1f commit_us=%.1f\n",
            double(t[1] - t[0]) * us, double(t[2] - t[1]) * us, double(t[3] - t[2]) * us, double(t[4] - t[3]) * us,
            double(t[5] - t[4]) * us);
  }
  const int result = job->result;
  if (job->unsynced) {
    platform_tell_unsynced("SAVE", job->final_path, job->unsynced_error);
  } else {
    fprintf(stderr, "[SAVE] %s %s\n", result ? "saved" : "failed (previous state retained)", job->final_path);
  }
  genesis_local_states_save_finished(job->final_path, result);
  host_state_notice(job->unsynced ? "Saved, folder not synced" : result ? "State saved" : kSaveFailed);
  host_state_writer = nullptr;
  free(job);
  return result;
}

void host_state_shutdown(void) { host_state_collect(1); }

// ---- Save and capture --------------------------------------------------------------

int host_state_save_boundary(const char* path) {
  host_state_collect(genesis_replay_playing() ? 1 : 0);
  if (host_state_writer) {
    host_state_notice("Save already in progress");
    return 0;
  }
  char full[HOST_STATE_PATH_MAX + 1];
  if (host_state_pending[0] || !resolve_runner_path(path, full, sizeof full)) return 0;
  memcpy(host_state_pending, full, sizeof full);
  host_state_pending_frames = 0;
  glue_state_boundary_request(1);
  fprintf(stderr, "[SAVE] queued for the next completed gameplay tick: %s\n", full);
  host_state_notice("Saving at next gameplay tick...");
  genesis_local_states_save_started(full);
  genesis_replay_save_requested();
  return 1;
}

namespace {

// A failed capture that the collection will not report.
int capture_failed(HostStateJob* job, const char* final_path) {
  if (job && job->file) {
    fclose(job->file);
    platform_file_remove(job->temp_path);
  }
  free(job);
  fprintf(stderr, "[SAVE] failed (previous state retained) %s\n", final_path);
  host_state_notice(kSaveFailed);
  return 0;
}

// 1 when the job was handed to the writer (which reports it), else 0.
int capture(const char* final_path) {
  HostStateJob* job = static_cast<HostStateJob*>(calloc(1, sizeof(HostStateJob)));
  if (!job) return capture_failed(job, final_path);
  job->stamps[0] = SDL_GetPerformanceCounter();
  HostStateHeader& h = job->header;
  memcpy(h.magic, HOST_STATE_MAGIC, sizeof h.magic);
  const char* name = g_game_spec.state_backend_name;
  if (!name || !name[0] || strlen(name) > HOST_STATE_NAME_MAX) return capture_failed(job, final_path);
  memcpy(h.backend_name, name, strlen(name));
  const uint32_t rom_size = g_game_spec.rom_size < GLUE_ROM_SIZE ? g_game_spec.rom_size : uint32_t(GLUE_ROM_SIZE);
  h.rom_crc32 = rom_size ? rom_identity_crc32(g_rom, rom_size) : 0;

  const uint64_t blob_size = g_game_spec.state_collect();
  if (blob_size == 0 || blob_size > HOST_STATE_PAYLOAD_MAX) return capture_failed(job, final_path);
  h.blob_size = uint32_t(blob_size);
  uint8_t* blob = static_cast<uint8_t*>(malloc(size_t(blob_size)));
  if (!blob) return capture_failed(job, final_path);
  if (!g_game_spec.state_write || !g_game_spec.state_write(blob, blob_size)) {
    free(blob);
    free(job);
    host_state_notice("Save failed: wait for supported gameplay");
    fprintf(stderr, "[SAVE] The game adapter cannot save in its current mode.\n");
    return 0;
  }
  job->stamps[1] = SDL_GetPerformanceCounter();

  snprintf(job->final_path, sizeof job->final_path, "%s", final_path);
  snprintf(job->temp_path, sizeof job->temp_path, "%s.tmp.%llu", final_path,
           (unsigned long long)SDL_GetPerformanceCounter());
  job->file = fopen(job->temp_path, "w+bx");
  int ok = job->file != nullptr;
  ok = ok && fwrite(&h, 1, sizeof h, job->file) == sizeof h;
  ok = ok && fwrite(blob, 1, size_t(blob_size), job->file) == size_t(blob_size);
  free(blob);
  ok = ok && host_machine_write(job->file, &h);
  job->stamps[2] = SDL_GetPerformanceCounter();
  const long end = ok ? ftell(job->file) : -1;
  ok = ok && end > long(HOST_STATE_HEADER_SIZE) && uint64_t(end - HOST_STATE_HEADER_SIZE) <= HOST_STATE_PAYLOAD_MAX;
  if (!ok) return capture_failed(job, final_path);
  h.payload_size = uint32_t(end - HOST_STATE_HEADER_SIZE);

  if (!s_exit_registered) {
    atexit(host_state_shutdown);
    s_exit_registered = 1;
  }
  host_state_writer = job;
  job->thread = SDL_CreateThread(writer_main, "state-writer", job);
  if (job->thread) {
    host_state_notice("Saving state...");
  } else {
    host_state_write_finish(job);
    host_state_collect(1);
  }
  return 1;
}

}  // namespace

void host_state_capture(void) {
  if (!host_state_pending[0]) return;
  char final_path[HOST_STATE_PATH_MAX + 1];
  memcpy(final_path, host_state_pending, sizeof final_path);
  const int started = capture(final_path);
  host_state_pending[0] = 0;
  glue_state_boundary_request(0);
  if (!started) genesis_local_states_save_finished(final_path, 0);
}

// ---- The frame phase ---------------------------------------------------------------

void host_state_frame(void) {
  if (!g_game_spec.state_collect) return;
  host_state_collect(0);
  if (s_notice_shown && int32_t(SDL_GetTicks() - host_state_notice_until) >= 0) {
    if (s_window) SDL_SetWindowTitle(s_window, window_title());
    s_notice_shown = 0;
  }
  if (!host_state_pending[0]) return;
  if (glue_state_boundary_ready()) {
    host_state_capture();
    return;
  }
  if (++host_state_pending_frames < HOST_STATE_GIVE_UP_FRAMES) return;
  host_state_notice("Save unavailable in the current game mode");
  genesis_local_states_save_finished(host_state_pending, 0);
  fprintf(stderr, "[SAVE] no resumable game boundary; previous state retained.\n");
  host_state_pending[0] = 0;
  glue_state_boundary_request(0);
}

// ---- Load ---------------------------------------------------------------------------

namespace {

int load_rejected(const char* path) {
  fprintf(stderr, "[LOAD] rejected: missing, damaged, incompatible build or configuration %s\n", path);
  host_state_notice("Load rejected: file missing, damaged, or setup/build mismatch");
  return 0;
}

// The header and the payload (free with free) of a file that passes every
// check of its header, length and CRC-32; null otherwise.
uint8_t* read_boundary_file(const char* path, HostStateHeader* h) {
  FILE* f = platform_file_read_stream(path, 1);  // never waits on a FIFO
  if (!f) return nullptr;
  uint8_t* payload = nullptr;
  const char* name = g_game_spec.state_backend_name;
  const uint32_t rom_size = g_game_spec.rom_size < GLUE_ROM_SIZE ? g_game_spec.rom_size : uint32_t(GLUE_ROM_SIZE);
  const uint32_t rom_crc = rom_size ? rom_identity_crc32(g_rom, rom_size) : 0;
  int ok = fread(h, 1, sizeof *h, f) == sizeof *h && memcmp(h->magic, HOST_STATE_MAGIC, sizeof h->magic) == 0;
  ok = ok && name && h->backend_name[HOST_STATE_NAME_MAX] == 0 && strcmp(h->backend_name, name) == 0;
  ok = ok && h->rom_crc32 == rom_crc;
  ok = ok && h->payload_size >= 1 && h->payload_size <= HOST_STATE_PAYLOAD_MAX;
  ok = ok && h->blob_size == g_game_spec.state_collect();
  const uint64_t sum = uint64_t(h->blob_size) + h->glue_size + h->ram_size + h->machine_size + h->fm_size + h->psg_size;
  ok = ok && sum == h->payload_size;
  if (ok) payload = static_cast<uint8_t*>(malloc(h->payload_size));
  ok = ok && payload && fread(payload, 1, h->payload_size, f) == h->payload_size && fgetc(f) == EOF && !ferror(f);
  ok = ok && rom_identity_crc32(payload, h->payload_size) == h->payload_crc32;
  fclose(f);
  if (!ok) {
    free(payload);
    return nullptr;
  }
  return payload;
}

// Puts the pre-image back; a machine that cannot be restored cannot go on.
void restore_or_abort(const uint8_t* image, size_t length) {
  FILE* in = platform_memory_reader_open(image, length);
  const int ok = host_machine_read(in);
  if (in) fclose(in);
  if (ok) return;
  fprintf(stderr, "[LOAD] fatal: could not restore pre-load state\n");
  glue_fatal("could not restore the machine after a refused state load");
}

}  // namespace

int host_state_load_boundary(const char* path) {
  if (host_state_pending[0]) {
    host_state_notice("Save capture pending: load after confirmation");
    fprintf(stderr, "[LOAD] rejected: save capture still pending; previous slot not loaded.\n");
    return 0;
  }
  if (!host_state_collect(1)) {
    host_state_notice("Latest save failed: previous state retained");
    return 0;
  }
  glue_state_boundary_request(0);
  char full[HOST_STATE_PATH_MAX + 1];
  if (!resolve_runner_path(path, full, sizeof full)) return load_rejected(path ? path : "");
  HostStateHeader h;
  uint8_t* payload = read_boundary_file(full, &h);
  if (!payload) return load_rejected(full);
  const uint8_t* blob = payload;
  const uint8_t* sections = payload + h.blob_size;
  const size_t sections_length = h.payload_size - h.blob_size;
  if (!g_game_spec.state_read || !g_game_spec.state_read(blob, h.blob_size, 0)) {
    free(payload);
    return load_rejected(full);
  }
  // The machine as it is, for the way back; the file's sections must have
  // this build's sizes and the same FM image length.
  HostStateHeader now = {};
  size_t image_length = 0;
  uint8_t* image = host_machine_image(&image_length, &now);
  const size_t fm_at = size_t(h.glue_size) + h.ram_size + h.machine_size;
  const size_t fm_lead = h.fm_size < 4 ? h.fm_size : 4;
  int ok = image && h.glue_size == now.glue_size && h.ram_size == now.ram_size &&
           h.machine_size == now.machine_size && h.fm_size == now.fm_size && h.psg_size == now.psg_size &&
           memcmp(sections + fm_at, image + fm_at, fm_lead) == 0;
  if (!ok) {
    free(image);
    free(payload);
    return load_rejected(full);
  }
  FILE* in = platform_memory_reader_open(sections, sections_length);
  ok = host_machine_read(in);
  ok = ok && fgetc(in) == EOF;
  if (in) fclose(in);
  ok = ok && g_game_spec.state_read(blob, h.blob_size, 1);
  free(payload);
  if (!ok) {
    restore_or_abort(image, image_length);
    free(image);
    return load_rejected(full);
  }
  free(image);
  audio_discard_playback();
  return runner_state_after_load(full, 1);
}
