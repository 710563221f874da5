// Runtime evidence files and the build's identity.
//
// Guest code that the generated code does not cover is kept as evidence for
// whoever generates the code: four TOML files in the per-user folder, each a
// set of 24-bit guest addresses with the session and frame of their first
// sighting. The files accumulate across launches of one build; another build
// (another executable or ROM image) starts afresh and keeps the old file once
// as "<stem>.prev.toml". Layout and rules: runtime_evidence.md.
//
// Main thread only. Until runtime_evidence_init every call but
// runtime_evidence_request_fresh and the build identity does nothing or
// answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

// Evidence files, in the fixed order of their numbers.
enum : int {
  RUNTIME_EVIDENCE_DISPATCH_MISSES = 0,  // computed-dispatch targets without a generated function
  RUNTIME_EVIDENCE_FLOOR_COVERAGE = 1,   // in-ROM code the interpreter fallback ran
  RUNTIME_EVIDENCE_INTERIOR_LABELS = 2,  // dispatch targets inside a generated function
  RUNTIME_EVIDENCE_FLOOR_UNSAFE = 3,     // fallback runs that did not return to their caller
  RUNTIME_EVIDENCE_KINDS = 4,
};

// ---- runtime_evidence.cpp ---------------------------------------------------

// Asks for fresh files in this session; must precede runtime_evidence_init.
void runtime_evidence_request_fresh(void);
// Once per process (later calls do nothing): makes the build id from the
// program file and the ROM image, loads, continues, moves aside or parks the
// four files, writes them, and registers the exit-time final write.
void runtime_evidence_init(const char* exe_id, const char* title, const uint8_t* rom, size_t length);
// True when the address (masked to 24 bits) is in the file's set; false for a
// file number outside 0-3.
bool runtime_evidence_has(int file, uint32_t address);
// Adds the 24-bit address with the note "session S frame F[ note]" when it is
// new. True when added; false when present, for a bad file number or when
// memory runs out. Marks the file for writing; writes nothing.
bool runtime_evidence_add(int file, uint32_t address, uint64_t frame, const char* note);
// Asks for a background write of the file when it holds changes that the
// write in flight does not already cover.
void runtime_evidence_sync(int file);
// Number of entries of the file (0 for a bad file number).
int32_t runtime_evidence_count(int file);
// Once per guest vertical blank: counts the session's frames, collects a
// finished background write, starts requested ones, and every 600th frame
// (at least 60 s after the last) asks for all four files to be rewritten.
void runtime_evidence_tick(void);
// Synchronous final write of what changed; waits for the write in flight.
// Called at the core's shutdown and again at exit.
void runtime_evidence_flush(void);

// ---- runtime_evidence_build.cpp ---------------------------------------------

// FNV-1a 32 of the program file (made once; never 0).
uint32_t genesis_build_exe_fingerprint(void);
// "game <version> git <rev>; engine git <rev>; compiled <date> <time>; <type>"
// (made once; static text).
const char* genesis_build_info_string(void);
