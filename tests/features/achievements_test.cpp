// Achievement list and profile: the catalogues against their fixed rows, the
// reader over a table of profile texts, unlocks, milestones and the queue,
// profile path limits, refused profiles kept aside, every truncation and bit
// flip of a valid profile, and writers killed at random moments.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "games/features/achievement_events_internal.h"
#include "games/features/achievements.h"
#include "games/features/achievements_internal.h"
#include "tests/host/host_test_files.h"

namespace {

const char kProfile2[] = "vaskorin-achievements-kd2.txt";
const char kHeader2[] = "VASK_ACHIEVEMENTS 1 2\n";

std::map<uint32_t, uint64_t> unlocked() {
  std::map<uint32_t, uint64_t> out;
  for (uint32_t i = 0; i < vask_achievements_count(); ++i) {
    const AchievementItem* e = vask_achievements_item(i);
    if (e->unlock_time) out[e->id] = e->unlock_time;
  }
  return out;
}

uint64_t unlock_time(uint32_t id) {
  for (uint32_t i = 0; i < vask_achievements_count(); ++i)
    if (vask_achievements_item(i)->id == id) return vask_achievements_item(i)->unlock_time;
  ADD_FAILURE() << "no entry " << id;
  return 0;
}

std::vector<AchievementUnlock> drain() {
  std::vector<AchievementUnlock> out;
  AchievementUnlock u;
  while (vask_achievements_pop_unlock(&u)) out.push_back(u);
  return out;
}

// Text of a game-2 profile listing the eight Practice stages at times 1..8.
std::string practice_lines() {
  std::string text;
  for (int s = 1; s <= 8; ++s) text += std::to_string(2000000 + s) + " " + std::to_string(s) + "\n";
  return text;
}

// Makes (with its parents) a folder under base whose path with its trailing
// "/" is exactly length characters.
std::string folder_of_length(const std::string& base, size_t length) {
  std::string path = base;
  mkdir(path.c_str(), 0755);
  while (path.size() + 1 < length) {
    size_t room = length - path.size() - 1;  // characters to add before the final "/"
    // Pieces of "/" and at most 200 characters; never leave room for "/" alone.
    size_t part = room > 201 ? (room == 202 ? 199 : 200) : room - 1;
    path += "/" + std::string(part, 'd');
    mkdir(path.c_str(), 0755);
  }
  return path + "/";
}

}  // namespace

// --- catalogues ---

TEST(AchievementCatalog, Game2RowsIdsPointsBadgesAndMilestones) {
  const struct Span {
    uint32_t first_row, rows, first_id, points, milestone_row, milestone_id, milestone_points;
  } spans[] = {
      {0, 8, 2000001, 5, 93, 2000900, 10},     {8, 45, 2000101, 10, 94, 2000901, 25},
      {53, 10, 2000301, 10, 95, 2000903, 25},  {63, 10, 2000401, 10, 96, 2000904, 25},
      {73, 10, 2000501, 10, 97, 2000905, 25},  {83, 10, 2000601, 10, 98, 2000906, 25},
  };
  for (const Span& s : spans) {
    for (uint32_t k = 0; k < s.rows; ++k) {
      const AchievementDef& d = kd2_catalog[s.first_row + k];
      EXPECT_EQ(d.id, s.first_id + k);
      EXPECT_EQ(d.points, s.points) << d.id;
      EXPECT_EQ(d.requires_count, 0u) << d.id;
      EXPECT_EQ(kd2_requires[s.first_row + k], d.id);
    }
    const AchievementDef& m = kd2_catalog[s.milestone_row];
    EXPECT_EQ(m.id, s.milestone_id);
    EXPECT_EQ(m.points, s.milestone_points);
    EXPECT_EQ(m.requires_index, s.first_row);
    EXPECT_EQ(m.requires_count, s.rows);
  }
  EXPECT_STREQ(kd2_catalog[8].title, "Story: Stage 01");
  for (const AchievementDef& d : kd2_catalog) {
    std::string id = std::to_string(d.id);
    EXPECT_EQ(d.badge, "kd2/" + id + ".png");
    EXPECT_EQ(d.locked_badge, "kd2/" + id + "_lock.png");
    EXPECT_EQ(d.tracked, 1u);
    EXPECT_EQ(d.unlock_time, 0u);
    EXPECT_TRUE(d.title[0] && d.description[0]) << id;
  }
}

TEST(AchievementCatalog, Game1RowsAndEveryDetectorIdIsInIt) {
  std::map<uint32_t, const AchievementDef*> by_id;
  for (const AchievementDef& d : kd1_catalog) {
    EXPECT_TRUE(by_id.emplace(d.id, &d).second) << "repeated " << d.id;
    EXPECT_EQ(d.requires_count, 0u);
    EXPECT_EQ(d.tracked, 1u);
    EXPECT_TRUE(d.title[0] && d.description[0]) << d.id;
  }
  // Row, id, points, badge number: the table's fixed points at its edges.
  const struct Row {
    int row;
    uint32_t id, points, badge;
  } rows[] = {{0, 193201, 3, 214459},  {2, 205018, 5, 227219},  {4, 205017, 10, 227218}, {6, 205061, 5, 227300},
              {7, 193205, 1, 214463},  {8, 183303, 2, 203670},  {15, 183310, 5, 203677}, {16, 183311, 3, 226989},
              {17, 183247, 4, 226990}, {18, 183312, 5, 226991}, {30, 183259, 5, 227003}, {31, 183260, 10, 227004},
              {35, 183264, 10, 227008}, {36, 183313, 5, 227009}, {45, 183272, 5, 227018}, {46, 183273, 10, 227019},
              {55, 183282, 10, 227028}, {56, 183283, 5, 227029}, {70, 183297, 5, 227043}, {71, 183298, 10, 227044},
              {75, 183302, 10, 227048}};
  for (const Row& r : rows) {
    const AchievementDef& d = kd1_catalog[r.row];
    EXPECT_EQ(d.id, r.id) << "row " << r.row;
    EXPECT_EQ(d.points, r.points) << "row " << r.row;
    EXPECT_EQ(d.badge, "kd1/" + std::to_string(r.badge) + ".png");
    EXPECT_EQ(d.locked_badge, "kd1/" + std::to_string(r.badge) + "_lock.png");
  }
  // The names the level list looks up.
  EXPECT_STREQ(by_id.at(183310)->title, "Practice 08");
  EXPECT_STREQ(by_id.at(183264)->title, "Normal 20");
  EXPECT_STREQ(by_id.at(183282)->title, "Hard 20");
  EXPECT_STREQ(by_id.at(183302)->title, "Back 20");
  // Every id the game-1 detector can report unlocks something.
  std::vector<uint32_t> reported = {193201, 193202, 193203, 193204, 193205, 205017, 205018, 205061};
  for (int m = 0; m < 8; ++m) reported.push_back(uint32_t(183303 + m));
  for (int m = 60; m < 80; ++m) reported.push_back(uint32_t(183223 + m));
  for (int k = 0; k < 20; ++k) {
    reported.push_back(normal_ids[k]);
    reported.push_back(hard_ids[k]);
  }
  for (uint32_t id : reported) EXPECT_TRUE(by_id.count(id)) << id;
  EXPECT_EQ(std::set<uint32_t>(reported.begin(), reported.end()).size(), 76u);
}

// --- the reader ---

TEST(AchievementProfile, ReaderTable) {
  const std::string big_id = std::to_string(4294967296ull + 2000001);  // 2000001 when cut to 32 bits
  const struct Case {
    const char* what;
    std::string text;
    int result;
    std::map<uint32_t, uint64_t> unlocks;  // of a refused profile: what its salvage keeps
  } cases[] = {
      {"header only", kHeader2, 1, {}},
      {"one line", std::string(kHeader2) + "2000101 1700000000\n", 1, {{2000101, 1700000000}}},
      {"the other game", "VASK_ACHIEVEMENTS 1 1\n", 0, {}},
      {"version 2", "VASK_ACHIEVEMENTS 2 2\n", 0, {}},
      {"leading zeros", "VASK_ACHIEVEMENTS 01 002\n2000101 0005\n", 1, {{2000101, 5}}},
      {"lower-case word", "vask_achievements 1 2\n", 0, {}},
      {"two blanks in the header", "VASK_ACHIEVEMENTS  1 2\n", 0, {}},
      {"empty file", "", 0, {}},
      {"time 0", std::string(kHeader2) + "2000101 0\n", 0, {}},
      {"two blanks", std::string(kHeader2) + "2000101  5\n", 0, {}},
      {"a leading blank", std::string(kHeader2) + " 2000101 5\n", 0, {}},
      {"a plus sign", std::string(kHeader2) + "+2000101 5\n", 0, {}},
      {"a minus sign", std::string(kHeader2) + "2000101 -5\n", 0, {}},
      {"trailing text", std::string(kHeader2) + "2000101 5x\n", 0, {}},
      {"a trailing blank", std::string(kHeader2) + "2000101 5 \n", 0, {}},
      {"a tab", std::string(kHeader2) + "2000101\t5\n", 0, {}},
      {"a blank line", std::string(kHeader2) + "\n2000101 5\n", 0, {{2000101, 5}}},
      {"a final blank line", std::string(kHeader2) + "2000101 5\n\n", 0, {{2000101, 5}}},
      {"a NUL byte", std::string(kHeader2) + "2000101 5" + std::string(1, '\0') + "\n", 0, {}},
      {"CR LF", "VASK_ACHIEVEMENTS 1 2\r\n2000101 5\r\n2000102 6\r\n", 1, {{2000101, 5}, {2000102, 6}}},
      {"a lone CR", std::string(kHeader2) + "2000101 5\r", 0, {}},
      {"no final line end", std::string(kHeader2) + "2000101 5", 1, {{2000101, 5}}},
      {"header without line end", "VASK_ACHIEVEMENTS 1 2", 1, {}},
      {"id 4294967296", std::string(kHeader2) + "4294967296 5\n", 0, {}},
      {"an id above 32 bits that cuts to a known one", std::string(kHeader2) + big_id + " 5\n", 0, {}},
      {"the largest time", std::string(kHeader2) + "2000101 18446744073709551615\n", 1,
       {{2000101, 18446744073709551615ull}}},
      {"a time past 64 bits", std::string(kHeader2) + "2000101 18446744073709551616\n", 0, {}},
      {"an unknown id", std::string(kHeader2) + "2000101 5\n1234 5\n", 0, {{2000101, 5}}},
      {"a repeated id", std::string(kHeader2) + "2000101 5\n2000102 5\n2000101 6\n", 0,
       {{2000101, 5}, {2000102, 5}}},
      {"a line of 255 bytes", std::string(kHeader2) + "2000101 " + std::string(245, '0') + "7\n", 1,
       {{2000101, 7}}},
      {"a line of 256 bytes", std::string(kHeader2) + "2000101 " + std::string(246, '0') + "7\n", 0, {}},
      {"all Practice stages but not their milestone", std::string(kHeader2) + practice_lines(), 1,
       {{2000001, 1}, {2000002, 2}, {2000003, 3}, {2000004, 4}, {2000005, 5}, {2000006, 6}, {2000007, 7},
        {2000008, 8}, {2000900, 8}}},
      {"the milestone without its stages", std::string(kHeader2) + "2000001 1\n2000900 9\n", 0, {{2000001, 1}}},
      {"the milestone with all its stages", std::string(kHeader2) + practice_lines() + "2000900 99\n", 1,
       {{2000001, 1}, {2000002, 2}, {2000003, 3}, {2000004, 4}, {2000005, 5}, {2000006, 6}, {2000007, 7},
        {2000008, 8}, {2000900, 99}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file(kProfile2), c.text);
    EXPECT_EQ(vask_achievements_init(dir.file("settings.ini").c_str(), 1), c.result) << c.what;
    EXPECT_EQ(unlocked(), c.unlocks) << c.what;
    EXPECT_TRUE(drain().empty()) << c.what << ": loaded unlocks are not events";
  }
}

// The milestone completed while loading is written at the next flush.
TEST(AchievementProfile, AMilestoneCompletedOnLoadIsWrittenAtTheNextFlush) {
  TempDir dir;
  std::string text = std::string(kHeader2) + practice_lines();
  write_file(dir.file(kProfile2), text);
  ASSERT_EQ(vask_achievements_init(dir.file("settings.ini").c_str(), 1), 1);
  EXPECT_EQ(vask_achievements_flush(), 1);
  EXPECT_EQ(read_file(dir.file(kProfile2)), text + "2000900 8\n");
  EXPECT_EQ(vask_achievements_flush(), 1);  // nothing pending
}

// --- unlocks, milestones and the queue ---

TEST(Achievements, UnlocksMilestonesAndTheQueue) {
  TempDir dir;
  ASSERT_EQ(vask_achievements_init(dir.file("settings.ini").c_str(), 1), 1);  // no profile yet
  EXPECT_EQ(vask_achievements_count(), 99u);
  EXPECT_EQ(vask_achievements_item(99), nullptr);
  EXPECT_EQ(vask_achievements_last_unlock().id, 0u);
  EXPECT_EQ(vask_achievements_pop_unlock(nullptr), 0);

  vask_achievements_emit(nullptr, 2000900);  // a milestone unlocks only through its stages
  vask_achievements_emit(nullptr, 12345);    // unknown
  EXPECT_TRUE(unlocked().empty());
  EXPECT_EQ(vask_achievements_flush(), 1);  // nothing pending
  EXPECT_FALSE(file_exists(dir.file(kProfile2)));

  uint64_t before = uint64_t(time(nullptr));
  for (int s = 1; s <= 8; ++s) vask_achievements_emit(nullptr, 2000000 + s);
  vask_achievements_emit(nullptr, 2000001);  // already unlocked
  std::vector<AchievementUnlock> events = drain();
  ASSERT_EQ(events.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(events[i].id, i < 8 ? uint32_t(2000001 + i) : 2000900u);
    EXPECT_EQ(events[i].serial, events[0].serial + i);
  }
  EXPECT_EQ(vask_achievements_last_unlock().id, 2000900u);
  EXPECT_EQ(vask_achievements_last_unlock().serial, events[8].serial);
  EXPECT_GE(unlock_time(2000001), before);
  EXPECT_EQ(unlock_time(2000900), unlock_time(2000008));

  EXPECT_EQ(vask_achievements_flush(), 1);
  EXPECT_EQ(vask_achievements_init(dir.file("settings.ini").c_str(), 1), 1);
  EXPECT_EQ(unlocked().size(), 9u);
  EXPECT_EQ(vask_achievements_last_unlock().id, 0u);  // a new start clears the last unlock

  // Game 1 over the same folder has its own profile.
  ASSERT_EQ(vask_achievements_init(dir.file("settings.ini").c_str(), 0), 1);
  EXPECT_EQ(vask_achievements_count(), 76u);
  EXPECT_TRUE(unlocked().empty());
}

// A catalogue larger than the queue: the 129th unlock is written, not queued.
TEST(Achievements, AFullQueueDropsTheEventNotTheUnlock) {
  std::vector<AchievementDef> rows(130);
  for (uint32_t i = 0; i < 130; ++i) rows[i] = AchievementDef{100 + i, "t", "d", 1, "", "", 1, 0, 0, 0};
  rows[129].tracked = 0;
  TempDir dir;
  std::string settings = dir.file("settings.ini");
  ASSERT_EQ(vask_achievements_init_catalog(settings.c_str(), 2, rows.data(), 130, nullptr), 1);
  for (uint32_t i = 0; i < 130; ++i) vask_achievements_emit(nullptr, 100 + i);
  EXPECT_EQ(unlocked().size(), 129u);  // the untracked row stays locked
  EXPECT_EQ(vask_achievements_last_unlock().id, 228u);
  std::vector<AchievementUnlock> events = drain();
  ASSERT_EQ(events.size(), 128u);
  EXPECT_EQ(events.front().id, 100u);
  EXPECT_EQ(events.back().id, 227u);
  ASSERT_EQ(vask_achievements_flush(), 1);
  std::string text = read_file(dir.file(kProfile2));
  EXPECT_NE(text.find("\n228 "), std::string::npos);
  EXPECT_EQ(text.find("\n229 "), std::string::npos);
  // An untracked id in a profile rejects it.
  write_file(dir.file(kProfile2), std::string(kHeader2) + "229 5\n");
  EXPECT_EQ(vask_achievements_init_catalog(settings.c_str(), 2, rows.data(), 130, nullptr), 0);
  vask_achievements_emit(nullptr, 100);
  EXPECT_EQ(drain().size(), 1u);  // the queue works again after a new start
}

// --- the profile's path ---

TEST(AchievementProfile, PathRules) {
  TempDir dir;
  const std::string name = kProfile2;

  // No separator: the working folder (in a child, which may change folder).
  int status = run_child([&] {
    if (chdir(dir.path().c_str()) != 0) return 10;
    if (vask_achievements_init("settings.ini", 1) != 1) return 11;
    vask_achievements_emit(nullptr, 2000101);
    return vask_achievements_flush() == 1 ? 0 : 12;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(file_exists(dir.file(name)));

  // The later of "/" and "\" ends the folder.
  ASSERT_EQ(vask_achievements_init((dir.path() + "/x\\settings.ini").c_str(), 1), 1);
  vask_achievements_emit(nullptr, 2000101);
  EXPECT_EQ(vask_achievements_flush(), 1);
  EXPECT_TRUE(file_exists(dir.file("x\\" + name)));
  std::filesystem::create_directory(dir.file("a\\b"));
  ASSERT_EQ(vask_achievements_init((dir.path() + "/a\\b/settings.ini").c_str(), 1), 1);
  vask_achievements_emit(nullptr, 2000101);
  EXPECT_EQ(vask_achievements_flush(), 1);
  EXPECT_TRUE(file_exists(dir.file("a\\b/" + name)));

  // A profile path of 1,023 characters is used; one of 1,024 is not.
  std::string folder = folder_of_length(dir.path() + "/limit", 1023 - name.size());
  ASSERT_EQ(folder.size() + name.size(), 1023u);
  ASSERT_EQ(vask_achievements_init((folder + "settings.ini").c_str(), 1), 1);
  vask_achievements_emit(nullptr, 2000102);
  EXPECT_EQ(vask_achievements_flush(), 1);
  EXPECT_TRUE(file_exists(folder + name));

  std::string longer = folder_of_length(dir.path() + "/over", 1024 - name.size());
  ASSERT_EQ(longer.size() + name.size(), 1024u);
  EXPECT_EQ(vask_achievements_init((longer + "settings.ini").c_str(), 1), 0);
  vask_achievements_emit(nullptr, 2000102);
  EXPECT_GT(unlock_time(2000102), 0u);  // the unlock stands, unwritten
  EXPECT_EQ(vask_achievements_flush(), 0);
  EXPECT_FALSE(file_exists(longer + name));

  EXPECT_EQ(vask_achievements_init(nullptr, 1), 0);
  EXPECT_EQ(vask_achievements_init("", 1), 0);
  EXPECT_EQ(vask_achievements_count(), 99u);  // the list is there without a profile
}

// --- refused profiles ---

TEST(AchievementProfile, ARefusedProfileIsKeptAsideBeforeItsSalvageReplacesIt) {
  TempDir dir;
  std::string settings = dir.file("settings.ini");
  std::string profile = dir.file(kProfile2);
  const std::string first = std::string(kHeader2) + "2000101 5\n2000101 6\n";  // repeated id
  write_file(profile, first);
  ASSERT_EQ(vask_achievements_init(settings.c_str(), 1), 0);
  EXPECT_STREQ(vask_achievements_notice(), "Achievements file was damaged; 1 unlocks recovered");
  EXPECT_EQ(read_file(profile), first) << "untouched until the flush";
  testing::internal::CaptureStderr();
  EXPECT_EQ(vask_achievements_flush(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[achievements] unreadable profile kept as " + profile + ".bad\n");
  EXPECT_EQ(read_file(profile + ".bad"), first);
  EXPECT_EQ(read_file(profile), std::string(kHeader2) + "2000101 5\n") << "the salvage";
  vask_achievements_emit(nullptr, 2000103);  // later writes copy nothing more
  EXPECT_EQ(vask_achievements_flush(), 1);
  EXPECT_EQ(list_folder(dir.path()), (std::set<std::string>{kProfile2, std::string(kProfile2) + ".bad"}));

  // A second refusal takes the next free name; the first copy stays.
  const std::string second = "VASK_ACHIEVEMENTS 1 1\n";
  write_file(profile, second);
  ASSERT_EQ(vask_achievements_init(settings.c_str(), 1), 0);
  vask_achievements_emit(nullptr, 2000104);
  testing::internal::CaptureStderr();
  EXPECT_EQ(vask_achievements_flush(), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(profile + ".bad"), first);
  EXPECT_EQ(read_file(profile + ".bad.1"), second);
  EXPECT_EQ(vask_achievements_init(settings.c_str(), 1), 1);
  EXPECT_EQ(unlocked().size(), 1u);
  EXPECT_STREQ(vask_achievements_notice(), "");
}

TEST(AchievementProfile, WithNoCopyPossibleTheRefusedFileSurvivesEveryFlush) {
  TempDir dir;
  std::string settings = dir.file("settings.ini");
  std::string profile = dir.file(kProfile2);
  const std::string refused = std::string(kHeader2) + "2000900 5\n";
  write_file(profile, refused);
  write_file(profile + ".bad", "x");
  for (int n = 1; n < 100; ++n) write_file(profile + ".bad." + std::to_string(n), "x");
  ASSERT_EQ(vask_achievements_init(settings.c_str(), 1), 0);
  vask_achievements_emit(nullptr, 2000101);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(vask_achievements_flush(), 0);
  EXPECT_EQ(read_file(profile), refused);
  EXPECT_EQ(list_folder(dir.path()).size(), 101u);
  // A free name lets the next flush through, the unlock still pending.
  std::filesystem::remove(profile + ".bad.42");
  testing::internal::CaptureStderr();
  EXPECT_EQ(vask_achievements_flush(), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(profile + ".bad.42"), refused);
  EXPECT_EQ(vask_achievements_init(settings.c_str(), 1), 1);
  EXPECT_EQ(unlocked().size(), 1u);

  // A profile that cannot be read (a folder in its place) is never replaced.
  TempDir dir2;
  std::filesystem::create_directory(dir2.file(kProfile2));
  EXPECT_EQ(vask_achievements_init(dir2.file("settings.ini").c_str(), 1), 0);
  vask_achievements_emit(nullptr, 2000101);
  EXPECT_EQ(vask_achievements_flush(), 0);
  EXPECT_EQ(vask_achievements_flush(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir2.file(kProfile2)));
  EXPECT_EQ(list_folder(dir2.path()), std::set<std::string>{kProfile2});
}

// Every truncation and every single-bit flip of a valid profile loads as a
// valid profile (one that survives its own write and read unchanged, with its
// milestone consistent) or is refused, and then kept aside byte for byte and
// replaced by its salvage, which loads whole.
TEST(AchievementProfile, EveryTruncationAndBitFlipLoadsWholeOrIsKeptAsideAndSalvaged) {
  const std::string valid = std::string(kHeader2) + practice_lines() + "2000900 8\n2000145 1700000000\n";
  std::vector<std::string> variants;
  for (size_t n = 0; n < valid.size(); ++n) variants.push_back(valid.substr(0, n));
  for (size_t i = 0; i < valid.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      std::string v = valid;
      v[i] = char(v[i] ^ (1 << bit));
      variants.push_back(v);
    }
  // In memory where the system has a memory file system: the commits to the
  // disk are not what this checks, and there are a thousand of them.
  TempDir dir("/dev/shm");
  std::string settings = dir.file("settings.ini");
  std::string profile = dir.file(kProfile2);
  int loaded = 0, refused = 0;
  for (size_t k = 0; k < variants.size(); ++k) {
    const std::string& v = variants[k];
    write_file(profile, v);
    if (vask_achievements_init(settings.c_str(), 1) == 1) {
      ++loaded;
      std::map<uint32_t, uint64_t> got = unlocked();
      bool practice = true;
      for (int s = 1; s <= 8; ++s) practice = practice && got.count(2000000 + s);
      EXPECT_EQ(got.count(2000900) == 1, practice) << "variant " << k;
      // Written and read again unchanged (a pending milestone is written too).
      vask_achievements_emit(nullptr, 2000601);
      got = unlocked();
      ASSERT_EQ(vask_achievements_flush(), 1) << "variant " << k;
      ASSERT_EQ(vask_achievements_init(settings.c_str(), 1), 1) << "variant " << k;
      EXPECT_EQ(unlocked(), got) << "variant " << k;
    } else {
      ++refused;
      vask_achievements_emit(nullptr, 2000601);
      const std::map<uint32_t, uint64_t> salvaged = unlocked();
      testing::internal::CaptureStderr();
      ASSERT_EQ(vask_achievements_flush(), 1) << "variant " << k;
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(read_file(profile + ".bad"), v) << "variant " << k;
      std::filesystem::remove(profile + ".bad");
      ASSERT_EQ(vask_achievements_init(settings.c_str(), 1), 1) << "variant " << k;
      EXPECT_EQ(unlocked(), salvaged) << "variant " << k;
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

// A child unlocks and flushes in a loop and is killed at a random moment: the
// profile always loads and holds every unlock the child had flushed.
TEST(AchievementProfile, KilledWritersLoseNoFlushedUnlock) {
  std::vector<uint32_t> ids;
  for (const AchievementDef& d : kd2_catalog)
    if (d.requires_count == 0) ids.push_back(d.id);
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 40000);
  for (int trial = 0; trial < 30; ++trial) {
    TempDir dir;
    std::string settings = dir.file("settings.ini");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      if (vask_achievements_init(settings.c_str(), 1) != 1) _exit(1);
      for (uint32_t id : ids) {
        vask_achievements_emit(nullptr, id);
        if (vask_achievements_flush() == 1 && write(fds[1], &id, sizeof id) != sizeof id) _exit(2);
      }
      for (;;) pause();
    }
    close(fds[1]);
    int delay = delay_us(rng);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::vector<uint32_t> flushed;
    uint32_t id;
    while (read(fds[0], &id, sizeof id) == sizeof id) flushed.push_back(id);
    close(fds[0]);
    int result = vask_achievements_init(settings.c_str(), 1);
    ASSERT_EQ(result, 1) << "trial " << trial << " after " << delay << " us";
    for (uint32_t f : flushed) EXPECT_GT(unlock_time(f), 0u) << "trial " << trial << ": " << f;
  }
}
