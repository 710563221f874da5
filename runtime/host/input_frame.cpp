// Frame input: each player's mask from their devices and the one SimInput of
// a guest frame, mixed from the devices, the input script, the command
// server's forced keys, the start-up sequences of the command line and the
// game's own input filter.
#include <cstring>

#include "runtime/host/game_spec.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/input_map.h"
#include "runtime/host/sim_step.h"
#include "runtime/state/input_script.h"

uint32_t s_current_frame_for_input;
int s_tcp_input_active;
uint8_t s_tcp_input_keys;
uint32_t s_script_start_frame;
uint32_t s_script_right_frame;

namespace {

enum : uint16_t {
  PAD_RIGHT = 0x008,
  PAD_A = 0x040,
  PAD_START = 0x080,
  PAD_THREE = 0x0FF,  // Up Down Left Right B C A Start
  PAD_SIX = 0xF00,    // X Y Z Mode
};

// The start-up sequences of --script-start and --script-right: Start on the
// start frame and the next, A in three two-frame windows 700, 750 and 800
// frames later; Right from its frame on.
// Unsigned distances, so a start near the top of the range wraps as the
// frame counter does.
uint16_t scripted_sequences(uint32_t frame) {
  uint16_t bits = 0;
  if (s_script_start_frame) {
    const uint32_t since = frame - s_script_start_frame;
    if (since <= 1) bits |= PAD_START;
    if (since == 700 || since == 701 || since == 750 || since == 751 || since == 800 || since == 801) bits |= PAD_A;
  }
  if (s_script_right_frame && frame >= s_script_right_frame) bits |= PAD_RIGHT;
  return bits;
}

// The script's held buttons for player 0 or 1 while a script runs.
uint16_t script_bits(int player) { return input_script_active() ? input_script_player_mask(player) : 0; }

// The pad word of port player (0 or 1) before the game's filter.
uint16_t port_word(int player, uint16_t extra) {
  if (input_gameplay_blocked()) return 0;
  const uint16_t own = input_current_mask(player);
  uint16_t word = uint16_t((script_bits(player) | extra | own) & PAD_THREE);
  // X, Y, Z and Mode come only from the player's own devices.
  if (g_input_map[player].pad_type == 1) word |= own & PAD_SIX;
  return word;
}

uint16_t filtered(int port, uint16_t word) {
  return g_game_spec.game_input_filter ? g_game_spec.game_input_filter(port, word) : word;
}

}  // namespace

uint16_t input_current_mask(int player) {
  if (input_gameplay_blocked() || unsigned(player) >= unsigned(INPUT_PLAYERS)) return 0;
  const int32_t device = g_input_map[player].device;
  uint16_t mask = 0;
  if (device & 1) mask |= input_map_key_mask(player);
  if (device & 2) mask |= gamepad_player_mask(player);
  return mask;
}

int input_player_connected(int player) {
  if (unsigned(player) >= unsigned(INPUT_PLAYERS)) return 0;
  const int32_t device = g_input_map[player].device;
  if (device & 1) return 1;  // a keyboard is always there
  if (device & 2) return gamepad_player_connected(player);
  return 0;
}

void collect_sim_input(SimInput* out) {
  if (!out) return;
  memset(out, 0, sizeof *out);
  const uint32_t frame = s_current_frame_for_input;

  out->six_button[0] = g_input_map[0].pad_type == 1 ? 1 : 0;
  uint16_t forced = scripted_sequences(frame);
  if (s_tcp_input_active) forced |= s_tcp_input_keys;
  out->pad_words[0] = filtered(0, port_word(0, forced));

  // Player 2 has no start-up sequences and no forced keys.
  out->six_button[1] = g_input_map[1].pad_type == 1 ? 1 : 0;
  out->pad_words[1] = filtered(1, port_word(1, 0));

  // Players 3 to 6 keep whatever X, Y, Z and Mode their devices give.
  if (!input_gameplay_blocked()) {
    for (int p = 2; p < INPUT_PLAYERS; ++p)
      out->pad_words[p] = uint16_t(input_current_mask(p) | input_script_player_mask(p));
  }

  for (int p = 0; p < INPUT_PLAYERS; ++p)
    if (input_player_connected(p) || input_script_player_used(p)) out->human_mask |= 1u << p;
}
