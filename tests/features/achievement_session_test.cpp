// The achievement session over the execution core's work RAM and registers,
// with both run queries faked: the switch that turns achievements off for
// good, the list's action, which detector sees what (game 2 ignores game-1
// counters, game 1 gets A2), the profile notice, and the profile written by
// the frame hook and, after a failed write, by the exit handler of a child.
// The list self-test in process: its frame and presentation steps with the
// host's key handling played here, and its verdict on a machine that moved.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "games/features/achievement_session.h"
#include "games/features/achievement_session_internal.h"
#include "games/features/achievement_smoke.h"
#include "games/features/achievement_ui.h"
#include "games/features/achievement_ui_internal.h"
#include "games/features/achievements.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/host/game_spec.h"
#include "runtime/machine/machine.h"
#include "tests/host/host_test_files.h"

// The execution core and host modules linked here run no game.
const GameSpec g_game_spec = {};
const GameLayout g_game_layout = {};

namespace {

namespace session = vask_achievement_session;

int s_script = 0;
int s_replay = 0;
int fake_script(void) { return s_script; }
int fake_replay(void) { return s_replay; }

void put8(uint32_t a, uint8_t v) { g_ram[a & 0xFFFF] = v; }
void put16(uint32_t a, uint16_t v) {
  put8(a, uint8_t(v >> 8));
  put8(a + 1, uint8_t(v));
}
void put32(uint32_t a, uint32_t v) {
  put16(a, uint16_t(v >> 16));
  put16(a + 2, uint16_t(v));
}

// Game 2: a consistent record of Story (mode 1) stage 12, won.
void kd2_won_story_12(void) {
  put32(0xFF0278, 0x00FF0292);
  put8(0xFF027C, 1);
  put8(0xFF027D, 12);
  put8(0xFF0292, 1);
  put8(0xFF0293, 12);
  put8(0xFF0294, 0x00);
  put8(0xFF0295, 28);
  put8(0xFF9C86, 1);
}
void kd2_battle(void) {
  for (uint32_t pc : {0x003BB0u, 0x003BB4u, 0x003CB2u}) vask_achievement_session_observe(pc);
}

// Game 1: Hard stage 1 (index 40) and a Tyranno crowned in it.
void kd1_king_tyranno(uint32_t a2) {
  const uint32_t record = 0xFFADDE + 74 * 40;
  put32(0xFF002E, record);
  put8(record, 1);
  put16(0xFF0034, 40);
  put16(0xFF258E, 0);
  put8(0xFF5F44, 0x33);
  put8(0xFF5F44 + 14, 0);
  put8(0xFF5F44 + 15, 4);
  g_cpu.a[2] = a2;
  vask_achievement_session_observe(0x001C40);
  vask_achievement_session_observe(0x00C7A6);
  put8(0xFF5F44 + 14, 0x4B);
  vask_achievement_session_observe(0x00C7B8);
}

std::vector<uint32_t> unlocks(void) {
  std::vector<uint32_t> ids;
  AchievementUnlock u;
  while (vask_achievements_pop_unlock(&u)) ids.push_back(u.id);
  return ids;
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VASK_ACHIEVEMENT_UI_TEST");
    s_script = s_replay = 0;
    session::script_active = fake_script;
    session::replay_playing = fake_replay;
    memset(g_ram, 0, GLUE_RAM_SIZE);
    g_cpu = M68kCpu{};
    settings_ = dir_.file("settings.ini");
  }
  void init(int game2) {
    vask_achievement_session_init(settings_.c_str(), game2);
    vask_achievement_ui_reset();  // the toast queue, so unlocks() sees every id
  }

  TempDir dir_;
  std::string settings_;
};

TEST_F(Session, AScriptOrAReplaySeenAtAWatchedCounterSwitchesAchievementsOffForGood) {
  for (int* query : {&s_script, &s_replay}) {
    vask_achievement_session_init(settings_.c_str(), 1);
    s_script = s_replay = 0;
    EXPECT_EQ(vask_achievement_tracking, 1);
    *query = 0x100;  // only the low byte of the script's answer counts
    vask_achievement_session_observe(0x003BB0);
    EXPECT_EQ(vask_achievement_tracking, query == &s_replay ? 0 : 1);
    *query = 1;
    vask_achievement_session_observe(0x000200);  // not watched: nothing is asked
    EXPECT_EQ(vask_achievement_tracking, query == &s_replay ? 0 : 1);
    vask_achievement_session_observe(0x003A38);
    EXPECT_EQ(vask_achievement_tracking, 0);
    *query = 0;  // the script ends, the replay stops: still off
    kd2_won_story_12();
    kd2_battle();
    EXPECT_EQ(vask_achievements_last_unlock().id, 0u);
    EXPECT_EQ(vask_achievement_tracking, 0);
  }
  // Only a new initialisation switches them on again.
  init(1);
  kd2_won_story_12();
  kd2_battle();
  EXPECT_EQ(unlocks(), std::vector<uint32_t>{2000112});
}

TEST_F(Session, TheListActionOpensTheListEvenWhileAchievementsAreOff) {
  init(1);
  vask_achievement_session_diagnostic();
  EXPECT_EQ(vask_achievement_tracking, 0);
  EXPECT_EQ(vask_achievement_session_action(nullptr), 0);
  EXPECT_EQ(vask_achievement_session_action("vask.extras"), 0);
  EXPECT_EQ(vask_achievement_session_action("vask.achievements "), 0);
  EXPECT_FALSE(vask_achievement_ui_is_open());
  EXPECT_EQ(vask_achievement_session_action("vask.achievements"), 1);
  EXPECT_TRUE(vask_achievement_ui_is_open());
  vask_achievement_ui_input(FERROX_UI_BACK, 1, 0);
}

TEST_F(Session, EachGameFeedsItsOwnDetectorAndGameOneGetsA2) {
  const struct Case {
    int game2;
    uint32_t a2;
    std::vector<uint32_t> ids;
  } cases[] = {
      {0, 0xFF5F44, {205017}},
      {0, 0x12FF5F44, {205017}},  // A2 is compared on 24 bits
      {0, 0xFF5F54, {}},        // another actor slot than the crowned one
      {1, 0xFF5F44, {}},        // game 2 ignores $001C40 and the other game-1 counters
  };
  for (const Case& c : cases) {
    memset(g_ram, 0, GLUE_RAM_SIZE);
    init(c.game2);
    kd1_king_tyranno(c.a2);
    EXPECT_EQ(unlocks(), c.ids) << "game2 " << c.game2 << " a2 " << std::hex << c.a2;
  }
  // And game 1 ignores game 2's battle.
  memset(g_ram, 0, GLUE_RAM_SIZE);
  init(0);
  kd2_won_story_12();
  kd2_battle();
  EXPECT_EQ(unlocks(), std::vector<uint32_t>{});
}

TEST_F(Session, AnUnreadableProfileIsNoticedAndEverythingStaysLocked) {
  write_file(dir_.file("vaskorin-achievements-kd2.txt"), "not a profile\n");
  const char kNotice[] = "[achievements] Achievements file was damaged; 0 unlocks recovered\n";
  ::testing::internal::CaptureStderr();
  vask_achievement_session_init(settings_.c_str(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kNotice);
  EXPECT_EQ(vask_achievement_tracking, 1) << "the session runs on";
  ::testing::internal::CaptureStderr();
  vask_achievement_session_init(nullptr, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[achievements] Profile could not be read; goals remain locked.\n");
  ::testing::internal::CaptureStderr();
  init(1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kNotice);
  std::remove(dir_.file("vaskorin-achievements-kd2.txt").c_str());
  ::testing::internal::CaptureStderr();
  init(1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Five unlock lines among two garbage lines: the five stand, the frame hook
// keeps the damaged file aside byte for byte and writes the five, and the
// player is told once, before any unlock's toast.
TEST_F(Session, ADamagedProfileIsSalvagedAndToldOnce) {
  const std::string profile = dir_.file("vaskorin-achievements-kd2.txt");
  const std::string damaged =
      "VASK_ACHIEVEMENTS 1 2\n2000101 11\n2000102 12\n#garbage\n2000103 13\n\x01\x02\n2000104 14\n2000105 15\n";
  write_file(profile, damaged);
  uint64_t now = 1000;
  static uint64_t* s_clock;
  s_clock = &now;
  const auto saved_clock = vask_achievement_ui::clock_ms;
  vask_achievement_ui::clock_ms = [] { return *s_clock; };
  ::testing::internal::CaptureStderr();
  vask_achievement_session_init(settings_.c_str(), 1);
  vask_achievement_session_frame(0);
  ::testing::internal::GetCapturedStderr();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < vask_achievements_count(); ++i) kept += vask_achievements_item(i)->unlock_time != 0;
  EXPECT_EQ(kept, 5u);
  EXPECT_EQ(read_file(profile + ".bad"), damaged);
  EXPECT_EQ(read_file(profile),
            "VASK_ACHIEVEMENTS 1 2\n2000101 11\n2000102 12\n2000103 13\n2000104 14\n2000105 15\n");

  vask_achievements_emit(nullptr, 2000106);
  std::vector<std::string> toasts;
  for (int step = 0; step < 4; ++step, now += 5000) {
    if (!vask_achievement_ui_active()) break;
    const vask_achievement_ui::ScreenState st = vask_achievement_ui::state();
    toasts.push_back(st.notice[0] ? st.notice : std::to_string(st.toast_id));
  }
  vask_achievement_ui::clock_ms = saved_clock;
  EXPECT_EQ(toasts, (std::vector<std::string>{"Achievements file was damaged; 5 unlocks recovered", "2000106"}));
}

// A profile that cannot be read at all (a folder in its place) gets the
// notice of its own and is never replaced.
TEST_F(Session, AProfileThatCannotBeReadIsToldAndKept) {
  const std::string profile = dir_.file("vaskorin-achievements-kd2.txt");
  ASSERT_EQ(mkdir(profile.c_str(), 0755), 0);
  ::testing::internal::CaptureStderr();
  vask_achievement_session_init(settings_.c_str(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[achievements] Achievements file could not be read\n");
  EXPECT_TRUE(vask_achievement_ui_active());
  EXPECT_STREQ(vask_achievement_ui::state().notice, "Achievements file could not be read");
  vask_achievements_emit(nullptr, 2000101);
  vask_achievement_session_frame(0);
  struct stat st;
  ASSERT_EQ(stat(profile.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(list_folder(dir_.path()), std::set<std::string>{"vaskorin-achievements-kd2.txt"});
}

TEST_F(Session, TheFrameHookWritesTheProfileWhenSomethingChanged) {
  const std::string profile = dir_.file("vaskorin-achievements-kd2.txt");
  init(1);
  vask_achievement_session_frame(0);
  EXPECT_FALSE(file_exists(profile)) << "nothing pending";
  kd2_won_story_12();
  kd2_battle();
  vask_achievement_session_frame(1);
  EXPECT_NE(read_file(profile).find("\n2000112 "), std::string::npos);
}

// A profile that cannot be written (its folder gone, a full disk) is told
// once on standard error and as a toast in the game window, tried again
// every frame, and written once it can be.
TEST_F(Session, AProfileThatCannotBeWrittenIsToldOnceAndWrittenLater) {
  const std::string folder = dir_.file("later");
  const std::string profile = folder + "/vaskorin-achievements-kd2.txt";
  settings_ = folder + "/settings.ini";
  init(1);
  vask_achievements_emit(nullptr, 2000112);
  ::testing::internal::CaptureStderr();
  vask_achievement_session_frame(0);
  vask_achievement_session_frame(1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[achievements] progress not written; kept, retrying\n");
  ASSERT_TRUE(vask_achievement_ui_active());
  EXPECT_STREQ(vask_achievement_ui::state().notice, "Achievements not saved - kept, retrying");
  EXPECT_FALSE(file_exists(profile));
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  vask_achievement_session_frame(2);
  EXPECT_NE(read_file(profile).find("\n2000112 "), std::string::npos);
}

// The last frame's write fails (no folder); the folder appears; the exit
// handler writes the change.
TEST(SessionDeathTest, TheExitHandlerWritesAChangeTheLastFlushCouldNot) {
  TempDir dir;
  const std::string folder = dir.file("later");
  const std::string profile = folder + "/vaskorin-achievements-kd2.txt";
  EXPECT_EXIT(
      {
        vask_achievement_session_init((folder + "/settings.ini").c_str(), 1);
        vask_achievements_emit(nullptr, 2000112);
        vask_achievement_session_frame(0);
        if (file_exists(profile)) _exit(3);
        mkdir(folder.c_str(), 0755);
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(read_file(profile).find("\n2000112 "), std::string::npos);
}

// ---- The list self-test ------------------------------------------------------------

enum : int32_t { W = 320, H = 224 };

// The host's menu keys (the game modal's key handling).
int32_t menu_action(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: return FERROX_UI_BACK;
    case SDLK_DOWN: return FERROX_UI_DOWN;
    case SDLK_RIGHT: return FERROX_UI_RIGHT;
    default: return -1;
  }
}

class SmokeTest : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    bmp_ = dir_.file("list.bmp");
    frame_.assign(size_t(W) * H, 0xFF000000u);
  }
  void TearDown() override {
    unsetenv("VASK_ACHIEVEMENT_UI_TEST");
    vask_achievement_smoke_init();
    SDL_Quit();
  }
  void arm() {
    setenv("VASK_ACHIEVEMENT_UI_TEST", bmp_.c_str(), 1);
    init(1);
  }
  void present() { vask_achievement_smoke_render(frame_.data(), W, H, W * 4); }
  // The pushed events, fed to the list as the host would.
  std::vector<SDL_Event> deliver() {
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      events.push_back(e);
      if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        const int32_t action = menu_action(e.key.keysym.sym);
        if (action >= 0) vask_achievement_ui_input(action, e.type == SDL_KEYDOWN, e.key.repeat ? 1 : 0);
      }
    }
    return events;
  }

  std::string bmp_;
  std::vector<uint32_t> frame_;
};

void expect_key_pair(const std::vector<SDL_Event>& events, SDL_Keycode key) {
  ASSERT_EQ(events.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const SDL_KeyboardEvent& k = events[i].key;
    EXPECT_EQ(events[i].type, i == 0 ? uint32_t(SDL_KEYDOWN) : uint32_t(SDL_KEYUP));
    EXPECT_EQ(k.state, i == 0 ? SDL_PRESSED : SDL_RELEASED);
    EXPECT_EQ(k.keysym.sym, key);
    EXPECT_EQ(k.keysym.scancode, SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(k.keysym.mod, 0);
    EXPECT_EQ(k.windowID, 0u);
    EXPECT_EQ(k.repeat, 0);
  }
}

TEST_F(SmokeTest, OffWithoutTheVariable) {
  setenv("VASK_ACHIEVEMENT_UI_TEST", "", 1);
  init(1);
  EXPECT_EQ(vask_achievement_tracking, 1);
  vask_achievement_session_frame(30);
  EXPECT_FALSE(vask_achievement_ui_is_open());
}

TEST_F(SmokeTest, OpensAtFrameThirtyDrivesTheListWithKeysAndReports) {
  arm();
  EXPECT_EQ(vask_achievement_tracking, 0) << "the test's run unlocks nothing";
  for (uint32_t frame = 0; frame < 30; ++frame) vask_achievement_session_frame(frame);
  EXPECT_FALSE(vask_achievement_ui_is_open());
  vask_achievement_session_frame(30);
  ASSERT_TRUE(vask_achievement_ui_is_open());

  ::testing::internal::CaptureStderr();
  present();
  EXPECT_TRUE(deliver().empty());
  present();
  expect_key_pair(deliver(), SDLK_DOWN);
  present();
  expect_key_pair(deliver(), SDLK_RIGHT);
  EXPECT_EQ(vask_achievement_ui::state().selected, 4u);
  present();
  EXPECT_FALSE(file_exists(bmp_));
  present();
  ASSERT_TRUE(file_exists(bmp_));
  EXPECT_TRUE(deliver().empty());
  present();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[achievement-ui-test] PASS 6 modal presentations; CPU/RAM/VDP unchanged\n");
  expect_key_pair(deliver(), SDLK_ESCAPE);
  EXPECT_FALSE(vask_achievement_ui_is_open());

  // The frame step after the list closed gives the second line, once.
  ::testing::internal::CaptureStderr();
  present();
  EXPECT_TRUE(deliver().empty());
  vask_achievement_session_frame(31);
  vask_achievement_session_frame(32);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[achievement-ui-test] PASS real SDL Back event closed modal\n");
  // Done: opening the list again runs no presentation step.
  vask_achievement_ui_open();
  for (int i = 0; i < 3; ++i) present();
  EXPECT_TRUE(deliver().empty());

  // The BMP: the frame's size, entry 4 selected on the third row (first 2).
  SDL_Surface* loaded = SDL_LoadBMP(bmp_.c_str());
  ASSERT_NE(loaded, nullptr) << SDL_GetError();
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->w, W);
  EXPECT_EQ(picture->h, H);
  auto pixel = [&](int x, int y) {
    return static_cast<const uint32_t*>(picture->pixels)[size_t(y) * size_t(picture->pitch / 4) + size_t(x)] &
           0xFFFFFF;
  };
  EXPECT_EQ(pixel(16, 48 + 72 + 17), uint32_t(vask_achievement_ui::HIGHLIGHT) & 0xFFFFFF);
  EXPECT_EQ(pixel(16, 48 + 17), uint32_t(vask_achievement_ui::LIST_FILL) & 0xFFFFFF);
  SDL_FreeSurface(picture);
  vask_achievement_ui_input(FERROX_UI_BACK, 1, 0);
}

// Any change of work RAM, a register or the VDP between two presentations of
// the open list is the test's failure.
TEST_F(SmokeTest, AGuestThatMovesInsideTheModalFailsTheRun) {
  const struct Case {
    const char* what;
    void (*change)(void);
  } cases[] = {
      {"work RAM", [] { g_ram[0x1234] ^= 1; }},
      {"a register", [] { g_cpu.pc += 2; }},
      {"the VDP", [] { g_machine.vdp.regs[1] ^= 0x40; }},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          arm();
          vask_achievement_session_frame(30);
          present();
          c.change();
          present();
        },
        "\\[achievement-ui-test\\] FAIL guest advanced inside modal\n")
        << c.what;
  }
}

}  // namespace
