// Call-recording fakes of the services the game-1 adapter calls (saved
// progress with its level requests, achievements, a small Extras with a home
// page and a level list, the language and display stores, the game-1 video
// modules and the title menu's self-test), linked ahead of the real ones.
// Every call of a once-per-run service is noted in the call journal
// (tests/support/call_journal.h); the per-instruction observers record their
// PCs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Kd1Fakes {
  // Answers.
  int english = 0;
  int extras_open = 0;
  int achievement_ui = 0;
  int prompt = 0;
  int32_t prompt_choice = 0;
  const char* prompt_text = nullptr;
  int32_t prompt_kind = 0;
  int title_logo = 0;
  uint16_t input_xor = 0;  // the progress filter flips these bits

  // Records.
  std::vector<uint32_t> observed;        // vask_achievement_session_observe
  std::vector<uint32_t> video_observed;  // kd1_video_observe
  std::vector<uint32_t> before;          // vask_progress_runtime_before
  std::vector<std::string> identities;   // vask_progress_runtime_kd1_identities
  std::vector<std::string> paths;        // the settings path of every settings service, in call order
  std::string guide;                     // vask_extras_ui_init's folder
  int32_t extras_game = 0;
  int32_t achievement_game_2 = -1;
  int32_t visor_game = 0;
  void (*visor_callback)(int32_t) = nullptr;
  int32_t integer_scale_at_extras = -1;  // g_app_config.integer_scale seen by vask_extras_ui_init
  std::vector<std::string> render;       // the UI drawing calls, in order
  int32_t rendered_choice = -1;
  const char* rendered_text = nullptr;
  int32_t input_port = -1;

  // Saved progress's level requests: one is taken at the call with this
  // number (counted from 1; 0 none).
  int nav_request_at = 0;
  int nav_request_calls = 0;
  std::vector<std::string> nav_status;  // navigation_status texts, "!" before a failure
  int enhanced = 0;                     // kd1_video_enhanced
  int32_t selection = -2;               // the producer's last title-menu selection
  int menu_modal = -1;
  // A fake Extras: a home page (0) and a level list (1); Accept on the home
  // page opens the list, Down moves its selection, Back or Accept on the
  // list closes.
  uint32_t extras_page = 0;
  uint32_t extras_selection = 0;
  int extras_opened = 0;
  std::vector<std::string> smoke;  // the title menu self-test's hooks
};

extern Kd1Fakes g_fakes;
