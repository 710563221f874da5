// The descriptor entries and tables shared by both games.
#include "games/common/game_entries.h"

#include <array>

#include "launcher/core/ferrox_runtime_ui.h"

namespace vask {
namespace {

// An action has no value to step through, so its numbers are zero and both its caption list and
// last pointer are null. The fields are filled by position and must follow the struct's order.
constexpr FerroxRuntimeUiItem action(const char* key, const char* section, const char* label,
                                     const char* description) {
  return {key, section, label, description, FERROX_RUNTIME_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr};
}
constexpr FerroxRuntimeUiItem toggle(const char* key, const char* section, const char* label,
                                     const char* description) {
  return {key, section, label, description, FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr};
}
// The value is an index into controller_choices, so the upper bound is the count less one: five
// captions give 0 to 4. Bound, list and count have to change together.
constexpr FerroxRuntimeUiItem layout_choice(const char* key, const char* label, const char* description) {
  return {key,
          "Controls",
          label,
          description,
          FERROX_RUNTIME_UI_CHOICE,
          0,
          int32_t(CONTROLLER_CHOICE_COUNT) - 1,
          1,
          controller_choices,
          CONTROLLER_CHOICE_COUNT,
          nullptr};
}

}  // namespace

// Returns a string literal, which lives as long as the program and must not be freed or written
// to.
const char* snapshot_reason(void) {
  return "Mid-battle save states and rewind are unavailable. Save Game stores native progress codes.";
}

// A caption's position is its value, so reordering the list changes what an existing number
// selects. Fewer strings than the count would still compile and leave null captions at the end.
// The extern declaration in the header gives this const array external linkage.
const char* const controller_choices[CONTROLLER_CHOICE_COUNT] = {
    "Automatic", "Custom SDL bindings", "M30 Bluetooth / DirectInput", "M30 Mini 2.4GHz receiver", "M30 XInput",
};

namespace {

// Its single entry matches the count of 1 and the 0 to 0 range of the row that uses it.
const char* const kUnavailable[] = {"Not in this build"};

// The English row of a build with the language patch's spans.
constexpr FerroxRuntimeUiItem kEnglish =
    toggle("vask.english", "Language", "English translation (restart)",
           "Partial translation. Changes apply after restarting the application; the running game keeps its "
           "current language.");
// And of one without them: one caption and no other value, so Left, Right
// and Enter change nothing, and the help line says why (the hosts give the
// menu no is_enabled to grey the row out).
constexpr FerroxRuntimeUiItem kEnglishUnavailable = {"vask.english",
                                                     "Language",
                                                     "English translation",
                                                     "No English patch data in this build.",  // fits the 320-pixel help line
                                                     FERROX_RUNTIME_UI_CHOICE,
                                                     0,
                                                     0,
                                                     1,
                                                     kUnavailable,
                                                     1,
                                                     nullptr};

// Building both tables here keeps every row at the same index whichever table is chosen; only the
// row at index 1 differs. An extra row fails to compile, but a missing one would leave a zeroed
// row at the end, so LANGUAGE_ITEM_COUNT must follow the list.
constexpr std::array<FerroxRuntimeUiItem, LANGUAGE_ITEM_COUNT> rows(const FerroxRuntimeUiItem& english) {
  return {{
      action("host.settings", "Settings", "Full Settings", "Open the launcher settings in this game window."),
      english,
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
  }};
}

// Both tables are constant expressions, so they are ready before any code runs and do not depend
// on initialization order.
constexpr std::array<FerroxRuntimeUiItem, LANGUAGE_ITEM_COUNT> kWithEnglish = rows(kEnglish);
constexpr std::array<FerroxRuntimeUiItem, LANGUAGE_ITEM_COUNT> kWithoutEnglish = rows(kEnglishUnavailable);

}  // namespace

// The result points to the first of LANGUAGE_ITEM_COUNT rows with no end marker, so the caller has
// to take the length from that constant. The tables are static, so the pointer stays valid.
const FerroxRuntimeUiItem* language_items(int english_available) {
  return english_available ? kWithEnglish.data() : kWithoutEnglish.data();
}

}  // namespace vask
