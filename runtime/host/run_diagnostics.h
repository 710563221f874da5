// Run diagnostics and reports: what a game program prints and writes so that
// scripts can compare runs between builds. Per frame, in the loop's order:
// the automatic RAM dump, the frame log, the sound dumps, the audio queue
// report, the input script's RAM and VRAM dumps, the picture hashes. At the
// end of a run: the presentation counts, the frame limit's line, the
// benchmark line, the interpreter counts and the executed-PC coverage file.
//
// The hitch ring and its dump are the host timing log's (host_timing.h),
// the screenshot at exit shutdown's, F12's dumps the loop's key handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The switches the per-frame steps read, set once at start-up.
struct RunnerDiagnosticsConfig {
  FILE* framelog;          // --framelog's file, or null (owned by the caller)
  int32_t snd_dump_frame;  // --snd-dump-frame, 0 none
  int32_t snd_dump_vint;   // --snd-dump-vint, 0 none
  int32_t hash_frames;     // --hash-frames, 0 none
  uint32_t hash_on_mode;   // --hash-on-mode
  uint32_t auto_ramdump;   // GENESIS_AUTO_RAMDUMP
};
void runner_diagnostics_configure(const RunnerDiagnosticsConfig* config);

// ---- Per frame -------------------------------------------------------------------

// After the frame's layout: the automatic RAM dump, the frame log and the
// two sound dumps.
void runner_frame_diagnostics(uint32_t frame);
// After the audio flush: "[AUDIO-Q]" every 300 frames without turbo while
// the command server is active.
void runner_audio_queue_report(uint32_t frame, int turbo, size_t psg_count, size_t fm_count);
// "[FBHASH]" and "[MODEHASH]" for the next frame number.
void runner_hash_lines(uint32_t next_frame);
// The input script's dumps: the 64 KiB of work RAM / VRAM at path, in the
// runner's file folder; an absolute path or one with a ".." component is
// refused with the dump's failed-to-open line. 1 when written, else 0.
int runner_write_ram_dump(const char* path);
int runner_write_vram_dump(const char* path);

// ---- End of run ------------------------------------------------------------------

// The run measurement's start, just before the first frame.
void runner_measure_start(void);
// "[presentation]" counts (with a non-zero presentation rate).
void runner_presentation_report(uint32_t frames);

// What the end of a run reports after the probe's summary.
struct RunnerRunEnd {
  uint32_t frames;            // frames completed
  int32_t max_frames;         // the frame limit, 0 none
  uint32_t measure_runtime;   // --measure-runtime's N, 0 none
  uint32_t runtime_uncapped;  // --runtime-uncapped
  int32_t benchmark;          // --benchmark's N, 0 none
  int counted_end;            // the loop ended by a count (or the timing dump was asked for)
  const char* exec_coverage_out;  // --exec-coverage-out, or null
};
// "[DONE]", the benchmark line, "[INTERP]" and "[VBLA]", "[EXECCOV]".
void runner_run_end_reports(const RunnerRunEnd* end);
