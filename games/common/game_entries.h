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

// The games' rows of the in-game settings catalogue, in menu order; the
// English row is rewritten by english_row_unavailable before the menu copies
// the rows.
enum : size_t { LANGUAGE_ITEM_COUNT = 10, CONTROLLER_CHOICE_COUNT = 5, ENGLISH_ROW = 1 };
extern FerroxRuntimeUiItem language_items[LANGUAGE_ITEM_COUNT];
// A build without the language patch's spans: the English row becomes a
// one-caption choice "Not in this build" whose help line gives the reason.
// Called by the games' settings hooks, before the runner builds its menu.
void english_row_unavailable(void);
// The labels of the two layout rows, in value order 0-4.
extern const char* const controller_choices[CONTROLLER_CHOICE_COUNT];

}  // namespace vask
