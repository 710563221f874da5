// Vaskorin1AOT, the game-1 program. Its first act is the check that it was
// built with translated game code; then the runner's main takes over: options,
// settings.ini, the launcher, the ROM with its identity check, the window,
// audio, the frame loop and the ordered shutdown, with the runner's exit codes.
//
// Exit code: 1 without translated code (the refusal also in the crash log of
// the user folder), else the runner's.
#include "games/kd1/kd1.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/crash_report.h"
#include "runtime/host/host_main.h"

int main(int argc, char** argv) {
  if (!kd1_translated_code_present()) {
    crash_report_refusal("no translated game-1 code; configure with -DVASK_KD1_ROM=<your image>\n");
    return 1;
  }
  glue_program_code_set(kd1_program_code());
  return genesis_runner_main(argc, argv);
}
