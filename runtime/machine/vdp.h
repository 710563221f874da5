// The Genesis VDP, register level: VRAM, CRAM and VSRAM, the 24 registers,
// the control-port command state machine, the data port, the status word and
// the HV counter, the three DMA kinds, the per-line timing flags with the
// horizontal and vertical interrupt requests, and a ring of port events.
//
// DMA is instantaneous: a transfer runs to completion inside the port write
// that starts it; its bus time is owed to the 68000 as a stall that the
// memory map collects with gvdp_consume_68k_stall after every port write.
//
// GenesisVdp lies at offset 0 of the machine block and is written raw into
// state images, so its layout is a file format; see vdp.md.
//
// Functions, by file:
//   vdp_ports.cpp  gvdp_init, gvdp_reset, gvdp_write_control, gvdp_write_data,
//                  gvdp_read_data, gvdp_peek_data, gvdp_read_control,
//                  gvdp_peek_status, gvdp_read_hv_counter, gvdp_begin_scanline,
//                  the geometry accessors, the event ring, the stall and
//                  unlimited-sprites values
//   vdp_dma.cpp    68000 transfer, fill and VRAM copy (internal, vdp_internal.h)
// The scanline renderer and the sprite pass read this record (vdp_render*.h).
#pragma once

#include <cstddef>
#include <cstdint>

// DMA source read: (user, source byte address) -> one 16-bit word. In the
// machine this is a 68000 bus word read with all its side effects.
typedef uint16_t (*GvdpDmaReadFn)(void* user, uint32_t address);
// CRAM change: (user, CRAM index 0-63, stored colour value).
typedef void (*GvdpCramChangedFn)(void* user, int index, uint16_t value);

struct GenesisVdp {
  uint8_t vram[65536];         // console words big-endian: even address = high byte
  uint16_t cram[64];           // each masked to 0x0EEE (0000BBB0GGG0RRR0)
  uint16_t vsram[40];          // each masked to 0x07FF (bit 10 used in interlace mode 2)
  uint8_t regs[24];            // registers 0-23
  uint8_t cmd_pending;         // 1 after the first word of a two-word command
  uint8_t code;                // code register CD5-CD0
  uint16_t addr;               // address register
  uint8_t reserved0;           // always 0
  uint8_t vblank;              // vertical-blank flag
  uint8_t hblank;              // horizontal-blank flag (toggled by status reads)
  uint8_t dma_busy;            // set only inside a 68000 transfer
  uint8_t sprite_overflow;     // set by the sprite pass, cleared by a status read
  uint8_t sprite_collision;    // set by the sprite pass, cleared by a status read
  uint8_t vint_pending;        // set on the first blank line, cleared by a status read
  uint8_t padding0;
  uint16_t hint_counter;       // horizontal-interrupt counter
  uint16_t line;               // current line 0-261, as given to gvdp_begin_scanline
  uint8_t dma_fill_pending;    // a fill runs at the next data-port write
  uint8_t padding1[7];
  // Host fields: meaningless in a stored image, re-wired after every load.
  GvdpDmaReadFn dma_read;
  void* dma_read_user;
  GvdpCramChangedFn cram_changed;
  void* cram_changed_user;
};

static_assert(sizeof(GenesisVdp) == 65824, "GenesisVdp is a stored record");
static_assert(offsetof(GenesisVdp, vram) == 0x00000);
static_assert(offsetof(GenesisVdp, cram) == 0x10000);
static_assert(offsetof(GenesisVdp, vsram) == 0x10080);
static_assert(offsetof(GenesisVdp, regs) == 0x100D0);
static_assert(offsetof(GenesisVdp, cmd_pending) == 0x100E8);
static_assert(offsetof(GenesisVdp, code) == 0x100E9);
static_assert(offsetof(GenesisVdp, addr) == 0x100EA);
static_assert(offsetof(GenesisVdp, reserved0) == 0x100EC);
static_assert(offsetof(GenesisVdp, vblank) == 0x100ED);
static_assert(offsetof(GenesisVdp, hblank) == 0x100EE);
static_assert(offsetof(GenesisVdp, dma_busy) == 0x100EF);
static_assert(offsetof(GenesisVdp, sprite_overflow) == 0x100F0);
static_assert(offsetof(GenesisVdp, sprite_collision) == 0x100F1);
static_assert(offsetof(GenesisVdp, vint_pending) == 0x100F2);
static_assert(offsetof(GenesisVdp, padding0) == 0x100F3);
static_assert(offsetof(GenesisVdp, hint_counter) == 0x100F4);
static_assert(offsetof(GenesisVdp, line) == 0x100F6);
static_assert(offsetof(GenesisVdp, dma_fill_pending) == 0x100F8);
static_assert(offsetof(GenesisVdp, padding1) == 0x100F9);
static_assert(offsetof(GenesisVdp, dma_read) == 0x10100);
static_assert(offsetof(GenesisVdp, dma_read_user) == 0x10108);
static_assert(offsetof(GenesisVdp, cram_changed) == 0x10110);
static_assert(offsetof(GenesisVdp, cram_changed_user) == 0x10118);

enum : uint32_t {
  GVDP_VRAM_SIZE = 65536,
  GVDP_CRAM_ENTRIES = 64,
  GVDP_VSRAM_ENTRIES = 40,
  GVDP_VSRAM_LAST_ADDR = 79,   // VSRAM accesses above this byte address are dropped
  GVDP_REGS = 24,
  GVDP_CRAM_MASK = 0x0EEE,
  GVDP_VSRAM_MASK = 0x07FF,
  GVDP_HOST_FIELDS_OFFSET = 0x10100,  // the last 32 bytes: callbacks and user pointers
  GVDP_HOST_FIELDS_SIZE = 32,
  GVDP_LINES = 262,
  GVDP_68K_PER_LINE = 488,     // 68000 cycles of one line: the unit of DMA stalls
};

// Interrupt request bits returned by gvdp_begin_scanline.
enum : int {
  GVDP_IRQ_HINT = 1,  // horizontal interrupt due (level 4)
  GVDP_IRQ_VINT = 2,  // vertical interrupt due (level 6)
};

// Code register targets (low four bits).
enum : uint8_t {
  GVDP_CODE_VRAM_READ = 0,
  GVDP_CODE_VRAM_WRITE = 1,
  GVDP_CODE_CRAM_WRITE = 3,
  GVDP_CODE_VSRAM_READ = 4,
  GVDP_CODE_VSRAM_WRITE = 5,
  GVDP_CODE_CRAM_READ = 8,
  GVDP_CODE_DMA = 0x20,   // CD5: the command requests a DMA
};

// One port event. The diagnostics command server prints each field under its
// own name as a JSON key.
struct GvdpEvent {
  uint32_t seq;     // events logged before this one: 0 for the first event ever logged
  uint8_t kind;     // GvdpEventKind
  uint8_t code;     // code register after the write; kind 1: register number 0-31
  uint8_t reason;   // GvdpEventReason, 0 when none
  uint8_t vbl;      // vertical-blank flag at the time
  uint16_t line;    // current line
  uint16_t addr;    // address register after the write (DMA: destination); 0 for kind 1
  uint16_t value;   // kind 1 register value, kind 2 second command word, kind 3 data word
  uint16_t inc;     // register 15; 0 for kind 1
  uint16_t len;     // DMA kinds: registers 19-20 as written (0 stays 0)
  uint32_t src;     // kinds 4 and 7: source byte address; kind 6: VRAM source
};

static_assert(sizeof(GvdpEvent) == 24, "GvdpEvent is read field by field by diagnostics");
static_assert(offsetof(GvdpEvent, seq) == 0);
static_assert(offsetof(GvdpEvent, kind) == 4);
static_assert(offsetof(GvdpEvent, code) == 5);
static_assert(offsetof(GvdpEvent, reason) == 6);
static_assert(offsetof(GvdpEvent, vbl) == 7);
static_assert(offsetof(GvdpEvent, line) == 8);
static_assert(offsetof(GvdpEvent, addr) == 10);
static_assert(offsetof(GvdpEvent, value) == 12);
static_assert(offsetof(GvdpEvent, inc) == 14);
static_assert(offsetof(GvdpEvent, len) == 16);
static_assert(offsetof(GvdpEvent, src) == 20);

enum GvdpEventKind : uint8_t {
  GVDP_EV_REGISTER = 1,      // register write
  GVDP_EV_ADDRESS = 2,       // address set (second command word)
  GVDP_EV_DATA = 3,          // data-port write
  GVDP_EV_DMA_68K = 4,       // DMA from 68000 memory
  GVDP_EV_DMA_FILL = 5,      // DMA fill armed
  GVDP_EV_DMA_COPY = 6,      // VRAM copy
  GVDP_EV_DMA_DISABLED = 7,  // DMA requested while register 1 bit 4 is clear
};

enum GvdpEventReason : uint8_t {
  GVDP_REASON_NONE = 0,
  GVDP_REASON_DMA_DISABLED = 1,  // kind 7
  GVDP_REASON_NO_CALLBACK = 2,   // kind 4: no DMA read callback, nothing transferred
  GVDP_REASON_FILL = 3,          // kind 3: the write ran a pending fill
};

enum : uint32_t { GVDP_EVENT_SLOTS = 16384 };

// The event ring: the event with count n lives in slot n % GVDP_EVENT_SLOTS and
// carries n, so a reader tells a current slot from an overwritten (or never
// written) one. Not saved in states; only the VDP writes it.
extern GvdpEvent g_gvdp_events[GVDP_EVENT_SLOTS];
// Count of all events ever logged, which is the seq the next event gets (the
// newest event carries this count minus 1).
extern uint32_t g_gvdp_event_seq;

// Zeroes the record, resets the HD recorder, clears the control state and the
// owed stall, sets register 15 to 2.
void gvdp_init(GenesisVdp* vdp);
// As gvdp_init without zeroing: memories and registers survive.
void gvdp_reset(GenesisVdp* vdp);

// Control-port word write: register write, or either word of a command; the
// second word may start a DMA, which completes before the call returns.
void gvdp_write_control(GenesisVdp* vdp, uint16_t word);
// Data-port word write to the target of the code register (or a pending fill).
void gvdp_write_data(GenesisVdp* vdp, uint16_t word);
// Data-port word read with auto-increment; clears the command latch.
uint16_t gvdp_read_data(GenesisVdp* vdp);
// The word gvdp_read_data would return; no state change.
uint16_t gvdp_peek_data(const GenesisVdp* vdp);
// Status word; clears the command latch, the vertical-interrupt-pending,
// sprite-overflow and sprite-collision flags, then toggles the
// horizontal-blank flag (consecutive reads alternate bit 2).
uint16_t gvdp_read_control(GenesisVdp* vdp);
// The status word gvdp_read_control would return; no state change.
uint16_t gvdp_peek_status(const GenesisVdp* vdp);
// HV counter: (line & 0xFF) << 8, low byte 0x80 while the hblank flag is clear.
uint16_t gvdp_read_hv_counter(const GenesisVdp* vdp);

// Start of line 0-261: updates the blank flags and the horizontal-interrupt
// counter; returns GVDP_IRQ_HINT / GVDP_IRQ_VINT bits of the interrupts due.
int gvdp_begin_scanline(GenesisVdp* vdp, int line);

// The 68000 cycles owed for DMA since the last call; resets them to 0.
int32_t gvdp_consume_68k_stall(void);
// Rollback: read / replace the owed cycles.
int32_t gvdp_rb_pending_stall(void);
void gvdp_rb_set_pending_stall(int32_t cycles);

// Unlimited-sprites option of the sprite pass: stored as 0 or 1 (returned).
uint32_t gvdp_set_unlimited_sprites(uint32_t flag);
uint32_t gvdp_unlimited_sprites(void);

// 320 in H40 (register 12 bit 0), else 256.
int gvdp_screen_width(const GenesisVdp* vdp);
// 240 with V30 (register 1 bit 3), else 224.
int gvdp_screen_height(const GenesisVdp* vdp);
// The screen height, doubled in interlace mode 2.
int gvdp_output_height(const GenesisVdp* vdp);
// 1 in interlace mode 2 (register 12 bits 1 and 2 both set), else 0.
int gvdp_interlace_double(const GenesisVdp* vdp);
// 1 when register 1 bit 6 (display enable) is set, else 0.
int gvdp_display_enabled(const GenesisVdp* vdp);
