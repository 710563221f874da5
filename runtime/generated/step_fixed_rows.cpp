// Rows that are not generated from an image.
#include "runtime/generated/step_modules.h"

void ram_return(StepCpu* cpu) {
  uint32_t target = m68k_step_read32(cpu, cpu->a[7]);
  cpu->a[7] += 4;
  cpu->pc = target & 0xFFFFFFu;
  cpu->insn_cycles = 16;
}

const StepOperation vask_kd2_ram_return = {0xFF0070u, {0x4E75}, 1, 16, ram_return};
