// Fakes of the feature services and menu controls the game-2 hooks route to
// (display, language, saved progress, achievements, Extras, menu controls):
// each call appends one line to a shared log, and each answer comes from the
// settings below. Linked in place of the stand-ins; the keyboard is an array
// the tests press keys in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FerroxLauncherCModProvider;
struct VaskMenuControls;

struct Kd2UiFakes {
  std::vector<std::string> log;

  // Answers.
  int visor_takes_keys = 0;     // runtime get/set of the display store
  int language_takes_keys = 0;  // runtime get/set of the language store
  int32_t visor_value = 0;      // what each store's get writes
  int32_t language_value = 0;
  int extras_open = 0;
  int achievement_list_open = 0;
  int achievement_active = 0;
  int progress_action_answer = 0;
  int achievement_action_answer = 0;
  int prompt_showing = 0;
  int32_t prompt_kind = 0;
  int32_t prompt_selected = 0;
  const char* prompt_text = nullptr;
  uint16_t filter_xor = 0;  // progress input answers bits ^ filter_xor
  int32_t menu_action = -1;
  int menu_blocks = 0;
  const FerroxLauncherCModProvider* language_mods_answer = nullptr;
  const FerroxLauncherCModProvider* visor_mods_answer = nullptr;

  // What the calls were given beyond the log.
  std::string guide_folder;
  void* visor_setter = nullptr;
  void* free_hud_setter = nullptr;
  const FerroxLauncherCModProvider* language_mods_given = nullptr;
  const FerroxLauncherCModProvider* visor_mods_given = nullptr;
  std::vector<const VaskMenuControls*> menu_states;  // each tick's and blocks' state
  std::vector<const uint32_t*> render_pixels;        // every renderer's frame
  // Settings at each feature call (integer scaling, player 1 and 2 pad types):
  // the hook's own defaults come after every feature call.
  std::vector<std::string> settings_seen;
};

extern Kd2UiFakes g_fakes;

// Resets the answers and the log; the keyboard is released, with length
// scancodes reported.
void kd2_fakes_reset(int keyboard_length = 512);
// Holds or releases a scancode (0..599; the array is longer than the
// reported length, so a read past the length shows).
void kd2_fake_key(int scancode, bool down);
// The keyboard reports no state at all.
void kd2_fake_no_keyboard(void);
