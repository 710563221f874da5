// Game 2's "game" section of the machine-state blob: what the main step CPU
// keeps outside the 76-byte register block that the "cpu" section holds. The
// STOP flag above all: a blob taken while the game sleeps in STOP and loaded
// while it runs (or the other way round) must resume as it was saved. Layout
// in kd2_rb.md.
#include <cstring>

#include "games/kd2/kd2_internal.h"

namespace kd2 {
namespace {

struct RbMainCpu {
  uint32_t ssp;           // supervisor stack pointer while in user mode
  uint8_t stopped;        // 0/1: sleeping in STOP until the next exception
  uint8_t irq_level;      // 0-7: level of the last interrupt offered (level 7 is edge-triggered)
  uint8_t zero[2];
  uint64_t instructions;  // completed instructions (0 before the first)
  uint64_t cycles;        // cycle total
};
static_assert(sizeof(RbMainCpu) == RB_GAME_SECTION, "game section");
static_assert(offsetof(RbMainCpu, stopped) == 4 && offsetof(RbMainCpu, irq_level) == 5 &&
              offsetof(RbMainCpu, zero) == 6 && offsetof(RbMainCpu, instructions) == 8 &&
              offsetof(RbMainCpu, cycles) == 16, "game section layout");

}  // namespace

size_t rb_save(void* buffer, size_t capacity) {
  if (!buffer) return RB_GAME_SECTION;
  if (capacity < RB_GAME_SECTION) return 0;
  RbMainCpu r = {};
  r.ssp = main_cpu.ssp;
  r.stopped = main_cpu.stopped ? 1 : 0;
  r.irq_level = main_cpu.irq_level;
  r.instructions = main_cpu.instructions;
  r.cycles = main_cpu.cycles;
  std::memcpy(buffer, &r, sizeof r);
  return RB_GAME_SECTION;
}

int rb_load(const void* bytes, size_t length) {
  if (!bytes || length != RB_GAME_SECTION) return 0;
  RbMainCpu r;
  std::memcpy(&r, bytes, sizeof r);
  if (r.stopped > 1 || r.irq_level > 7 || r.zero[0] || r.zero[1]) return 0;
  main_cpu.ssp = r.ssp;
  main_cpu.stopped = r.stopped;
  main_cpu.irq_level = r.irq_level;
  main_cpu.instructions = r.instructions;
  main_cpu.cycles = r.cycles;
  return 1;
}

}  // namespace kd2
