// The game-1 program in a window on the X display CTest runs under
// (scripts/test: xvfb-run), keys typed through xdotool's XTEST:
// Vaskorin1AOT_synth_title, the synthetic program with the window runs'
// fixture (kd1_title_fixture.cpp: a small Extras, the level request posted
// when a file appears, a line per input frame), in the 16:9 view. C on the
// pad takes the synthetic program to its title menu. Down four times from
// item 0 reaches the host item, Return opens Extras and the guest stays
// frozen under it while the item's self-test runs in either mode; a level
// request from item 1 is driven to the code entry screen, and a key typed
// during the run cancels it. Stop requests end the program from each of its
// screens.
//
// Every wait is on a line the program prints, with a generous time-out;
// nothing is timed. The self-test's refusal of bad indexes needs no window:
// it is a process case in kd1_process_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/game_run.h"
#include "tests/support/stop_requests.h"
#include "tests/support/text_file.h"
#include "tests/support/x_keys.h"
#include "tests/support/x_window.h"
#include "tests/support/test_work_dir.h"

namespace {

const std::string kRuns = test_work_dir(VASK_KD1_TEST_DIR) + "/runs";
constexpr int kWaitSteps = 12000;  // of 10 ms: two minutes for anything the program should print

using Env = std::vector<std::pair<std::string, std::string>>;

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The words after "ram=" and "vdp=" of the first line that starts with
// prefix; empty without one.
std::string machine_hashes(const std::string& err, const std::string& prefix) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t ram = line.find(" ram=");
    return ram == std::string::npos ? std::string() : line.substr(ram + 1, 25);  // "ram=XXXXXXXX vdp=XXXXXXXX"
  }
  return {};
}

// A 32-bit BMP as SDL_SaveBMP writes it: its size and how many colours it
// holds; false when the file is not one.
bool read_bmp(const std::string& bytes, int* width, int* height, size_t* colours) {
  const auto u32 = [&](size_t at) {
    uint32_t v = 0;
    memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
  const uint32_t offset = u32(10);
  const int32_t w = int32_t(u32(18)), h = int32_t(u32(22));
  uint16_t bits = 0;
  memcpy(&bits, bytes.data() + 28, 2);
  if (bits != 32 || w <= 0 || h == 0) return false;
  const size_t rows = size_t(h < 0 ? -h : h);
  if (u32(2) != bytes.size() || offset + size_t(w) * rows * 4 != bytes.size()) return false;
  std::set<uint32_t> seen;
  for (size_t i = 0; i < size_t(w) * rows; ++i) seen.insert(u32(offset + 4 * i) & 0xFFFFFFu);
  *width = w;
  *height = int(rows);
  *colours = seen.size();
  return true;
}

class Kd1Window : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = getenv("DISPLAY");
    if (!display || !display[0]) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
    if (access(kXdotool, X_OK) != 0) GTEST_SKIP() << "no xdotool (scripts/setup)";
    display_ = display;
  }
  void TearDown() override {
    stop();
    expect_no_key_held();
  }

  // Starts the program at 16:9 in a window with env added, waits for its
  // window and gives it the input focus.
  void start(Env env) {
    env.insert(env.end(), {{"GENESIS_USER_DIR", folder_.dir()},
                           {"SDL_VIDEODRIVER", "x11"},
                           {"SDL_AUDIODRIVER", "dummy"},
                           {"DISPLAY", display_},
                           {"LIBGL_ALWAYS_SOFTWARE", "1"}});
#ifdef VASK_SANITIZED
    env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // X11 and Mesa keep allocations past exit
#endif
    err_path_ = folder_.path("stderr.txt");
    seen_ = 0;
    missed_ = false;
    const std::vector<std::string> args = {VASK_KD1_SYNTH_TITLE, "--window-size", "398x224", "--widescreen", "16:9",
                                           VASK_KD1_SYNTH_IMAGE};
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(127);
      dup2(fd, 1);
      dup2(fd, 2);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    ASSERT_GT(pid_, 0);
    wait_for("[VIDEO] window");
    if (missed_) return;
    const std::string id = find_x_window({"--pid", std::to_string(pid_)}, kWaitSteps, [&] {
      if (!running()) return false;
      usleep(10000);
      return true;
    });
    ASSERT_FALSE(id.empty()) << "the window was not found:\n" << log();
    xdotool({"windowfocus", "--sync", id});
    wait_for("[fixture] frame=");
  }

  bool running() {
    int status = 0;
    if (pid_ <= 0) return false;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
  }

  // The program's output from byte at on.
  std::string output_from(size_t at) const {
    std::ifstream in(err_path_, std::ios::binary);
    in.seekg(std::streamoff(at));
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // The program's output without its frame lines but the last few.
  std::string log() const {
    std::istringstream lines(output_from(0));
    std::string kept, frames[4];
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("[fixture] frame=", 0) == 0)
        frames[n++ % 4] = line + "\n";
      else
        kept += line + "\n";
    }
    for (size_t i = n > 4 ? n - 4 : 0; i < n; ++i) kept += frames[i % 4];
    return kept;
  }

  // Waits until text appears on the program's output from byte from on; the
  // byte after it. A miss (not within the time-out, or the program ended
  // first) is a failure, reported once: every wait of the run after it
  // misses at once.
  size_t wait_from(size_t from, const std::string& text) {
    if (missed_) return std::string::npos;
    for (int i = 0; i < kWaitSteps; ++i) {
      const bool alive = running();
      const size_t at = output_from(from).find(text);
      if (at != std::string::npos) return from + at + text.size();
      if (!alive) break;
      usleep(10000);
    }
    missed_ = true;
    ADD_FAILURE() << "no \"" << text << "\" on the program's output:\n" << log();
    return std::string::npos;
  }

  // Waits until text appears after the last text waited for.
  void wait_for(const std::string& text) {
    const size_t end = wait_from(seen_, text);
    if (end != std::string::npos) seen_ = end;
  }

  // Holds key until until appears, then lets it go and waits until an input
  // frame has seen no key held and the game has had two more; the output
  // after until is still to be waited for.
  void press(const std::string& key, const std::string& until) {
    xdotool({"keydown", key});
    wait_for(until);
    xdotool({"keyup", key});
    size_t at = wait_from(seen_, " pad=000 ");
    for (int i = 0; i < 2 && at != std::string::npos; ++i) at = wait_from(at, "[fixture] frame=");
  }

  // C to the title menu (settled on item 0), then Down to item `item`.
  void to_title_item(int item) {
    press("c", "title=1 cursor=0 host=0 modal=0");
    for (int i = 1; i <= item; ++i) press("Down", "title=1 cursor=" + std::to_string(i) + " host=0 modal=0");
  }

  // Ends the program as a quit request does; its output.
  std::string stop() {
    if (running()) {
      kill(pid_, SIGINT);
      int status = 0;
      waitpid(pid_, &status, 0);
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
    return err_path_.empty() ? std::string() : output_from(0);
  }

  std::string display_;
  GameRunFolder folder_{kRuns};
  std::string err_path_;
  size_t seen_ = 0;
  bool missed_ = false;
  pid_t pid_ = -1;
  int code_ = -1;
};

// Four Downs from item 0: three move the game's cursor, the fourth selects
// the host item with it left on item 3. Return opens Extras; while it is
// open the guest does not run (the fixture's hashes of work RAM and the VDP
// state as Extras is first drawn and as it closes; the self-test's own
// comparison at every presentation), the self-test drives it with SDL key
// events, saves the frame it was drawn into and closes it.
TEST_F(Kd1Window, TheHostItemOpensExtrasOverAFrozenGuestInBothSelfTestModes) {
  struct Case {
    const char* mode;
    const char* index;
    const char* pass;
    const char* closed;  // the self-test's last line
    const char* page;    // Extras as it closed
  } cases[] = {
      {"back", nullptr, "[title-ui-test] PASS 6 modal presentations; CPU/RAM/VDP unchanged\n",
       "[title-ui-test] PASS real SDL Back event closed modal\n", "page=0 selection=0"},
      {"level", "2", "[title-ui-test] PASS 4 level modal presentations; CPU/RAM/VDP unchanged\n",
       "[title-ui-test] PASS real SDL level confirm closed modal\n", "page=1 selection=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string bmp = folder_.path(std::string(c.mode) + ".bmp");
    Env env = {{"VASK_KD1_TITLE_UI_TEST", bmp}, {"VASK_KD1_TITLE_UI_MODE", c.mode}};
    if (c.index) env.emplace_back("VASK_KD1_TITLE_UI_INDEX", c.index);
    start(env);
    if (HasFatalFailure()) return;
    to_title_item(3);
    press("Down", "title=1 cursor=3 host=1 modal=0");
    press("Return", "[fixture] extras opened\n");
    wait_for(c.closed);
    wait_for("title=1 cursor=3 host=1 modal=0");  // the host item again, the modal closed
    const std::string err = stop();
    EXPECT_EQ(code_, 0) << log();

    EXPECT_EQ(occurrences(err, c.pass), 1u) << log();
    EXPECT_EQ(occurrences(err, c.closed), 1u) << log();
    EXPECT_EQ(err.find("[title-ui-test] FAIL"), std::string::npos) << log();
    EXPECT_EQ(occurrences(err, "[fixture] extras opened\n"), 1u) << log();
    const std::string shown = machine_hashes(err, "[fixture] extras shown");
    ASSERT_FALSE(shown.empty()) << log();
    EXPECT_EQ(machine_hashes(err, std::string("[fixture] extras closed ") + c.page), shown) << log();

    // The capture: the 16:9 frame Extras was drawn into.
    int w = 0, h = 0;
    size_t colours = 0;
    ASSERT_TRUE(read_bmp(slurp(bmp), &w, &h, &colours)) << "not a 32-bit BMP: " << bmp;
    EXPECT_NE(err.find(" frame=" + std::to_string(w) + "x" + std::to_string(h) + "\n"), std::string::npos)
        << w << "x" << h << ": " << log();
    EXPECT_EQ(w, 398);
    EXPECT_GE(h, 224);
    EXPECT_GE(colours, 2u) << "the title picture, not a blank frame";
  }
}

// A level request while the game's title menu shows item 1: the navigation
// presses Down twice and confirms on item 3, the game opens its code entry
// screen ($01D7B6, state 5). A key typed once the run moves the cursor
// cancels it (state 6); each state's text goes to saved progress. In the
// cancelled case every input frame of the run waits, so that the key lands
// inside it on a loaded machine.
TEST_F(Kd1Window, ALevelRequestFromItemOneReachesThePasswordScreenUnlessAKeyCancelsIt) {
  struct Case {
    const char* name;
    const char* cancel_key;  // null: none
  } cases[] = {{"reached", nullptr}, {"cancelled", "Left"}};
  const std::string loading = "[fixture] navigation status \"Loading selected level\" failure=0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string request = folder_.path(std::string(c.name) + ".request");
    Env env = {{"VASK_FAKE_NAV_REQUEST", request}};
    if (c.cancel_key) env.emplace_back("VASK_FAKE_NAV_FRAME_MS", "300");
    start(env);
    if (HasFatalFailure()) return;
    to_title_item(1);
    write_file(request, "");
    wait_for("[fixture] navigation request posted\n");
    wait_for(loading + "[level-nav] state=1 native=1 owns=1\n");
    wait_for(loading + "[level-nav] state=2 native=1 owns=1\n");
    if (c.cancel_key) {
      press(c.cancel_key,
            "[fixture] navigation status \"Level loading canceled\" failure=1\n[level-nav] state=6 native=");
      const std::string err = stop();
      EXPECT_EQ(code_, 0) << log();
      EXPECT_EQ(occurrences(err, "[level-nav] state=6 native="), 1u) << log();
      EXPECT_NE(err.find(" owns=1\n", err.find("[level-nav] state=6")), std::string::npos) << "held: " << log();
      EXPECT_EQ(err.find("[level-nav] state=5"), std::string::npos) << log();
      EXPECT_EQ(err.find(" screen=2\n"), std::string::npos) << "no code entry screen: " << log();
      continue;
    }
    wait_for(loading + "[level-nav] state=3 native=3 owns=1\n");
    wait_for(loading + "[level-nav] state=5 native=3 owns=0\n");
    wait_for(" screen=2\n");  // the code entry screen
    const std::string err = stop();
    EXPECT_EQ(code_, 0) << log();
    EXPECT_EQ(err.find("failure=1"), std::string::npos) << log();
    EXPECT_EQ(err.find("[level-nav] state=6"), std::string::npos) << log();
  }
}

// SIGTERM, SIGINT and SIGHUP end game 1's runner through its normal shutdown
// in play, in the first launcher and in the in-game launcher; closing the
// window inside the in-game launcher resumes the game.
TEST_F(Kd1Window, StopRequestsEndTheRunFromEveryScreen) {
  std::vector<StopCase> cases = stop_cases_each_signal({{"in play", StopScreen::PLAY},
                                                        {"in the first launcher", StopScreen::FIRST_LAUNCHER},
                                                        {"in the in-game launcher", StopScreen::IN_GAME_LAUNCHER}});
  cases.push_back({"the in-game launcher's window closed", StopScreen::IN_GAME_LAUNCHER, 0, false});
  expect_stop_requests_end_runs({VASK_KD1_SYNTH_RUN, VASK_KD1_SYNTH_IMAGE, "", 0, "[VIDEO] window", "Vaskorin1AOT"},
                                test_work_dir(VASK_KD1_TEST_DIR) + "/stop_requests", cases);
}

}  // namespace
