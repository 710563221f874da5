// The game guide the Extras screen shows: constant pages compiled into the
// program, four sections per game, each page a title, a body text, an
// example caption and the key of its picture (the key followed by ".png" in
// the guide picture folder). The texts use only the built-in font's
// characters and line breaks.
#pragma once

#include <cstdint>

struct GuidePage {
  const char* title;         // shown in the page header
  const char* text;          // word-wrapped and scrollable
  const char* caption;       // shown in the "EXAMPLE" box
  const char* picture;       // picture key
  const char* picture_note;  // what the picture shows
  const char* group;         // the topic the picture belongs to
};

// The name of sections 0..3 (the same for both games), null otherwise.
const char* vask_guide_section_name(uint32_t section);
// Pages of the section for game 1 or 2; 0 for any other game or section.
uint32_t vask_guide_page_count(int32_t game, uint32_t section);
// The page, or null for another game, a section above 3 or a page past the
// section's last.
const GuidePage* vask_guide_page(int32_t game, uint32_t section, uint32_t page);
// The page after a signed step, clamped to the section's pages (the current
// page first clamped to the last); 0 for an invalid game or section.
uint32_t vask_guide_move(int32_t game, uint32_t section, uint32_t page, int32_t step);
