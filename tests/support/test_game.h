// Game descriptor and layout for test programs that link the glue, which reads
// g_game_spec and g_game_layout.
#pragma once

#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"

// A descriptor with only the executable id and the entry routine set.
inline GameSpec test_game_spec(const char* exe_id, void (*entry)(void)) {
  GameSpec s{};
  s.exe_id = exe_id;
  s.entry = entry;
  return s;
}

// A layout with every stack top at $FFFFFE (the top word of work RAM) and
// nothing else set.
inline GameLayout test_game_layout(void) {
  GameLayout l{};
  l.resume_stack_top = l.second_stack_top = l.irq_stack_top = 0xFFFFFE;
  return l;
}
