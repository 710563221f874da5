// The in-game settings menu as the runner builds and drives it: the row and
// descriptor records, the menu actions and the menu operations. A game's
// runtime settings catalogue is a constant list of rows, owned by the host or
// the game and outliving the menu.
#pragma once

#include <cstddef>
#include <cstdint>

enum FerroxRuntimeUiKind : uint32_t {
  FERROX_RUNTIME_UI_TOGGLE = 0,
  FERROX_RUNTIME_UI_RANGE = 1,
  FERROX_RUNTIME_UI_CHOICE = 2,
  FERROX_RUNTIME_UI_ACTION = 3,
  FERROX_RUNTIME_UI_TEXT = 4,
};

struct FerroxRuntimeUiItem {
  const char* key;                 // stable id handed to the host ("display.fullscreen")
  const char* section;             // section name, then optional folders, '/'-separated; null: "Settings"
  const char* label;               // row caption
  const char* description;         // footer help while the row is selected
  uint32_t kind;                   // FerroxRuntimeUiKind
  int32_t min;                     // lowest value (range; choice without a value list)
  int32_t max;                     // highest value
  int32_t step;                    // range step; below 1 counts as 1
  const char* const* choices;      // choice captions
  size_t choice_count;             // 0: max - min + 1 choices
  const int32_t* choice_values;    // value of each caption; null: caption i is min + i
};

enum FerroxRuntimeUiAction : int32_t {
  FERROX_UI_TOGGLE_MENU = 0,
  FERROX_UI_BACK = 1,
  FERROX_UI_UP = 2,
  FERROX_UI_DOWN = 3,
  FERROX_UI_LEFT = 4,
  FERROX_UI_RIGHT = 5,
  FERROX_UI_ACCEPT = 6,
};

// Standard-catalogue feature bits the runner asks for.
enum : uint32_t {
  FERROX_UI_FEATURES_HOST = 0x1827,          // fullscreen, scale, view mode, filter, volume, resume
  FERROX_UI_FEATURES_NO_VIEW_MODE = 0x1823,  // the same without view mode
  FERROX_UI_MAX_ROWS = 24,                   // host and game rows together
};

struct FerroxRuntimeUiStandard {
  const char* title;
  const char* subtitle;
  const char* theme;
  void* user;
  int (*get)(void* user, const FerroxRuntimeUiItem* item, int32_t* value);
  int (*set)(void* user, const FerroxRuntimeUiItem* item, int32_t value);
  int (*action)(void* user, const FerroxRuntimeUiItem* item);
  int (*save)(void* user);
  void (*capture_changed)(void* user, int32_t capturing);
  uint32_t features;
  uint32_t view_mode_choices;
  const FerroxRuntimeUiItem* items;
  size_t item_count;
};

struct FerroxRuntimeUi;

// The menu over the descriptor's rows (copied); null when it cannot be made.
FerroxRuntimeUi* ferrox_runtime_ui_create_standard(const FerroxRuntimeUiStandard* standard);
void ferrox_runtime_ui_destroy(FerroxRuntimeUi* menu);
int ferrox_runtime_ui_is_open(const FerroxRuntimeUi* menu);
void ferrox_runtime_ui_open(FerroxRuntimeUi* menu);
// Closes, drops a pending confirmation and tells the capture callback 0.
void ferrox_runtime_ui_close(FerroxRuntimeUi* menu);
// 1 when consumed; with the menu closed a pressed toggle opens it.
int ferrox_runtime_ui_handle_input(FerroxRuntimeUi* menu, int32_t action, int32_t pressed, int32_t repeat);
// 1 when item was already awaiting confirmation (go ahead); else 0 after
// showing message ("Press again to confirm" when null) for 180 ticks.
int ferrox_runtime_ui_confirm(FerroxRuntimeUi* menu, const FerroxRuntimeUiItem* item, const char* message);
// Draws the menu, its confirmation message and toast into the frame; one tick.
void ferrox_runtime_ui_render_argb8888(FerroxRuntimeUi* menu, uint32_t* pixels, int32_t width, int32_t height,
                                       int32_t pitch);
