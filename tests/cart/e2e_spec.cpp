// The descriptor of cart_run, the end-to-end tests and the benchmark: the
// cartridge's adapter with its SRAM from the header (the layout is
// e2e_layout.cpp); the identity is the ROM module's.
#include "runtime/cpu/step_cpu.h"
#include "runtime/host/game_spec.h"
#include "tests/cart/e2e_cart.h"

extern const StepModule gamestep_module;

namespace {

GameSpec make_spec(void) {
  GameSpec s = {};
  s.aspect_w = 4;
  s.aspect_h = 3;
  s.title = "Vaskorin end-to-end cartridge";
  s.exe_id = "cart_run";
  // The image the ROM module was generated from (the whole cartridge).
  s.rom_size = gamestep_module.code_size;
  s.rom_crc32 = gamestep_module.rom_crc;
  s.master_clock_hz = 53693175;
  s.cycles_per_frame = 896040;
  s.entry = e2e_adapter_entry;  // SRAM: the header describes it (sram_start/end stay 0)
  s.vint = e2e_adapter_vint;
  s.hint = e2e_adapter_hint;
  s.rb_save = e2e_adapter_rb_save;
  s.rb_load = e2e_adapter_rb_load;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
