// Where the running program can start an instruction: the one answer the
// input script's restart check and the loaders of stored registers (state
// files, the cartridge host's sections) ask for; the blob asks its address
// rules alone.
#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/step_cpu.h"
#include "runtime/host/game_spec.h"

namespace {

const GlueProgramCode* s_code;

enum : uint32_t {
  ADDRESS_MASK = 0xFFFFFF,
  WORK_RAM_START = 0xE00000,  // $E00000-$FFFFFF all reach the 64 KiB work RAM
};

// The row whose instruction starts at pc, by binary search (rows ascend).
bool module_row(const StepModule* module, uint32_t pc) {
  if (!module || !module->rows) return false;
  uint64_t lo = 0, hi = module->row_count;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (module->rows[mid].pc < pc) lo = mid + 1;
    else hi = mid;
  }
  return lo < module->row_count && module->rows[lo].pc == pc && (module->rows[lo].cycles & 0xFFFF) != 0;
}

bool step_row(uint32_t pc) {
  for (uint32_t i = 0; i < s_code->module_count; ++i)
    if (module_row(s_code->modules[i], pc)) return true;
  for (uint32_t i = 0; i < s_code->row_count; ++i)
    if (s_code->rows[i] && s_code->rows[i]->pc == pc) return true;
  return false;
}

// pc among the program's instruction starts, by binary search.
bool listed_start(uint32_t pc) {
  uint64_t lo = 0, hi = s_code->start_count;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (s_code->starts[mid] < pc) lo = mid + 1;
    else hi = mid;
  }
  return lo < s_code->start_count && s_code->starts[lo] == pc;
}

// End of the ROM image the program runs: the descriptor's size, else the
// whole ROM buffer.
uint32_t image_end(void) {
  const uint32_t size = g_game_spec.rom_size;
  return size && size < GLUE_ROM_SIZE ? size : GLUE_ROM_SIZE;
}

}  // namespace

void glue_program_code_set(const GlueProgramCode* code) { s_code = code; }

int glue_code_in_range(uint32_t pc) {
  if (pc > ADDRESS_MASK || (pc & 1)) return 0;
  return pc < image_end() || pc >= WORK_RAM_START ? 1 : 0;
}

int glue_code_runnable(uint32_t pc) {
  if (!glue_code_in_range(pc)) return 0;
  // The interpreter decodes whatever it finds there.
  if (genesis_force_interp()) return 1;
  if (!s_code) return 1;
  // A row stands at every even address of a dense span, so a row alone does
  // not say an instruction starts there; the list of starts does.
  if (s_code->start_count && pc < image_end() && !listed_start(pc)) return 0;
  if (step_row(pc)) return 1;
  // Whole-function code enters its routines by the dispatch table.
  return game_dispatch_table_size() != 0 && ferrox_dispatch_lookup(pc) != nullptr ? 1 : 0;
}
