// Feedback replays: unless switched off, every session records what is needed
// to run it again offline and check it frame by frame - build and ROM
// identity, the SRAM at boot, the settings and effective mods, each guest
// frame's input and display policy, four state hashes after each frame, and
// where the machine state was saved, restored or loaded - into a replay file
// with sidecars in the per-user folder's "logs" (formats: feedback_replay.md).
// The recorder never waits for the disk: its writer thread owns the files
// (replay_writer.h). A playback run re-simulates a recording.
//
// Main thread only, between and around guest frames. Calling order:
// genesis_replay_mods, genesis_replay_init, per frame genesis_replay_begin ...
// genesis_replay_end with the event calls between frames, and
// genesis_replay_shutdown last.
//
// Functions, by file:
//   diagnostic_replay.cpp      recording, and every call's entry
//   replay_playback.cpp        playback: re-simulating a replay to its first
//                              divergence
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxLauncherCModProvider;
struct SimInput;

// A frame's display policy, seven i32 in this order.
struct ReplayDisplayPolicy {
  int32_t output_width;   // renderer output, pixels (0 without a renderer)
  int32_t output_height;
  int32_t mod_widescreen_enabled;  // 0 or 1
  int32_t mod_widescreen_aspect;   // 0 adaptive, 1 16:9, 2 21:9, 3 32:9
  int32_t ws_user_on;              // the runner's own side columns, 0 or 1
  int32_t ws_user_cells;           // their cells per side
  int32_t pacing_mode;             // 1 accurate, 0 fiber
};
static_assert(sizeof(ReplayDisplayPolicy) == 28, "ReplayDisplayPolicy is seven i32");

// The runner's view hook: mode 0 fills policy from the running game, mode 1
// applies it.
typedef void (*ReplayViewHook)(ReplayDisplayPolicy* policy, int32_t mode);

// ---- Recording, and every call's entry (diagnostic_replay.cpp) -------------

// Null replay_path: captures the effective mod settings of provider (null:
// none) for recording; 0 when a provider call fails or the text cannot be
// recorded (a tab, CR or LF in a field, an empty option value, more than
// 16,383 characters). With a path (relative, in the per-user folder, without
// a ".." part): starts a playback, switches every feature of provider off and
// applies the recorded ".mods.txt" in order; 0 on any failure.
int genesis_replay_mods(const FerroxLauncherCModProvider* provider, const char* replay_path);
// Null replay_path: starts recording (unless diagnostics_enabled is 0 or
// GENESIS_REPLAY_RECORD is exactly "0") and answers 1 even when the start
// fails (that is reported and ends the recording). user_folder without or
// with its trailing separator; sram may be null for sram_size 0. With a path:
// opens that replay for playback (header against this build and ROM, the
// startup SRAM and game context, the riziderazus counted); 0 refuses the run
// after the line that says why.
int genesis_replay_init(const char* user_folder, const char* replay_path, uint32_t rom_crc32, uint64_t rom_size,
                        const uint8_t* sram, uint64_t sram_size, int sram_loaded, ReplayViewHook view);
// Before each guest frame (the simulation step): records input and the
// display policy (I line). Playing: carries out the recorded actions up to
// the frame's I line and writes its input into *input; 0 tells the step to
// run no frame (the end marker matched, or the playback failed).
int genesis_replay_begin(SimInput* input);
// After each guest frame: the four partition hashes (H line); playing,
// compared with the recorded ones (the first difference fails the playback).
void genesis_replay_end(void);
// A tracked machine-state blob is being saved: its riziderazu number, or 0
// when nothing records or the save cannot be recorded.
uint64_t genesis_replay_snapshot_saved(void);
// A blob stamped with riziderazu number n (0: untracked) was loaded.
void genesis_replay_snapshot_loaded(uint64_t n);
// A state file was loaded: its bytes are attached (1 byte to 8 MiB).
void genesis_replay_file_loaded(const char* path);
// A state save was queued through the game's state backend.
void genesis_replay_save_requested(void);
// The cartridge SRAM reached its file.
void genesis_replay_sram_flushed(void);
// Changes of the machine from outside the pad, between frames, each an X
// line that playback carries out at the same place (a change inside a frame
// stops the recording): a write of width 1, 2 or 4 bytes through the debug
// accessors (an input script's WRITE_RAM8/16/32); count bytes written one by
// one from address on (the debug server's write_memory); the guest's A7 set
// (WRITE_CPU_A7); the game fiber restarted at pc on request (RESTART_GAME; a
// restart made by a state load is part of its L line).
void genesis_replay_guest_write(uint32_t address, uint32_t value, uint32_t width);
void genesis_replay_guest_bytes(uint32_t address, const uint8_t* bytes, size_t count);
void genesis_replay_guest_a7(uint32_t a7);
void genesis_replay_game_restarted(uint32_t pc);
// At every way out of the run: the end marker, then the writer drained and
// joined. Safe to call more than once.
void genesis_replay_shutdown(void);
// 1 once recording or playback stopped with an error (sticky).
int genesis_replay_failed(void);
// The replay file of the recording ("" when none).
const char* genesis_replay_path(void);

// ---- Playback (replay_playback.cpp) ------------------------------------------

// 1 while a replay plays back (no SRAM file is written then).
int genesis_replay_playing(void);
// 1 once a playback matched the recording's end marker.
int genesis_replay_finished(void);
// Before genesis_replay_mods: the replay's path and its first three header
// lines against this build and ROM. 0 after "[feedback-replay] recorded by
// another build (...)", "[feedback-replay] recorded with another ROM (...)"
// or the reason for a path outside the user folder, a missing replay or a
// damaged header line; 1 otherwise.
int genesis_replay_identity(const char* replay_path, uint32_t rom_crc32, uint64_t rom_size);
// The replay's start-up SRAM into sram (size bytes) and its header's SRAM
// flag into *loaded, for the SRAM loader. 1, or 0 (sram untouched) when the
// header is not this build's or the attachment is not exactly size bytes.
int genesis_replay_boot_sram(const char* replay_path, uint8_t* sram, uint32_t size, int32_t* loaded);
// While a replayed frame is open, the recorded renderer output size; else
// both stay untouched.
void genesis_replay_viewport(int32_t* width, int32_t* height);
