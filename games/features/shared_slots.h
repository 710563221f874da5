// The descriptor slots both games fill alike: the save-state refusal, the
// runtime-settings rows, the mods, the runtime settings, the game-UI routes,
// the achievement session, the controller profiles and the menu tick.
#pragma once

struct GameSpec;

namespace vask {

// Fills those slots of spec, the English row offered when english_available
// (the build has the language patch's spans); the game's own slots are left
// as they are.
void fill_shared_slots(GameSpec* spec, int english_available);

}  // namespace vask
