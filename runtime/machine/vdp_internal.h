// What only the VDP's own files and its tests share: the event logger, the
// per-target word stores that data writes and 68000 transfers have in common,
// and the DMA entry points the control and data ports start.
#pragma once

#include <cstdint>

#include "runtime/machine/vdp.h"

// HD raster recorder: forgets the frame being built (VDP init and reset).
void gvdp_hd_reset(void);

// Appends one event to g_gvdp_events; fills seq, vbl and line from the VDP.
void gvdp_log_event(const GenesisVdp* vdp, uint8_t kind, uint8_t code, uint8_t reason,
                    uint16_t addr, uint16_t value, uint16_t inc, uint16_t len, uint32_t src);

// Console word at VRAM address a: even a stores high then low byte; odd a
// lands byte-swapped in its even-aligned pair.
void gvdp_vram_write_word(GenesisVdp* vdp, uint16_t address, uint16_t word);
// Stores one word at the current address in the target the code register's
// low four bits select for writes (CRAM with the change callback, VSRAM up to
// address 79, else VRAM). Does not advance the address.
void gvdp_store_word(GenesisVdp* vdp, uint16_t word);

// DMA requested by a second command word with DMA enabled. Register 23 picks
// 68000 transfer, fill (armed here, run by the next data write) or VRAM copy.
void gvdp_dma_start(GenesisVdp* vdp);
// Runs the armed fill with the data word w (the initial word included).
void gvdp_dma_fill(GenesisVdp* vdp, uint16_t word);

// DMA length registers 19-20 as written, 0 meaning 65536 for the loops.
uint16_t gvdp_dma_length_reg(const GenesisVdp* vdp);
// DMA source registers 21-22.
uint16_t gvdp_dma_source_reg(const GenesisVdp* vdp);
// Source byte address of a 68000 transfer: (S | reg23 bits 0-6 << 16) x 2.
uint32_t gvdp_dma_68k_source(const GenesisVdp* vdp);
// 68000 cycles a transfer of n words owes at the current display state.
int32_t gvdp_dma_stall_cycles(const GenesisVdp* vdp, uint32_t words);
