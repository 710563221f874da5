// The descriptor entries and tables both game descriptors point to unchanged:
// the save-state refusal and the ten runtime-settings rows with the
// controller layout choices.
#pragma once

#include <cstddef>

struct FerroxRuntimeUiItem;

namespace vask {

// The descriptors' snapshot_reason: states and rewind are refused (both
// games keep state they never save; their own progress codes keep a run).
const char* snapshot_reason(void);

// The games' rows of the in-game settings catalogue, in menu order.
enum : size_t { LANGUAGE_ITEM_COUNT = 10, CONTROLLER_CHOICE_COUNT = 5 };
extern const FerroxRuntimeUiItem language_items[LANGUAGE_ITEM_COUNT];
// The labels of the two layout rows, in value order 0-4.
extern const char* const controller_choices[CONTROLLER_CHOICE_COUNT];

}  // namespace vask
