// The in-game settings menu's catalogue row. A game's runtime settings
// catalogue is a constant list of these, owned by the host or the game and
// outliving the menu; the menu itself (model, catalogue, renderers) is built
// on them.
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
