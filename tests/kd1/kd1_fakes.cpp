// The fakes of kd1_fakes.h.
#include "tests/kd1/kd1_fakes.h"

#include "games/features/achievement_session.h"
#include "games/features/achievement_smoke.h"
#include "games/features/achievement_ui.h"
#include "games/features/display_options.h"
#include "games/features/extras_ui.h"
#include "games/features/language_options.h"
#include "games/features/progress_runtime.h"
#include "games/kd1/kd1_title_art.h"
#include "games/kd1/kd1_title_menu.h"
#include "games/kd1/kd1_video.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_video.h"
#include "tests/support/call_journal.h"

// Shared by the fakes below: some record their arguments here, others answer from values held
// here. Calls whose order matters across topics go to the call journal instead. No fake clears the
// record as a whole, so entries pile up until the record itself is replaced.
Kd1Fakes g_fakes;

// ---- Achievements -------------------------------------------------------------

int vask_achievement_tracking = 0;
void vask_achievement_session_reset(void) { call_journal_note("vask_achievement_session_reset"); }
void vask_achievement_session_observe(uint32_t pc) { g_fakes.observed.push_back(pc); }
void vask_achievement_session_init(const char* path, int32_t game_2) {
  call_journal_note("vask_achievement_session_init");
  // Four fakes append to this one list, so its order is the order of their calls. A null path is
  // stored as an empty string, because a std::string must not be built from null.
  g_fakes.paths.push_back(path ? path : "");
  g_fakes.achievement_game_2 = game_2;
}
void vask_achievement_session_diagnostic(void) { call_journal_note("vask_achievement_session_diagnostic"); }
void vask_achievement_session_frame(uint32_t) {}
void vask_achievement_smoke_render(uint32_t*, int32_t, int32_t, int32_t) {
  // The drawing fakes leave the pixels alone and add their name to one common list, which
  // therefore gives the drawing order, back to front.
  g_fakes.render.push_back("vask_achievement_smoke_render");
}
int vask_achievement_ui_active(void) { return g_fakes.achievement_ui; }

// ---- Language and display stores ----------------------------------------------

void vask_language_settings_load(const char* path) {
  call_journal_note("vask_language_settings_load");
  g_fakes.paths.push_back(path ? path : "");
}
void vask_language_untranslated(int) { call_journal_note("vask_language_untranslated"); }
int vask_language_english(void) { return g_fakes.english; }
int vask_language_started(void) {
  // Gives the same answer as vask_language_english, but leaves a journal entry, so the two calls
  // can be told apart.
  call_journal_note("vask_language_started");
  return g_fakes.english;
}
void vask_visor_settings_bind(VaskVisorCallback callback) {
  call_journal_note("vask_visor_settings_bind");
  // Kept, not called, so that a test can fire it later.
  g_fakes.visor_callback = callback;
}
void vask_visor_settings_load(const char* path, int32_t game) {
  call_journal_note("vask_visor_settings_load");
  g_fakes.paths.push_back(path ? path : "");
  g_fakes.visor_game = game;
}
// The shared runtime-setting and mod routes reach these; the hooks do not.
int vask_language_runtime_get(const char*, int32_t*) { return 0; }
// Zero means the key was not handled, so a route that tries several stores moves on to its next
// one.
int vask_language_runtime_set(const char*, int32_t) { return 0; }
// Handing back the same table lets a chain of mod providers pass through unchanged.
const FerroxLauncherCModProvider* vask_language_mods(const FerroxLauncherCModProvider* table) { return table; }
int vask_visor_runtime_get(const char*, int32_t*) { return 0; }
int vask_visor_runtime_set(const char*, int32_t) { return 0; }
const FerroxLauncherCModProvider* vask_visor_mods(const FerroxLauncherCModProvider* table) { return table; }

// ---- Saved progress -----------------------------------------------------------

void vask_progress_runtime_settings(const char* path) {
  call_journal_note("vask_progress_runtime_settings");
  g_fakes.paths.push_back(path ? path : "");
}
void vask_progress_runtime_kd1_identities(const char* const* identities, uint32_t count) {
  call_journal_note("vask_progress_runtime_kd1_identities");
  // A second call replaces the list, where paths would grow. The count must cover non-null entries
  // only, since each one becomes a std::string.
  g_fakes.identities.clear();
  for (uint32_t i = 0; i < count; ++i) g_fakes.identities.push_back(identities[i]);
}
int vask_progress_runtime_start(int32_t, const uint8_t*, uint64_t) {
  call_journal_note("vask_progress_runtime_start");
  return 0;
}
int vask_progress_runtime_before(uint32_t pc, uint8_t*, uint32_t, uint32_t*, uint32_t*) {
  // Notes the address only; the memory and the output pointers stay untouched, and the result is 1
  // for every address.
  g_fakes.before.push_back(pc);
  return 1;
}
uint16_t vask_progress_runtime_input(int32_t port, uint16_t buttons) {
  g_fakes.input_port = port;
  // The XOR shows that the buttons really came through here: 0x0081 with input_xor 0x0001 comes
  // out as 0x0080, while an input_xor of 0 changes nothing.
  return uint16_t(buttons ^ g_fakes.input_xor);
}
int vask_progress_runtime_prompt(int32_t* choice, const char** text) {
  // Either output may be null. Both are filled even when the returned prompt state is 0.
  if (choice) *choice = g_fakes.prompt_choice;
  if (text) *text = g_fakes.prompt_text;
  return g_fakes.prompt;
}
int32_t vask_progress_runtime_prompt_kind(void) { return g_fakes.prompt_kind; }
int vask_progress_runtime_take_navigation_request(void) {
  // Answers 1 on a single chosen call: counting from 0 with nav_request_at 3, the calls give 0, 0,
  // 1, 0. The count goes up on each call, so an extra poll by the caller shifts the answer.
  return ++g_fakes.nav_request_calls == g_fakes.nav_request_at ? 1 : 0;
}
void vask_progress_runtime_navigation_status(const char* text, int32_t cancel) {
  // A leading "!" marks cancel: "Saved" is stored as "!Saved", and a null text with cancel as "!"
  // alone.
  g_fakes.nav_status.push_back(std::string(cancel ? "!" : "") + (text ? text : ""));
}
int vask_progress_runtime_action(const char*) { return 0; }
int vask_achievement_session_action(const char*) { return 0; }
int vask_achievement_ui_is_open(void) { return 0; }
void vask_achievement_ui_input(int32_t, int32_t, int32_t) {}

// ---- Extras -------------------------------------------------------------------

void vask_extras_ui_init(int32_t game, const char* folder) {
  call_journal_note("vask_extras_ui_init");
  g_fakes.extras_game = game;
  g_fakes.guide = folder ? folder : "";
  // Sampled at the time of the call, so a test can check that the setting was already in place
  // when Extras was initialised.
  g_fakes.integer_scale_at_extras = g_app_config.integer_scale;
}
int vask_extras_ui_is_open(void) { return g_fakes.extras_open; }
void vask_extras_ui_open(void) {
  // This is the open state, while extras_opened counts the openings. Page and selection are not
  // reset here; closing puts the page back to 0.
  g_fakes.extras_open = 1;
  ++g_fakes.extras_opened;
}
void vask_extras_ui_state(ExtrasUiState* out) {
  *out = {};
  // Only these two fields carry values; the assignment above has cleared the others.
  out->page_kind = g_fakes.extras_page;
  out->selection = g_fakes.extras_selection;
}
void vask_extras_ui_input(int32_t action, int32_t pressed, int32_t) {
  // Releases do nothing, so a press and its release make one step, as do keys that arrive while
  // the screen is closed.
  if (!pressed || !g_fakes.extras_open) return;
  // Accept goes from page 0 to page 1, and a second Accept closes; Back closes from either page.
  // This test must come before the plain Accept branch, which would otherwise restart page 1.
  // Accept, Down, Down, Accept ends closed on page 0 with the selection still 2.
  if (action == FERROX_UI_BACK || (action == FERROX_UI_ACCEPT && g_fakes.extras_page == 1)) {
    g_fakes.extras_open = 0;
    g_fakes.extras_page = 0;
  } else if (action == FERROX_UI_ACCEPT) {
    g_fakes.extras_page = 1;
    g_fakes.extras_selection = 0;
  } else if (action == FERROX_UI_DOWN && g_fakes.extras_page == 1) {
    ++g_fakes.extras_selection;
  }
}
void vask_extras_ui_render(uint32_t*, int32_t, int32_t, int32_t) { g_fakes.render.push_back("vask_extras_ui_render"); }
void vask_extras_ui_progress_prompt(uint32_t*, int32_t, int32_t, int32_t, int32_t choice, const char* text) {
  g_fakes.render.push_back("vask_extras_ui_progress_prompt");
  g_fakes.rendered_choice = choice;
  g_fakes.rendered_text = text;
}
void vask_extras_ui_ending_save_prompt(uint32_t*, int32_t, int32_t, int32_t, const char* text) {
  g_fakes.render.push_back("vask_extras_ui_ending_save_prompt");
  // No choice is passed here, so rendered_choice keeps what the last progress prompt left.
  g_fakes.rendered_text = text;
}

// ---- Game-1 video, title ------------------------------------------------

void kd1_video_reset(void) { call_journal_note("kd1_video_reset"); }
// Separate from the achievements' observed list, so a test can see which of the two received an
// address.
void kd1_video_observe(uint32_t pc) { g_fakes.video_observed.push_back(pc); }
// Journals the call without storing the language; kd1_video_english goes on answering from
// g_fakes.english.
void kd1_video_set_english(int) { call_journal_note("kd1_video_set_english"); }
int kd1_video_english(void) { return g_fakes.english; }
int kd1_video_enhanced(void) { return g_fakes.enhanced; }
void kd1_video_set_visor_offset_tiles(int32_t) {}
int32_t kd1_video_set_title_menu_selection(int32_t sel) {
  g_fakes.selection = sel;
  // A fixed answer, whatever selection was set before.
  return -1;
}
void kd1_video_set_title_menu_modal(int modal) { g_fakes.menu_modal = modal; }
const GameVideo kd1_video = {};
int kd1_original_title_render(const GenesisVdp*, uint32_t*, int32_t, int32_t, int32_t, int, int) {
  g_fakes.render.push_back("kd1_original_title_render");
  // The call is recorded, yet the result is 0 even while title_logo makes
  // kd1_original_title_active report the title.
  return 0;
}
int kd1_original_title_active(const GenesisVdp*, int, int) { return g_fakes.title_logo; }
void kd1_title_menu_smoke_init(void) { call_journal_note("kd1_title_menu_smoke_init"); }
void kd1_title_menu_smoke_render(uint32_t*, int32_t, int32_t, int32_t) {
  g_fakes.render.push_back("kd1_title_menu_smoke_render");
}
// Shares one list with the frame fake below, so a test can see whether the menu opened before or
// after a given frame.
void kd1_title_menu_smoke_opened(void) { g_fakes.smoke.push_back("opened"); }
void kd1_title_menu_smoke_frame(void) { g_fakes.smoke.push_back("frame"); }
