// What only the PSG and its tests need: the stored state record, the volume
// table and the switch to the reference ticking.
#pragma once

#include <cstddef>
#include <cstdint>

// The chip's registers and filter history: 48 bytes stored raw (little-endian)
// in the state file and the rollback section; see sn76489.md.
struct PsgState {
  uint16_t period[3];     // tone periods, 10 bits
  uint16_t padding0;
  int32_t counter[3];     // tone counters
  uint8_t flipflop[3];    // tone outputs, 0 or 1
  uint8_t atten[4];       // attenuation of tone 0-2 and noise, 0-15 (15 = off)
  uint8_t noise_ctrl;     // bits 0-1 rate, bit 2 white (1) or periodic (0)
  int32_t noise_counter;
  uint16_t shift;         // noise shift register
  uint8_t divider;        // noise divider toggle, 0 or 1
  uint8_t noise_out;      // noise output bit, 0 or 1
  uint8_t latch;          // latched register 0-7: bit 0 attenuation, bits 1-2 channel
  uint8_t padding1[3];
  int32_t y;              // last filtered sample
  int32_t x;              // last raw sample
};

static_assert(sizeof(PsgState) == 48, "PsgState is a stored record");
static_assert(offsetof(PsgState, period) == 0);
static_assert(offsetof(PsgState, padding0) == 6);
static_assert(offsetof(PsgState, counter) == 8);
static_assert(offsetof(PsgState, flipflop) == 20);
static_assert(offsetof(PsgState, atten) == 23);
static_assert(offsetof(PsgState, noise_ctrl) == 27);
static_assert(offsetof(PsgState, noise_counter) == 28);
static_assert(offsetof(PsgState, shift) == 32);
static_assert(offsetof(PsgState, divider) == 34);
static_assert(offsetof(PsgState, noise_out) == 35);
static_assert(offsetof(PsgState, latch) == 36);
static_assert(offsetof(PsgState, padding1) == 37);
static_assert(offsetof(PsgState, y) == 40);
static_assert(offsetof(PsgState, x) == 44);

// Level of each attenuation step (2 dB apart; step 15 is silence).
extern const int16_t SN_VOL[16];

// A copy of the chip record.
PsgState psg_state_record(void);
// 1: every block is ticked one by one, without the closed-form skip of silent
// blocks or the constant runs between counter events (tests compare the forms).
void psg_set_reference_ticking(int on);
