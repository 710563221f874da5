// cart_run: runs the end-to-end cartridge headless on the whole machine for a
// number of frames (pad 1 from the built-in script), writes the last frame as
// PNG, optionally captures the mixed sound as WAV, and prints the hashes of the
// frame, work RAM and the drained chip writes.
//
//   cart_run [--frames N] [--rom FILE] [--png FILE] [--wav FILE] [--hash-frames a,b,...]
//            [--ram-dumps DIR] [--load-state FILE] [--save-state FILE]
//            [--load-sections FILE] [--save-sections FILE] [--quiet]
//
// --ram-dumps writes the 64 KiB of work RAM at each hash frame into
// DIR/ram-<frame>.bin.
// --load-state and --load-sections bring a fresh machine into the step main
// loop first, then load the file and run N further frames. The image must
// have the size and CRC-32 the step modules were generated from. Exit code: 0
// when the cartridge's verdict word reads $600D, 1 when it does not or
// start-up (the image's identity included) failed, 2 for a bad option.
#include <cstdio>

#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/rom_identity.h"
#include "tests/cart/e2e_cart.h"
#include "tests/cart/e2e_headless.h"

namespace {

// The cartridge's verdict words (game.s).
const char* verdict_text(uint16_t v) {
  switch (v) {
    case 0x600D: return "pass";
    case 0x0000: return "FAIL: start-up did not finish";
    case 0xBA01: return "FAIL: vdp_selftest";
    case 0xBA02: return "FAIL: move_selftest";
    case 0xBA03: return "FAIL: arith_selftest";
    case 0xBA04: return "FAIL: work-RAM routine result";
    case 0xBA05: return "FAIL: SRAM read-back";
    case 0xBA06: return "FAIL: Z80 counter still zero at frame 60";
    case 0xBAEE: return "FAIL: unexpected exception";
    default: return "FAIL";
  }
}

int cartridge_verdict(int quiet) {
  const uint16_t verdict = e2e_peek16(E2E_RAM_RESULT);
  if (!quiet)
    printf("[cart_run] guest instructions %llu, cartridge verdict $%04X (%s)\n",
           (unsigned long long)g_native_insn_count, (unsigned)verdict, verdict_text(verdict));
  return verdict == E2E_RESULT_PASS ? 0 : 1;
}

// The image must be the one the step modules were generated from (--rom
// names any file): a differing word would run until its row no longer
// matched memory and the retire hook aborted.
int check_identity(const uint8_t* bytes, size_t size) { return rom_identity_check(&g_game_spec, bytes, size); }

}  // namespace

int main(int argc, char** argv) {
  static const E2eHeadless kCartRun = {"cart_run", VASK_E2E_IMAGE, 1, check_identity, cartridge_verdict};
  return e2e_headless_main(argc, argv, &kCartRun);
}
