// The Genesis machine: one global block holding the VDP, the 68000 bus with its
// I/O, pads, YM2612 timers and cartridge SRAM, and the Z80; the master-clock
// time base; the per-scanline frame loop that interleaves the guest program
// (on the game fiber), the Z80, the VDP and the interrupts; row delivery to the
// presentation side; the machine's state-file and rollback sections.
//
// The block is written raw into state files and (host fields zeroed) into
// rollback sections, so its layout is a file format; see machine.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/machine/genesis_bus.h"
#include "runtime/machine/vdp.h"
#include "runtime/machine/z80.h"

struct GvdpCapturedRow;

struct GenesisMachine {
  GenesisVdp vdp;         // last 32 bytes are host fields (callbacks, user pointers)
  GenesisBus bus_io;      // first 8 bytes are the host pointer to vdp
  Z80Cpu z80;             // first 40 bytes are host fields (callbacks, user pointer)
  uint32_t z80_carry;     // Z80 cycles run beyond the 228 of the previous slice
  uint32_t master_count;  // += 3420 per line, wrapping; read by nothing in the machine
};

static_assert(sizeof(GenesisVdp) == 65824, "GenesisVdp is a stored record");
static_assert(sizeof(GenesisMachine) == 90624, "GenesisMachine is a stored record");
static_assert(offsetof(GenesisMachine, vdp) == 0x00000);
static_assert(offsetof(GenesisMachine, bus_io) == 0x10120);
static_assert(offsetof(GenesisMachine, z80) == 0x161A8);
static_assert(offsetof(GenesisMachine, z80_carry) == 0x161F8);
static_assert(offsetof(GenesisMachine, master_count) == 0x161FC);

extern GenesisMachine g_machine;

enum : uint32_t {
  MACHINE_MASTER_PER_LINE = 3420,
  MACHINE_LINES = 262,
  MACHINE_MASTER_PER_FRAME = 896040,
  MACHINE_68K_PER_LINE = 488,       // 7 master cycles each: 4 fewer than the line
  MACHINE_Z80_PER_LINE = 228,       // 15 master cycles each: exactly the line
  MACHINE_IMAGE_SIZE = 90624,       // the raw block
  MACHINE_STATE_SIZE = 90632,       // state-file section: block + u64 frame counter
  MACHINE_RB_SIZE = 90648,          // rollback section "machine"
  MACHINE_RB_SECTION_ID = 4,
};

// ARGB row sink: (user, row, pixels, count).
typedef void (*GenesisRowSink)(void* user, int row, const uint32_t* pixels, int count);
// Indexed row callback: (user, row, colour indices, count, 256-entry ARGB row palette).
typedef void (*GenesisIndexedRowFn)(void* user, int row, const uint8_t* indices, int count,
                                    const uint32_t* palette);
// Non-zero when the row may go out indexed.
typedef int (*GenesisRowPredicate)(void* user, int row, int count);

// Passed as sink user pointer together with genesis_indexed_sink_adapter.
struct GenesisIndexedSink {
  void* user;
  GenesisRowSink argb;           // ARGB fallback
  GenesisIndexedRowFn indexed;   // may be null
  GenesisRowPredicate predicate; // may be null (every row goes out indexed)
};

// Context of one row while it is delivered.
struct NativeRow {
  GenesisVdp* machine;
  int32_t row;
  int32_t count;          // pixels, set by preparation
  int32_t argb_ready;
  int32_t prepared;
  uint8_t* idx;           // the static index buffer
  uint32_t* argb;         // the static ARGB buffer
  GvdpCapturedRow* captured;  // or null
};

// The row's ARGB pixels (rendered and converted on first use; valid until the
// next row). The presenter may call it, or not at all.
typedef const uint32_t* (*NativeRowFetch)(NativeRow* row);

// Optional presentation hooks of machine_run_frame_ex.
struct GenesisRowPresentation {
  // Non-zero: the presenter takes the row; bit 1 asks for a captured row.
  int (*decide)(void* user);
  void (*presenter)(void* user, GenesisVdp* machine, int row, int active_width,
                    NativeRowFetch fetch, NativeRow* context, const GvdpCapturedRow* captured);
};

// Zero-fills g_machine, initialises VDP, bus and Z80 and wires their callbacks.
// Returns the bus member. Once, before the execution core is initialised.
GenesisBus* machine_init(void);
// Runs one frame of 262 lines. sink may be null (rows only evaluated);
// hooks may be null.
void machine_run_frame_ex(GenesisRowSink sink, void* sink_user, const GenesisRowPresentation* hooks);
// The same line order and ARGB/indexed delivery, without presentation hooks.
void machine_run_frame(GenesisRowSink sink, void* sink_user);
// Master-cycle offset in the frame of the current Z80 instruction.
uint32_t machine_z80_stamp(void);
// The Z80 program counter.
uint32_t machine_z80_pc(void);
// Pad buttons (GenesisPadBits) of port index 0 or 1; others ignored.
void machine_set_pad(int index, uint16_t bits);
// Non-zero type selects the six-button protocol.
void machine_set_pad_type(int index, int type);

// State-file section: the 90,624-byte block, then u64 frame counter. 1 / 0.
int machine_save_state(FILE* file);
// Reads the section; refuses (0, machine untouched) a short read. Host fields
// and SRAM geometry stay those of the running machine. 1 on success.
int machine_load_state(FILE* file);
// Rollback section "machine" (id 4). Null buffer -> 90,648; too small -> 0.
size_t machine_rb_save(void* buffer, size_t length);
// 1 when loaded; 0 and nothing changed unless buffer given and length exact.
int machine_rb_load(const void* buffer, size_t length);

// ARGB sink that forwards to record->argb with record->user (record is a
// GenesisIndexedSink); the frame loop recognises it and delivers indexed rows.
void genesis_indexed_sink_adapter(void* record, int row, const uint32_t* pixels, int count);

// Diagnostic dumps not compiled into this build: print a note on stderr.
void snd_trace_dump(const char* path);
void z80_ram_dump(const char* path);
// The frame loop counts the Z80's idle iterations (a poll of its RAM or the
// YM2612 status that cannot change before they end, a jump to itself) in
// closed form; false runs each one (the tests compare both ways).
extern bool g_machine_z80_idle_skip;
// Idle iterations counted that way since start-up.
extern uint64_t g_machine_z80_idle_counted;
// Watched sound-CPU RAM bytes; never set in this build.
extern uint8_t g_sndwatch[8192];
