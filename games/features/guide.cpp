// The game guide's pages and its four lookups.
//
// The guide's wording is game content this build does not carry: every page
// names its topic and says so, long enough to wrap and scroll.
//
// Sections: the page texts; the tables; lookups.
#include "games/features/guide.h"

#include <cstddef>

namespace {

// --- the page texts ---

#define GUIDE_TEXT(topic)                                                                            \
  topic ".\n\nThe guide text for this page is unavailable in this build. This page keeps the place " \
        "of the notes on " topic " so that the guide can be read, scrolled and turned as it will "   \
        "be once its text is supplied.\n\nUse Up and Down to scroll and Left and Right to turn the " \
        "pages of this section."
#define GUIDE_CAPTION(topic) "Example for " topic ": the example is unavailable in this build."
#define GUIDE_NOTE(topic) "A picture for " topic "; no guide pictures ship with this build."
// topic must be a string literal, because the three text macros join it to the literals around it.
// The values follow GuidePage's field order, so a field added or moved there must be moved here
// too.
#define GUIDE_PAGE(title, topic, picture, group) \
  {title, GUIDE_TEXT(topic), GUIDE_CAPTION(topic), picture, GUIDE_NOTE(topic), group}

// --- the tables ---

constexpr GuidePage kUnits1[] = {
    GUIDE_PAGE("Unit kind 1", "unit kind 1", "kd1-units", "kd1-unit-stat-contracts"),
    GUIDE_PAGE("Unit kind 2", "unit kind 2", "kd1-units", "kd1-unit-stat-contracts"),
    GUIDE_PAGE("Unit kind 3", "unit kind 3", "kd1-units", "kd1-unit-stat-contracts"),
    GUIDE_PAGE("Unit kind 4", "unit kind 4", "kd1-units", "kd1-unit-stat-contracts"),
    GUIDE_PAGE("Unit kind 5", "unit kind 5", "kd1-units", "kd1-unit-stat-contracts"),
};
constexpr GuidePage kHud1[] = {
    GUIDE_PAGE("HUD", "the HUD", "kd1-hud", "kd1-hud"),
    GUIDE_PAGE("Hazards", "hazards", "kd1-hazards", "kd1-hazards"),
};
constexpr GuidePage kBasic1[] = {
    GUIDE_PAGE("1. Basic strategy", "basic strategy, part 1", "kd1-basic-1", "kd1-basics"),
    GUIDE_PAGE("2. Basic strategy", "basic strategy, part 2", "kd1-basic-2", "kd1-basics"),
};
constexpr GuidePage kAdvanced1[] = {
    GUIDE_PAGE("1. Advanced strategy", "advanced strategy, part 1", "kd1-advanced-1", "kd1-advanced"),
    GUIDE_PAGE("2. Advanced strategy", "advanced strategy, part 2", "kd1-advanced-2", "kd1-advanced"),
};
constexpr GuidePage kUnits2[] = {
    GUIDE_PAGE("Units", "the units", "kd2-units", "kd2-units"),
};
constexpr GuidePage kHud2[] = {
    GUIDE_PAGE("HUD & hazards", "the HUD and hazards", "kd2-hud", "kd2-hud"),
};
constexpr GuidePage kBasic2[] = {
    GUIDE_PAGE("1. Basic strategy", "basic strategy, part 1", "kd2-basic-1", "kd2-basics"),
    GUIDE_PAGE("2. Basic strategy", "basic strategy, part 2", "kd2-basic-2", "kd2-basics"),
};
constexpr GuidePage kAdvanced2[] = {
    GUIDE_PAGE("1. Advanced strategy", "advanced strategy, part 1", "kd2-advanced-1", "kd2-advanced"),
    GUIDE_PAGE("2. Advanced strategy", "advanced strategy, part 2", "kd2-advanced-2", "kd2-advanced"),
};

#undef GUIDE_PAGE
#undef GUIDE_NOTE
#undef GUIDE_CAPTION
#undef GUIDE_TEXT

// Keeps a page array together with its length, so that sections of different sizes fit in one
// table.
struct Section {
  const GuidePage* pages;
  uint32_t count;
};

// N is deduced from the array itself, so a page added to a table is counted without a second edit.
template <size_t N>
constexpr Section section(const GuidePage (&pages)[N]) {
  return {pages, uint32_t(N)};
}

// Indexed by game - 1, then by section number: kSections[1][0] is kUnits2. The columns must stay
// in the order of kSectionNames, or pages appear under the wrong name.
constexpr Section kSections[2][4] = {
    {section(kUnits1), section(kHud1), section(kBasic1), section(kAdvanced1)},
    {section(kUnits2), section(kHud2), section(kBasic2), section(kAdvanced2)},
};
// Stops the build when the number of unit pages changes from 5 for game 1 or 1 for game 2.
static_assert(sizeof kUnits1 / sizeof kUnits1[0] == 5 && sizeof kUnits2 / sizeof kUnits2[0] == 1);

constexpr const char* kSectionNames[4] = {"Units", "HUD & hazards", "Basic strategy", "Advanced strategy"};

// The range check shared by the page lookups. It rejects a bad game before game - 1 is used as an
// index; section is unsigned, so an upper bound is enough.
const Section* find(int32_t game, uint32_t section) {
  if ((game != 1 && game != 2) || section > 3) return nullptr;
  return &kSections[game - 1][section];
}

}  // namespace

// --- lookups ---

const char* vask_guide_section_name(uint32_t section) { return section < 4 ? kSectionNames[section] : nullptr; }

uint32_t vask_guide_page_count(int32_t game, uint32_t section) {
  const Section* s = find(game, section);
  return s ? s->count : 0;
}

// The result points into the constant tables, so it stays valid for the whole run and is not the
// caller's to free.
const GuidePage* vask_guide_page(int32_t game, uint32_t section, uint32_t page) {
  const Section* s = find(game, section);
  return s && page < s->count ? &s->pages[page] : nullptr;
}

uint32_t vask_guide_move(int32_t game, uint32_t section, uint32_t page, int32_t step) {
  const Section* s = find(game, section);
  // 0 is also the number of the first page, so the result alone does not tell an invalid section
  // from a valid one; the page count does.
  if (!s || s->count == 0) return 0;
  // The sums are done in 64 bits so that neither a huge page nor a large negative step can wrap.
  const int64_t last = int64_t(s->count) - 1;
  const int64_t from = page > last ? last : int64_t(page);
  const int64_t to = from + step;
  // from is already in range, so a forward step can only pass the end and a backward one only the
  // start. With 5 pages, page 3 and step 4 reach 7 and give 4; page 1 and step -3 reach -2 and
  // give 0; page 9 and step -1 start from 4 and give 3.
  if (step >= 0) return uint32_t(to < int64_t(s->count) ? to : last);
  return uint32_t(to >= 0 ? to : 0);
}
