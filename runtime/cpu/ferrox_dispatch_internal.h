// What only the execution core's files and the dispatch tests share of the
// whole-function runtime: the floor's file-scope state and its work-RAM write
// log.
#pragma once

#include <cstdint>

#include "runtime/cpu/ferrox_dispatch.h"

enum : uint32_t {
  FERROX_RUNAWAY_LIMIT = 1000001,   // drain iterations without a new guest frame
  FERROX_TRAMPOLINE_HOPS = 4,
  FERROX_INTERP_SEEN_MAX = 64,
  FERROX_FLOOR_BLACKLIST_MAX = 2048,
  FERROX_DEFAULT_LIMIT = 0x400000,  // miss limit when the descriptor gives no ROM size
  FERROX_EVIDENCE_LABEL_MAX = 200,
};

// ---- ferrox_floor.cpp ------------------------------------------------------------

extern uint32_t s_in_floor;  // 1 while a floor run is in progress ("sched" section)
extern uint32_t s_interp_seen[FERROX_INTERP_SEEN_MAX];
extern int32_t s_interp_seen_count;
extern uint32_t s_floor_bl[FERROX_FLOOR_BLACKLIST_MAX];
extern int32_t s_floor_bl_count;
extern uint32_t s_floor_unsafe_count;
// -1 until the first miss reads it, then 0 off / 1 on.
extern int32_t s_floor_switch;

// 1 while a floor run records the work-RAM bytes it writes; the guest write
// accessors then pass every byte's address to ferrox_floor_note_write before
// they write it.
extern uint32_t s_floor_ram_log;
// Keeps the old value of a work-RAM byte the first time the floor run writes
// it (bytes written by an interrupt handler delivered meanwhile are the
// handler's and are not kept).
void ferrox_floor_note_write(uint32_t address);

// Forgets the miss counters and lists, the blacklist and the floor switch
// (tests; a run only ever adds to them).
void ferrox_miss_reset(void);

// ---- ferrox_dispatch.cpp -----------------------------------------------------------

// The last unrunnable RAM address reported (0 none); tests clear it.
extern uint32_t s_ram_reported_addr;
