// Vaskorin2AOT, the game-2 program. Its first act is the check that it was
// built with translated game code. Until the runner's start-up takes over this
// main (keeping that check first), it runs headless over the end-to-end host:
// the ROM identity check, then frames with hash lines and the last frame as
// PNG.
//
//   Vaskorin2AOT [--frames N] [--png FILE] [--wav FILE] [--hash-frames a,b,...] [--quiet] ROM
//
// Exit code: 0 after the frames, 1 without translated code, for an image that
// cannot be read or fails the identity check, or when start-up fails; 2 for a
// bad option.
#include <cstdio>

#include "games/kd2/kd2.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/rom_identity.h"
#include "tests/cart/e2e_headless.h"

namespace {

int check_identity(const uint8_t* bytes, size_t size) { return rom_identity_check(&g_game_spec, bytes, size); }

}  // namespace

int main(int argc, char** argv) {
  if (!kd2_translated_code_present()) {
    fprintf(stderr, "no translated game code; configure with -DVASK_KD2_ROM=<your image>\n");
    return 1;
  }
  const E2eHeadless program = {g_game_spec.exe_id, nullptr, 0, check_identity, nullptr};
  return e2e_headless_main(argc, argv, &program);
}
