// What both games' step adapters share beyond the retire step and the
// interrupt runner (runtime/cpu/glue_retire.h, shared with the test
// cartridge): the achievement page filter and the language patch as the
// entries run it.
// Everything runs on the game fiber.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "games/common/language_patch.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_retire.h"
#include "runtime/cpu/step_cache.h"
#include "runtime/cpu/step_cpu.h"

namespace vask {

// The PCs both games' achievement detectors watch, by 256-byte page of
// $000000-$01FFFF: one table byte per page, so that the usual instruction
// pays one flag test and one lookup.
inline constexpr uint32_t ACHIEVEMENT_END = 0x020000;
inline constexpr uint32_t kAchievementPages[] = {0x001C00, 0x002800, 0x003A00, 0x003B00, 0x003C00, 0x006F00,
                                                 0x00A100, 0x00C700, 0x00D300, 0x011E00, 0x011F00, 0x012100,
                                                 0x012200, 0x014000, 0x014200, 0x014500};
inline constexpr std::array<uint8_t, (ACHIEVEMENT_END >> 8)> achievement_pages = [] {
  std::array<uint8_t, (ACHIEVEMENT_END >> 8)> t{};
  for (uint32_t page : kAchievementPages) t[page >> 8] = 1;
  return t;
}();
static_assert(achievement_pages.size() == 512);
inline bool achievement_page(uint32_t pc) { return pc < ACHIEVEMENT_END && achievement_pages[pc >> 8]; }

// The entry's language patch of the image in g_rom towards the chosen
// language. A failure is the player's data, not a fault: "[language] <why>"
// is printed and the image runs as it was. Without spans (no translation
// built in) no patch is tried: the image keeps its own language, which the
// language store is told (vask_language_untranslated). Returns the run's
// language: 1 English (the patch reached variant 1, or the image is variant
// 1), else 0.
int patch_language(uint64_t size, const LanguageImage* record, int english);

}  // namespace vask
