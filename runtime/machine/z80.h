// Z80 sound processor: a generic instruction-level interpreter with cycle
// counting, plus the sound CPU's memory map as the Genesis wires it.
//
// The interpreter reaches memory and I/O only through the four callbacks in
// its record. The record is stored raw inside the machine block (state files
// and rollback sections), so its layout below is a file format; see z80.md.
//
// Functions, by file:
//   z80.cpp      z80_init, z80_step, z80_step_no_interrupts, z80_gen_nmi,
//                z80_gen_int, z80_debug_output, z80_get_f, z80_set_f
//   z80_tables.cpp  the T-state tables (z80_internal.h)
//   z80_bus.cpp  gbus_z80_read, gbus_z80_write
#pragma once

#include <cstddef>
#include <cstdint>

struct Z80Cpu;
struct GenesisBus;

typedef uint8_t (*Z80ReadFn)(void* user, uint16_t address);
typedef void (*Z80WriteFn)(void* user, uint16_t address, uint8_t value);
typedef uint8_t (*Z80PortInFn)(Z80Cpu* z80, uint8_t port);
typedef void (*Z80PortOutFn)(Z80Cpu* z80, uint8_t port, uint8_t value);

// Bits of Z80Cpu::flags: the current F, one bit per flag (not the F bit order).
enum : uint8_t {
  Z80_FLAG_S = 0x01,
  Z80_FLAG_Z = 0x02,
  Z80_FLAG_Y = 0x04,   // F bit 5
  Z80_FLAG_H = 0x08,
  Z80_FLAG_X = 0x10,   // F bit 3
  Z80_FLAG_PV = 0x20,
  Z80_FLAG_N = 0x40,
  Z80_FLAG_C = 0x80,
};

// Bits of Z80Cpu::state.
enum : uint8_t {
  Z80_STATE_IFF1 = 0x01,
  Z80_STATE_IFF2 = 0x02,
  Z80_STATE_HALTED = 0x04,
  Z80_STATE_INT_PENDING = 0x08,  // INT latch: stays set until accepted
  Z80_STATE_NMI_PENDING = 0x10,
};

struct Z80Cpu {
  Z80ReadFn read;          // memory read (user, address) -> byte
  Z80WriteFn write;        // memory write (user, address, value)
  Z80PortInFn port_in;     // port read (this record, 8-bit port) -> byte
  Z80PortOutFn port_out;   // port write (this record, 8-bit port, value)
  void* user;              // user pointer of the memory callbacks
  uint32_t cycles;         // T-states, advanced by instructions and interrupt acceptance
  uint16_t pc;
  uint16_t sp;
  uint16_t ix;
  uint16_t iy;
  uint16_t wz;             // internal memory pointer (MEMPTR)
  uint8_t a, b, c, d, e, h, l;
  uint8_t a_, b_, c_, d_, e_, h_, l_;   // alternate set
  uint8_t f_;              // alternate flags, in the F bit order
  uint8_t i;
  uint8_t r;
  uint8_t flags;           // current F, Z80_FLAG_* bits
  uint8_t iff_delay;       // instructions left before EI takes effect
  uint8_t interrupt_mode;  // 0, 1 or 2
  uint8_t int_data;        // byte the interrupting device puts on the data bus
  uint8_t state;           // Z80_STATE_* bits
  uint8_t reserved[4];
};

static_assert(sizeof(Z80Cpu) == 80, "Z80Cpu is a stored record");
static_assert(offsetof(Z80Cpu, read) == 0x00);
static_assert(offsetof(Z80Cpu, write) == 0x08);
static_assert(offsetof(Z80Cpu, port_in) == 0x10);
static_assert(offsetof(Z80Cpu, port_out) == 0x18);
static_assert(offsetof(Z80Cpu, user) == 0x20);
static_assert(offsetof(Z80Cpu, cycles) == 0x28);
static_assert(offsetof(Z80Cpu, pc) == 0x2C);
static_assert(offsetof(Z80Cpu, sp) == 0x2E);
static_assert(offsetof(Z80Cpu, ix) == 0x30);
static_assert(offsetof(Z80Cpu, iy) == 0x32);
static_assert(offsetof(Z80Cpu, wz) == 0x34);
static_assert(offsetof(Z80Cpu, a) == 0x36);
static_assert(offsetof(Z80Cpu, l) == 0x3C);
static_assert(offsetof(Z80Cpu, a_) == 0x3D);
static_assert(offsetof(Z80Cpu, l_) == 0x43);
static_assert(offsetof(Z80Cpu, f_) == 0x44);
static_assert(offsetof(Z80Cpu, i) == 0x45);
static_assert(offsetof(Z80Cpu, r) == 0x46);
static_assert(offsetof(Z80Cpu, flags) == 0x47);
static_assert(offsetof(Z80Cpu, iff_delay) == 0x48);
static_assert(offsetof(Z80Cpu, interrupt_mode) == 0x49);
static_assert(offsetof(Z80Cpu, int_data) == 0x4A);
static_assert(offsetof(Z80Cpu, state) == 0x4B);
static_assert(offsetof(Z80Cpu, reserved) == 0x4C);

// Power-on state: callbacks and user null, cycles 0, PC 0, SP 0xFFFF, AF 0xFFFF,
// everything else 0 (interrupt mode 0, flip-flops clear, nothing pending).
void z80_init(Z80Cpu* z80);
// Executes one instruction (a NOP while halted), then the EI delay or interrupt
// acceptance. The caller measures the cost by the change of z80->cycles.
void z80_step(Z80Cpu* z80);
// Executes one instruction and counts down the EI delay, never accepting an
// interrupt. Returns 1 while the EI delay was counting, else 0.
int z80_step_no_interrupts(Z80Cpu* z80);
// Sets NMI pending.
void z80_gen_nmi(Z80Cpu* z80);
// Sets INT pending with the byte the device puts on the data bus.
void z80_gen_int(Z80Cpu* z80, uint8_t data);
// Prints the registers, the four bytes at PC and the cycle count on stdout.
void z80_debug_output(Z80Cpu* z80);

// F in the F bit order, rebuilt from the flags byte; and the reverse.
uint8_t z80_get_f(const Z80Cpu* z80);
void z80_set_f(Z80Cpu* z80, uint8_t f);

// Sound-CPU memory map on the machine's bus state (16-bit Z80 address).
// Reads of unmapped addresses return 0xFF. YM2612 and PSG writes are queued
// with the current Z80 instruction's stamp (machine_z80_stamp).
uint8_t gbus_z80_read(GenesisBus* bus, uint16_t address);
void gbus_z80_write(GenesisBus* bus, uint16_t address, uint8_t value);
