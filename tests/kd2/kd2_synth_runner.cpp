// kd2_synth_runner: the synthetic game-2 program over the runner's main (the
// window, the frame loop with the game's modal, presentation), as the game-2
// program runs once the runner's start-up takes over its main: the check for
// translated code first.
#include <cstdio>

#include "games/kd2/kd2.h"
#include "runtime/host/host_main.h"

int main(int argc, char** argv) {
  if (!kd2_translated_code_present()) {
    fprintf(stderr, "no translated game code\n");
    return 1;
  }
  return genesis_runner_main(argc, argv);
}
