// What only the achievement list's own files and its tests need: the
// catalogue rows and the start over a given catalogue.
#pragma once

#include <cstdint>

// One catalogue row (constant data). The first eight fields become the
// runtime AchievementItem.
struct AchievementDef {
  uint32_t id;
  const char* title;
  const char* description;
  uint32_t points;
  const char* locked_badge;
  const char* badge;
  uint32_t tracked;
  uint64_t unlock_time;     // always 0 here
  uint32_t requires_index;  // first entry of this row's span in the requires list
  uint32_t requires_count;  // 0: ordinary; above 0: a milestone
};

enum : uint32_t {
  KD2_ACHIEVEMENT_COUNT = 99,
  KD2_REQUIRES_COUNT = 93,
  KD1_ACHIEVEMENT_COUNT = 76,
  ACHIEVEMENT_QUEUE_SIZE = 128,
  ACHIEVEMENT_PATH_MAX = 1023,  // characters of the profile path
  ACHIEVEMENT_LIST_MAX = 160,   // room of the runtime list
  ACHIEVEMENT_NOTICE_BYTES = 96,
};

extern const AchievementDef kd2_catalog[KD2_ACHIEVEMENT_COUNT];
extern const uint32_t kd2_requires[KD2_REQUIRES_COUNT];
extern const AchievementDef kd1_catalog[KD1_ACHIEVEMENT_COUNT];

// vask_achievements_init over any catalogue of at most ACHIEVEMENT_LIST_MAX
// rows with its requires list, for game number game (1 or 2: the profile's
// name and header). Same steps and results.
int vask_achievements_init_catalog(const char* settings_path, int game, const AchievementDef* catalog,
                                   uint32_t count, const uint32_t* required);
