// The descriptor entries and tables both game descriptors point to:
// the save-state refusal and the ten runtime-settings rows with the
// controller layout choices.
#pragma once

#include <cstddef>

struct FerroxRuntimeUiItem;

namespace vask {

// The descriptors' snapshot_reason: states and rewind are refused (both
// games keep state they never save; their own progress codes keep a run).
const char* snapshot_reason(void);

// The games' rows of the in-game settings catalogue, in menu order: with the
// English row when english_available (the build has the language patch's
// spans), else with that row shown unavailable, a one-caption choice "Not in
// this build" whose help line gives the reason. Two constant tables; the
// descriptors choose one.
enum : size_t { LANGUAGE_ITEM_COUNT = 10, CONTROLLER_CHOICE_COUNT = 5 };
const FerroxRuntimeUiItem* language_items(int english_available);
// The labels of the two layout rows, in value order 0-4.
extern const char* const controller_choices[CONTROLLER_CHOICE_COUNT];

}  // namespace vask
