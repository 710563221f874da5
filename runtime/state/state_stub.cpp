// Stand-ins until the probe, save slots and input scripts land: nothing is
// probed or scripted; the calls the tests follow are journaled.
#include "runtime/state/state_stub.h"

#include "runtime/state/stub_journal.h"

void rb_probe_set_resim_hooks(const SimStepHooks*) {}
int rb_probe_armed(void) { return 0; }
void rb_probe_pre_tick(void) {}
void rb_probe_post_tick(void) {}

void genesis_local_states_configure(const char*, int, int, int) {}
void genesis_local_states_shutdown(void) { stub_journal_note("genesis_local_states_shutdown"); }
int genesis_local_states_open_rewind(void) {
  stub_journal_note("genesis_local_states_open_rewind");
  return 0;
}
int genesis_local_states_open_menu(void) {
  stub_journal_note("genesis_local_states_open_menu");
  return 0;
}
void genesis_local_states_slot_saved(int) { stub_journal_note("genesis_local_states_slot_saved"); }
void genesis_local_states_note_frame(const uint32_t*, int, int, int) {}
void genesis_local_states_clear(void) {}
void genesis_local_states_save_started(const char*) {}
void genesis_local_states_save_finished(const char*, int) {}

int input_script_load(const char*) { return 0; }
int input_script_active(void) { return 0; }
uint8_t input_script_player_mask(int) { return 0; }
int input_script_player_used(int) { return 0; }
void input_script_tick(uint64_t, uint8_t (*)(uint32_t), uint16_t (*)(uint32_t), void (*)(uint32_t, uint8_t),
                       void (*)(uint32_t, uint16_t), void (*)(uint32_t, uint32_t)) {}
int input_script_take_save_state(char*, size_t) { return 0; }
int input_script_take_load_state(char*, size_t) { return 0; }
int input_script_take_ram_dump(char*, size_t) { return 0; }
int input_script_take_vram_dump(char*, size_t) { return 0; }
int input_script_take_screenshot(char*, size_t) { return 0; }
int input_script_take_restart_game(uint32_t*) { return 0; }
int input_script_should_exit(void) { return 0; }
int input_script_exit_code(void) { return 0; }
