// Game 2's descriptor g_game_spec, with the tables it points to: the
// runtime-settings rows, the controller layout choices and the accepted
// alternate ROM revision. (The layout is kd2_layout.cpp's, or the generated
// kd2special_layout unit's.)
//
// Slots whose hooks other parts of the adapter provide (the game UI and
// settings hooks, the video table, the achievement, progress and controller
// services) stay empty until those parts are built; an empty slot switches
// its feature off.
#include "games/kd2/kd2.h"
#include "games/kd2/kd2_internal.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/generated/step_modules.h"
#include "runtime/host/game_spec.h"

namespace kd2 {
namespace {

enum : uint32_t {
  MASTER_CLOCK_HZ = 53693175,
  CYCLES_PER_FRAME = 896040,
};

const char* const controller_choices[] = {
    "Automatic", "Custom SDL bindings", "M30 Bluetooth / DirectInput", "M30 Mini 2.4GHz receiver", "M30 XInput",
};
constexpr size_t CONTROLLER_CHOICES = sizeof controller_choices / sizeof controller_choices[0];

constexpr FerroxRuntimeUiItem action(const char* key, const char* section, const char* label,
                                     const char* description) {
  return {key, section, label, description, FERROX_RUNTIME_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr};
}
constexpr FerroxRuntimeUiItem toggle(const char* key, const char* section, const char* label,
                                     const char* description) {
  return {key, section, label, description, FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr};
}
constexpr FerroxRuntimeUiItem layout_choice(const char* key, const char* label, const char* description) {
  return {key,         "Controls", label, description, FERROX_RUNTIME_UI_CHOICE, 0, int32_t(CONTROLLER_CHOICES) - 1,
          1,           controller_choices, CONTROLLER_CHOICES, nullptr};
}

const FerroxRuntimeUiItem language_items[] = {
    action("host.settings", "Settings", "Full Settings", "Open the launcher settings in this game window."),
    toggle("vask.english", "Language", "English translation (restart)",
           "Partial translation. Changes apply after restarting the application; the running game keeps its "
           "current language."),
    layout_choice("controls.p1_profile", "Player 1 layout",
                  "Automatic detects known M30 devices. Select an M30 preset for shared/generic IDs; Custom uses "
                  "your SDL bindings."),
    layout_choice("controls.p2_profile", "Player 2 layout",
                  "Saved per connected device; does not overwrite another controller's bindings."),
    action("vask.save", "Game", "Save Game", "Save the progress code shown by the original game."),
    action("vask.extras", "Extras", "Extras", "Level Selection and Game Guide."),
    action("vask.achievements", "Achievements", "Achievement list",
           "Local progress, badges and stage goals. Opens a paused list."),
    action("vask.return_to_title", "System", "Return to Title",
           "End the current game and go back to its title screen."),
    action("vask.quit_game", "System", "Quit Game", "Close this game."),
    action("system.quit", "System", "Quit to Desktop", "Close the game and the launcher."),
};
static_assert(sizeof language_items / sizeof language_items[0] == 10, "game 2 has ten runtime-settings rows");

// An image that already carries the English patch passes the identity check.
const GameRomAlias english_prompts_alias[] = {
    {"English gameplay prompts (partial)", kd2_english_crc32, 0},
};

// Battles keep state the game never saves; the game's own progress codes are
// the way to keep a run.
const char* snapshot_reason(void) {
  return "Mid-battle save states and rewind are unavailable. Save Game stores native progress codes.";
}

}  // namespace
}  // namespace kd2

int kd2_translated_code_present(void) { return kd2step_module.row_count != 0 ? 1 : 0; }

namespace {

// The step code is valid for one image only: the one the generator
// translated, whose CRC-32 it recorded in the module.
GameSpec make_spec(void) {
  GameSpec s = {};
  s.video_default = "16:9";
  s.aspect_w = 4;
  s.aspect_h = 3;
  s.players = 0;
  s.snapshot_reason = kd2::snapshot_reason;
  s.title = "Vaskorin 2 Special";
  s.region = "NTSC-J (Japan)";
  s.runtime_items = kd2::language_items;
  s.runtime_item_count = sizeof kd2::language_items / sizeof kd2::language_items[0];
  s.exe_id = "Vaskorin2AOT";
  s.rom_crc32 = kd2step_module.rom_crc;
  s.rom_size = kd2::ROM_SIZE;
  s.rom_aliases = kd2::english_prompts_alias;
  s.rom_alias_count = kd2_english_crc32 != 0 ? 1 : 0;
  s.pacing_default = "accurate";
  s.master_clock_hz = kd2::MASTER_CLOCK_HZ;
  s.cycles_per_frame = kd2::CYCLES_PER_FRAME;
  s.entry = kd2::entry;
  s.vint = kd2::vint;
  s.hint = kd2::hint;
  s.rb_save = kd2::rb_save;
  s.rb_load = kd2::rb_load;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
