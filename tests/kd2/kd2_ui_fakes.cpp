// The fakes behind kd2_ui_fakes.h. They define every service of the
// stand-ins' files, so that no stand-in is linked beside them.
#include "tests/kd2/kd2_ui_fakes.h"

#include <cstdio>
#include <cstring>

#include "games/features/achievement_session.h"
#include "games/features/achievement_smoke.h"
#include "games/features/achievement_ui.h"
#include "games/features/extras_ui.h"
#include "games/features/language_options.h"
#include "games/features/progress_runtime.h"
#include "games/features/display_options.h"
#include "games/features/game_ui_routes.h"
#include "games/kd2/kd2_internal.h"
#include "launcher/core/menu_controls.h"
#include "runtime/host/app_config.h"
#include "runtime/host/input_map.h"

// Shared by the tests and the fakes: tests set the answers the fakes return, and the fakes record
// their calls in it. kd2_fakes_reset puts it back to its defaults.
Kd2UiFakes g_fakes;

namespace {

// Larger than the default reported length of 512, so keys can be set beyond the length that the
// code under test is told.
enum { KEYBOARD_BYTES = 600 };

uint8_t s_keys[KEYBOARD_BYTES];
int s_keyboard_length = 512;
bool s_keyboard_present = true;

// Without a keyboard it returns null and leaves the length unwritten, so a caller has to look at
// the pointer first.
const uint8_t* fake_keyboard(int* length) {
  if (!s_keyboard_present) return nullptr;
  if (length) *length = s_keyboard_length;
  return s_keys;
}

// Null gets a text of its own because a std::string may not be built from a null pointer, and this
// way the log can show that null was passed.
std::string text(const char* s) { return s ? s : "(null)"; }

// Adds one entry to each list, so settings_seen[i] holds the settings as they stood at the moment
// of log[i]: integer scale, then the pad types of the two ports, as in "2,0,1".
void note(const std::string& line) {
  g_fakes.log.push_back(line);
  g_fakes.settings_seen.push_back(std::to_string(g_app_config.integer_scale) + "," +
                                  std::to_string(g_input_map[0].pad_type) + "," +
                                  std::to_string(g_input_map[1].pad_type));
}

// Joins ready strings: the separator is empty before the first argument and a comma afterwards, so
// "f" with "1" and "2" gives "f(1,2)". Numbers must go through num() first, since appending an
// integer to a std::string adds a single character.
template <typename... Args>
std::string call(const char* name, Args... args) {
  std::string s = std::string(name) + "(";
  const char* sep = "";
  ((s += sep, s += args, sep = ","), ...);
  return s + ")";
}

std::string num(int64_t v) { return std::to_string(v); }

}  // namespace

// Run before each scenario: it drops the log and the answers, lifts all keys and installs the fake
// reader. The length is reported as given, so it must not exceed the 600 bytes behind it.
void kd2_fakes_reset(int keyboard_length) {
  g_fakes = Kd2UiFakes{};
  memset(s_keys, 0, sizeof s_keys);
  s_keyboard_length = keyboard_length;
  s_keyboard_present = true;
  vask::read_keyboard = fake_keyboard;
}

void kd2_fake_key(int scancode, bool down) {
  // Scancodes outside the buffer are ignored instead of written.
  if (scancode >= 0 && scancode < KEYBOARD_BYTES) s_keys[scancode] = down ? 1 : 0;
}

// Stays in force until the next reset.
void kd2_fake_no_keyboard(void) { s_keyboard_present = false; }

// ---- Achievements -----------------------------------------------------------------

int vask_achievement_tracking = 0;

void vask_achievement_session_init(const char* path, int32_t game2) {
  note(call("achievement_session_init", text(path), num(game2)));
}
void vask_achievement_session_reset(void) { note("achievement_session_reset()"); }
// This call and the two after it leave no trace in the log, so a test's expected list does not
// have to contain them.
void vask_achievement_session_observe(uint32_t) {}
void vask_achievement_session_diagnostic(void) {}
void vask_achievement_session_frame(uint32_t) {}
int vask_achievement_session_action(const char* id) {
  note(call("achievement_session_action", text(id)));
  return g_fakes.achievement_action_answer;
}
// Plain questions are logged too, which lets a test fix the order in which the state is asked for.
int vask_achievement_ui_is_open(void) {
  note("achievement_ui_is_open()");
  return g_fakes.achievement_list_open;
}
int vask_achievement_ui_active(void) {
  note("achievement_ui_active()");
  return g_fakes.achievement_active;
}
void vask_achievement_ui_input(int32_t action, int32_t pressed, int32_t repeat) {
  note(call("achievement_ui_input", num(action), num(pressed), num(repeat)));
}
void vask_achievement_smoke_render(uint32_t* pixels, int32_t w, int32_t h, int32_t pitch) {
  // The buffer's address is kept in its own list and not in the log line, since it can change from
  // run to run while the sizes do not.
  g_fakes.render_pixels.push_back(pixels);
  note(call("achievement_smoke_render", num(w), num(h), num(pitch)));
}

// ---- Extras -------------------------------------------------------------------------

void vask_extras_ui_init(int32_t game, const char* guide) {
  // The guide folder is stored apart, and the log line carries just the game number.
  g_fakes.guide_folder = text(guide);
  note(call("extras_ui_init", num(game)));
}
void vask_extras_ui_open(void) { note("extras_ui_open()"); }
int vask_extras_ui_is_open(void) {
  note("extras_ui_is_open()");
  return g_fakes.extras_open;
}
void vask_extras_ui_input(int32_t action, int32_t pressed, int32_t repeat) {
  note(call("extras_ui_input", num(action), num(pressed), num(repeat)));
}
void vask_extras_ui_render(uint32_t* pixels, int32_t w, int32_t h, int32_t pitch) {
  g_fakes.render_pixels.push_back(pixels);
  note(call("extras_ui_render", num(w), num(h), num(pitch)));
}
void vask_extras_ui_progress_prompt(uint32_t* pixels, int32_t w, int32_t h, int32_t pitch, int32_t selected,
                                    const char* t) {
  g_fakes.render_pixels.push_back(pixels);
  note(call("extras_ui_progress_prompt", num(w), num(h), num(pitch), num(selected), text(t)));
}
void vask_extras_ui_ending_save_prompt(uint32_t* pixels, int32_t w, int32_t h, int32_t pitch, const char* t) {
  g_fakes.render_pixels.push_back(pixels);
  note(call("extras_ui_ending_save_prompt", num(w), num(h), num(pitch), text(t)));
}

// ---- Saved progress -----------------------------------------------------------------

void vask_progress_runtime_settings(const char* path) { note(call("progress_runtime_settings", text(path))); }
int vask_progress_runtime_start(int32_t, const uint8_t*, uint64_t) { return 0; }
// Answers 1 and leaves the memory and registers it is handed unchanged.
int vask_progress_runtime_before(uint32_t, uint8_t*, uint32_t, uint32_t*, uint32_t*) { return 1; }
uint16_t vask_progress_runtime_input(int32_t port, uint16_t bits) {
  note(call("progress_runtime_input", num(port), num(bits)));
  // Flipping chosen bits shows whether the caller uses the filtered value: with a filter of
  // 0x0001, 0x0010 comes back as 0x0011. The log has the bits as they arrived, and a filter of 0
  // passes them through.
  return uint16_t(bits ^ g_fakes.filter_xor);
}
// Logs whether each out-argument was given.
int vask_progress_runtime_prompt(int32_t* selected, const char** t) {
  // Logged before the showing check, so the question appears in the log even when no prompt is up.
  // In that case the out-arguments are not written.
  note(call("progress_runtime_prompt", std::string(selected ? "selected" : "-"), std::string(t ? "text" : "-")));
  if (!g_fakes.prompt_showing) return 0;
  if (selected) *selected = g_fakes.prompt_selected;
  if (t) *t = g_fakes.prompt_text;
  return 1;
}
int32_t vask_progress_runtime_prompt_kind(void) {
  note("progress_runtime_prompt_kind()");
  return g_fakes.prompt_kind;
}
int vask_progress_runtime_action(const char* id) {
  note(call("progress_runtime_action", text(id)));
  return g_fakes.progress_action_answer;
}

// ---- Language -------------------------------------------------------------------------

void vask_language_settings_load(const char* path) { note(call("language_settings_load", text(path))); }
void vask_language_untranslated(int english_image) {
  note(call("language_untranslated", std::to_string(english_image)));
}
int vask_language_english(void) { return 0; }
int vask_language_started(void) { return 1; }
// When the key is not taken, the answer is 0 and the value stays as the caller had it.
int vask_language_runtime_get(const char* key, int32_t* value) {
  note(call("language_runtime_get", text(key)));
  if (!g_fakes.language_takes_keys) return 0;
  *value = g_fakes.language_value;
  return 1;
}
int vask_language_runtime_set(const char* key, int32_t value) {
  note(call("language_runtime_set", text(key), num(value)));
  return g_fakes.language_takes_keys;
}
// Remembers the provider passed in and answers with a different one set by the test, so the order
// in which providers are chained can be checked by pointer.
const FerroxLauncherCModProvider* vask_language_mods(const FerroxLauncherCModProvider* provider) {
  g_fakes.language_mods_given = provider;
  note("language_mods()");
  return g_fakes.language_mods_answer;
}

// ---- Display options ---------------------------------------------------------------------

void vask_visor_settings_load(const char* path, int32_t game) {
  note(call("visor_settings_load", text(path), num(game)));
}
void vask_visor_settings_bind(VaskVisorCallback setter) {
  // Kept as a plain pointer, because a test needs just its identity: which function was bound, not
  // a call through it.
  g_fakes.visor_setter = reinterpret_cast<void*>(setter);
  note("visor_settings_bind()");
}
void vask_free_hud_bind(VaskFreeHudCallback setter) {
  g_fakes.free_hud_setter = reinterpret_cast<void*>(setter);
  note("free_hud_bind()");
}
int vask_visor_runtime_get(const char* key, int32_t* value) {
  note(call("visor_runtime_get", text(key)));
  if (!g_fakes.visor_takes_keys) return 0;
  *value = g_fakes.visor_value;
  return 1;
}
// The return value says whether the key belongs here; the new value goes to the log and is not
// stored, so a later get still answers visor_value.
int vask_visor_runtime_set(const char* key, int32_t value) {
  note(call("visor_runtime_set", text(key), num(value)));
  return g_fakes.visor_takes_keys;
}
const FerroxLauncherCModProvider* vask_visor_mods(const FerroxLauncherCModProvider* provider) {
  g_fakes.visor_mods_given = provider;
  note("visor_mods()");
  return g_fakes.visor_mods_answer;
}

// ---- Menu controls -------------------------------------------------------------------------

int32_t vask_menu_controls_tick(VaskMenuControls* state, uint32_t mask, int32_t open, uint64_t ticks) {
  // Tick and blocks add to the same list, so a test can check that both were given the same state
  // object.
  g_fakes.menu_states.push_back(state);
  char hex[16];
  // At least three hex digits, so a mask of 5 is logged as "$005". A full 32-bit mask needs ten
  // bytes with its sign and terminator and fits the buffer.
  snprintf(hex, sizeof hex, "$%03X", mask);
  note(call("menu_controls_tick", std::string(hex), num(open), num(int64_t(ticks))));
  return g_fakes.menu_action;
}
int vask_menu_controls_blocks(const VaskMenuControls* state, int32_t open) {
  g_fakes.menu_states.push_back(state);
  note(call("menu_controls_blocks", num(open)));
  return g_fakes.menu_blocks;
}
