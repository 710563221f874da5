// The input tests' descriptor (only the controller hooks and the input
// filter are filled) and the input script they see.
#include "tests/host/input_test_spec.h"

#include "runtime/host/controller_profiles.h"
#include "runtime/host/game_spec.h"
#include "runtime/state/input_script.h"

// Supplies the g_game_spec descriptor, whose controller and input-filter hooks answer from
// switches in g_input_hooks, and answers the input-script queries from g_fake_script. With
// profiles set, the controller hooks also go on to the vask_controller functions. Both records are
// globals that outlive a case, so input_test_reset has to run between cases, or lists, counts and
// switches carry over.
InputTestHooks g_input_hooks;
FakeInputScript g_fake_script;

void input_test_reset(void) {
  g_input_hooks = InputTestHooks{};
  g_fake_script = FakeInputScript{};
}

bool input_script_active(void) { return g_fake_script.active; }
uint8_t input_script_player_mask(int player) {
  // The cast to unsigned turns a negative player into a huge number, so one comparison rejects
  // both ends: -1 and 6 each give 0.
  return g_fake_script.active && unsigned(player) < 6u ? g_fake_script.mask[player] : 0;
}
bool input_script_player_used(int player) { return unsigned(player) < 6u && g_fake_script.used[player]; }

namespace {

void prepare(int32_t device_index) {
  g_input_hooks.prepared.push_back(device_index);
  if (g_input_hooks.profiles) vask_controller_prepare(device_index);
}

uint16_t mask(int32_t player, SDL_GameController* controller, uint16_t bits) {
  if (g_input_hooks.profiles) return vask_controller_mask(player, controller, bits);
  return uint16_t(bits | g_input_hooks.mask_extra);
}

void removed(int32_t slot) {
  g_input_hooks.removed.push_back(slot);
  if (g_input_hooks.profiles) vask_controller_removed(slot);
}

uint16_t filter(int32_t port, uint16_t bits) {
  ++g_input_hooks.filter_calls;
  return port == g_input_hooks.silence_port ? 0 : bits;
}

void entry(void) {}

GameSpec make_spec(void) {
  GameSpec s = {};
  s.controller_prepare = prepare;
  s.controller_mask = mask;
  s.controller_removed = removed;
  s.game_input_filter = filter;
  s.entry = entry;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
