// A scripted stand-in for the execution core and the chip-trace context, for
// tests of the memory map and the frame loop: it defines the guest memory,
// the 68000 time base, the chunk and interrupt entry points, and records what
// the machine asks of them.
#pragma once

#include <cstdint>
#include <vector>

struct FakeGuest {
  // Called once per glue_run_game_chunk with the line's budget; may touch the bus.
  void (*chunk)(uint32_t budget) = nullptr;
  std::vector<uint32_t> chunk_budgets;        // one entry per chunk
  std::vector<int> chunk_lines;               // g_snd_line during each chunk
  struct Irq { int level; int line; };
  std::vector<Irq> interrupts;                // glue_own_interrupt calls
  int vint_services = 0, hint_services = 0;   // latched-service calls
  uint64_t stall_total = 0;                   // glue_charge_68k_stall
  std::vector<uint32_t> stalls;
  int hd_resets = 0;                          // gvdp_hd_reset
};

extern FakeGuest g_fake;

// Clears the record, guest RAM/ROM, the time base and the chip-trace context.
void fake_guest_reset(void);
// Sets the 68000 time so that its stamp is `master` cycles into the frame.
void fake_guest_set_time(uint32_t master);
