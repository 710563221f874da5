// Cartridge SRAM persistence: the SRAM bytes kept in a file of the same size
// (the ROM's base name with ".srm", or the game's own name) in the runner's
// file folder. Read at start-up and after a cold reset; a change is noticed by
// a hash each frame and written 30 frames after the last one, on the persist
// writer's worker; written once more at the end of the run. Nothing is
// written while a feedback replay plays. Main thread; layout in
// runner_files.md.
#pragma once

#include <cstddef>
#include <cstdint>

// Sets up the file handling and reads the file into the bus's SRAM (called
// when the bus has SRAM, at start-up and after a cold reset). 0 to go on;
// otherwise the exit code the program must end with, after the line that
// says why: 1 for an invalid name from the game's sram_name hook, 2 when the
// playing replay's start-up SRAM is refused. A file that cannot be opened
// (not a regular file, no permission, a name too long), or a wrong-sized one
// that cannot be kept aside (no copy name fits or is free), turns the save
// off for the run: nothing is written over it, the first frame's notice says
// "Cartridge save off: <file>: <reason>" and a run that changes SRAM ends
// as one whose save could not be written.
int runner_sram_init_and_load(const char* rom_path);
// The replay file the start-up SRAM comes from while it plays (none: the
// SRAM file). Before runner_sram_init_and_load.
void runner_sram_set_replay(const char* replay_path);

// Persistence phase of frame number frame: the change check, and the write
// once SRAM has stayed unchanged for 30 frames. Never waits for a write. The
// first one after a set-up that turned the save off shows its notice.
void runner_sram_frame(uint32_t frame);
// Collects a finished background write without waiting; a failed one drops
// the writer and leaves SRAM dirty for the next (synchronous) flush.
void runner_sram_complete(void);
// Completion callback of the persist writer (each successful write).
void runner_sram_completed(const char* path, const uint8_t* bytes, uint64_t length, void* user);
// Writes the SRAM file now (after waiting for a background write). 1 when
// stored; 0 when nothing was written (a replay plays, no SRAM file, or the
// store failed: SRAM stays dirty, and the first failure after a success
// shows a notice in the game window; the next success shows another).
int runner_sram_flush(void);
// 1 while SRAM holds changes not known to be on disk.
int runner_sram_dirty(void);
// Before a cold reset ("Return to Title"): flushes dirty SRAM and waits for a
// background write. 1 when the reset may reload the file; 0 when SRAM could
// not be stored and the reset must be refused (SRAM stays dirty).
int runner_sram_cold_reset_prepare(void);
// The exit code of a run that ends with SRAM it could not store.
enum : int { RUNNER_EXIT_SAVE_UNWRITTEN = 4 };
// End of the run: unless benchmark, changed or dirty SRAM is flushed; then the
// writer is collected and destroyed. 1 when SRAM holds changes the file never
// got, or got with its folder's entry not committed (the last store's folder
// sync failed: the file is in place but may not survive a power cut), or the
// save was off and the run changed SRAM (each said on standard error as it
// is; the run ends with RUNNER_EXIT_SAVE_UNWRITTEN), else 0.
int runner_sram_shutdown(int benchmark);

// FNV-1a 64 (standard basis) of the SRAM bytes in address order.
uint64_t sram_content_hash(void);
// The replay player replayed a recorded flush: SRAM counts as on disk.
void runner_replay_sram_flushed(void);

// The SRAM as start-up read it (for the feedback replay), or null; and
// whether the start-up read filled the whole SRAM.
const uint8_t* runner_sram_boot_image(void);
int runner_sram_loaded_at_boot(void);
// Frees the start-up copy once the replay module has taken it.
void runner_sram_free_boot_image(void);
