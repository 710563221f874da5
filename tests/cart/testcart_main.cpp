// TestcartAOT: a game program over the end-to-end cartridge, run by the
// runner's main like a shipped game.
#include "runtime/cpu/glue.h"
#include "runtime/host/host_main.h"
#include "tests/cart/e2e_cart.h"

int main(int argc, char** argv) {
  glue_program_code_set(e2e_adapter_program_code());
  return genesis_runner_main(argc, argv);
}
