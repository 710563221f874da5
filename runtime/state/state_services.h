// Persistence and diagnostics services the execution core and the machine
// use: the runtime evidence files and the chip-trace counters.
//
// state_services.cpp holds a minimal version until the evidence and
// chip-trace modules replace it under the same names.
#pragma once

#include <cstddef>
#include <cstdint>

// Evidence kinds: 0 dispatch misses, 1 floor coverage, 2 interior-label
// misses, 3 floor unsafe.
enum : int { RUNTIME_EVIDENCE_KINDS = 4 };

// Once per run; later calls do nothing.
void runtime_evidence_init(const char* exe_id, const char* title, const uint8_t* rom, size_t length);
// 1 when the 24-bit address is recorded for that kind, else 0 (also a bad kind).
int runtime_evidence_has(int kind, uint32_t address);
// 1 when newly recorded, 0 when already there or the kind is out of range.
int runtime_evidence_add(int kind, uint32_t address, uint64_t frame, const char* label);
// Asks for a rewrite of that kind's file.
void runtime_evidence_sync(int kind);
// Recorded addresses of a kind (0 for a bad kind).
size_t runtime_evidence_count(int kind);
// Once per frame.
void runtime_evidence_tick(void);
// Writes what is pending (after initialisation only).
void runtime_evidence_flush(void);

// Emulated frames (advanced by the machine's frame loop).
extern uint32_t g_snd_frame;
// Current scanline (set by the frame loop and audio_event_push).
extern int32_t g_snd_line;
// Program counter of the last sound-chip writer ($FFFF for the 68000).
extern uint32_t g_snd_pcz;
