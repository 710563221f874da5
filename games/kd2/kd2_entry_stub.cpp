// Stand-in for the main step CPU until game 2's entry and retire hook land:
// the record the blob's "game" section reads and writes. Delete with the
// stand-in once the entry defines kd2::main_cpu.
#include "games/kd2/kd2_internal.h"

namespace kd2 {

StepCpu main_cpu;

}  // namespace kd2
