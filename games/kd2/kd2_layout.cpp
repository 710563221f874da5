// Game 2's layout for a program built without its whole-function units (no
// game-2 image configured, or the synthetic image's tests): the values the
// generated kd2special_layout unit holds. No mode byte, frame counter or
// widescreen columns; every stack top at the top word of work RAM. A program
// that links the generated units takes their layout, and this archive member
// is never pulled in.
#include "runtime/cpu/glue_layout.h"

namespace {

enum : uint32_t { STACK_TOP = 0xFFFFFE };

GameLayout make_layout(void) {
  GameLayout l = {};
  l.resume_stack_top = STACK_TOP;
  l.second_stack_top = STACK_TOP;
  l.irq_stack_top = STACK_TOP;
  return l;
}

}  // namespace

const GameLayout g_game_layout = make_layout();
