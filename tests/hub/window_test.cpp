// VaskorinLauncher_synth in temporary product trees ("data" with the hub, its
// fonts and hub_fake_game as a game program, "roms" with the tests' images),
// on the X display CTest runs under, keys and clicks through xdotool: the
// direct launch and its refusal, the home view's launches by click, Enter
// and Tab, the window hidden while a game runs, the home view back after an
// exit code or a kill, the end on exit code 42, no zombie; the box over the
// home view for a game ended by a signal or unable to run, a direct launch's
// box in the window dismissed by keys and by a virtual pad, the dumps the
// scan refused named; the fake beside
// the hub and a "DATA" folder; the self test's lines and its BMP captures,
// the manuals' book among them.
//
// Every wait is on a file, a window or a process state, with a generous
// time-out; nothing is timed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "hub/hub_box.h"
#include "hub/hub_window.h"
#include "hub/hub_home.h"
#include <X11/Xlib.h>

#include "tests/hub/x_capture.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"
#include "tests/support/test_work_dir.h"
#include "tests/support/x_keys.h"
#include "tests/support/x_window.h"
#include "tests/support/x_windows.h"
#include "tests/support/killed_writers.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWaitSteps = 12000;  // of 10 ms: two minutes for anything that should happen
using Env = std::vector<std::pair<std::string, std::string>>;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool wait_until(const std::function<bool()>& done) {
  for (int i = 0; i < kWaitSteps; ++i) {
    if (done()) return true;
    usleep(10000);
  }
  return false;
}

// The ids of the processes whose parent is pid, and whether any is a zombie.
std::vector<pid_t> children_of(pid_t pid, bool* zombie = nullptr) {
  std::vector<pid_t> out;
  if (zombie) *zombie = false;
  DIR* d = opendir("/proc");
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    const pid_t child = pid_t(std::atoi(e->d_name));
    if (child <= 0) continue;
    const std::string stat = read_file(fs::path("/proc") / e->d_name / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != pid) continue;
    out.push_back(child);
    if (zombie && state == 'Z') *zombie = true;
  }
  closedir(d);
  return out;
}

// A product tree: <root>/<data>/VaskorinLauncher with its fonts, the fake
// game as data/game/VaskorinNAOT (or beside the hub), roms/ with the images.
class HubTree {
 public:
  HubTree(const std::string& name, const std::string& data, bool fake_in_game, bool roms, bool fonts = true,
          const fs::path& product = {}) {
    root_ = fs::path(test_work_dir(VASK_HUB_WORK_DIR)) / name;
    fs::remove_all(root_);
    data_ = root_ / data;
    if (!product.empty()) {
      fs::copy(product, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      fs::create_directories(root_ / "user");
      root_ = fs::canonical(root_);
      data_ = fs::canonical(data_);
      return;
    }
    fs::create_directories(data_);
    fs::copy_file(VASK_HUB_SYNTH, data_ / "VaskorinLauncher");
    if (fonts) {
      fs::create_directories(data_ / "assets/fonts");
      fs::create_symlink(VASK_FONT_REGULAR, data_ / "assets/fonts/LatoLatin-Regular.ttf");
      fs::create_symlink(VASK_FONT_SEMIBOLD, data_ / "assets/fonts/Lato-Semibold.ttf");
    }
    const fs::path games = fake_in_game ? data_ / "game" : data_;
    fs::create_directories(games);
    for (const char* program : {"Vaskorin1AOT", "Vaskorin2AOT"}) fs::create_symlink(VASK_HUB_FAKE_GAME, games / program);
    fs::create_directories(root_ / "roms");
    if (roms) {
      fs::copy_file(fs::path(VASK_HUB_IMAGE_DIR) / "kd1.bin", root_ / "roms/kd1.bin");
      fs::copy_file(fs::path(VASK_HUB_IMAGE_DIR) / "kd2.bin", root_ / "roms/kd2.bin");
    }
    fs::create_directories(root_ / "user");
    root_ = fs::canonical(root_);
    data_ = fs::canonical(data_);
  }
  const fs::path& root() const { return root_; }
  const fs::path& data() const { return data_; }
  fs::path user() const { return root_ / "user"; }
  fs::path log() const { return root_ / "fake.log"; }
  fs::path hold() const { return root_ / "hold"; }
  fs::path err() const { return root_ / "hub.err"; }

 private:
  fs::path root_, data_;
};

// The product tree cmake --install makes (once per test program, then copied
// for each test): data/ with the hub, the game programs (built here without
// translated code, so they refuse to start) and the fonts, an empty roms/,
// and a user folder beside them.
fs::path installed_product() {
  static fs::path prefix;
  if (!prefix.empty()) return prefix;
  const fs::path at = fs::path(test_work_dir(VASK_HUB_WORK_DIR)) / "installed";
  fs::remove_all(at);
  const ChildResult r = run_child(VASK_CMAKE, {"--install", VASK_BUILD_DIR, "--prefix", at.string()});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  if (r.exit_code == 0) prefix = at;
  return prefix;
}

class InstalledTree : public HubTree {
 public:
  explicit InstalledTree(const std::string& name) : HubTree(name, "data", false, false, false, installed_product()) {}
};

// Public: helpers outside the tests drive it too.
class HubWindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    const char* display = getenv("DISPLAY");
    if (!display || !display[0]) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
    if (access(kXdotool, X_OK) != 0) GTEST_SKIP() << "no xdotool (scripts/setup)";
    display_ = display;
  }
  void TearDown() override {
    if (pid_ > 0) {
      for (pid_t child : children_of(pid_)) kill(child, SIGKILL);
      signal_hub(SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    expect_no_key_held();
  }

  // The hub's output goes to the tree's hub.err, or to out_fd when given.
  void start(const HubTree& tree, const std::vector<std::string>& args, Env env = {}, int out_fd = -1) {
    tree_ = &tree;
    // The caller's variables come last and win.
    env.insert(env.begin(), {{"GENESIS_USER_DIR", tree.user().string()},
                             {"VASK_NO_MESSAGE_BOX", "1"},
                             {"HUB_FAKE_LOG", tree.log().string()},
                             {"HUB_FAKE_HOLD", tree.hold().string()},
                             {"SDL_VIDEODRIVER", "x11"},
                             {"DISPLAY", display_},
                             {"LIBGL_ALWAYS_SOFTWARE", "1"}});
#ifdef VASK_SANITIZED
    env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // X11 and Mesa keep allocations past exit
#endif
    std::vector<std::string> argv = {program_.empty() ? (tree.data() / "VaskorinLauncher").string() : program_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string err = tree.err().string();
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = out_fd >= 0 ? out_fd : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(127);
      dup2(fd, 1);
      dup2(fd, 2);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (before_exec_ && !before_exec_()) _exit(77);
      std::vector<char*> v;
      for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
      v.push_back(nullptr);
      execv(v[0], v.data());
      _exit(127);
    }
    ASSERT_GT(pid_, 0);
  }

  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
  }
  // Sends the hub signal_number while it runs; nothing once it ended (its
  // pid is then -1, and kill(-1, ...) would reach every process).
  void signal_hub(int signal_number) const {
    if (pid_ > 0) kill(pid_, signal_number);
  }
  // The hub's exit code once it ended, -1 when it did not within the time-out.
  int finish() {
    if (!wait_until([&] { return !running(); })) return -1;
    return code_;
  }
  std::string output() const { return read_file(tree_->err()); }
  std::string fake_log() const { return read_file(tree_->log()); }

  // The hub's visible window ("" when there is none now).
  std::string visible_window() {
    std::istringstream found(xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid_)}));
    std::string id;
    found >> id;
    return id;
  }
  // Waits for the visible window and gives it the input focus.
  std::string focused_window() {
    std::string id;
    wait_until([&] { return !running() || !(id = visible_window()).empty(); });
    if (!id.empty()) xdotool({"windowfocus", "--sync", id});
    return id;
  }
  // Waits until the fake has written its cwd line for the n-th time.
  bool runs_reach(size_t n) {
    return wait_until([&] { return occurrences(fake_log(), "cwd=") >= n || !running(); }) &&
           occurrences(fake_log(), "cwd=") >= n;
  }

  std::string display_;
  std::function<bool()> before_exec_;  // run in the child just before the hub; false: exit 77
  fs::path program_;                   // started in the hub's place when set (the root start stub)
  const HubTree* tree_ = nullptr;
  pid_t pid_ = -1;
  int code_ = -1;
};

std::string run_lines(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& user) {
  std::string s;
  for (const std::string& a : args) s += "arg=" + a + "\n";
  return s + "cwd=" + cwd.string() + "\nuser=" + user.string() + "\nfds=0\n";
}

TEST_F(HubWindowTest, DirectLaunchStartsTheFoundRomAndEndsWithTheGame) {
  const HubTree tree("direct", "data", true, true);
  start(tree, {"--game", "kd1"}, {{"HUB_FAKE_EXIT", "3"}});
  EXPECT_EQ(finish(), 3) << output() << "the game's status";
  EXPECT_EQ(fake_log(), run_lines({"--no-launcher", (tree.root() / "roms/kd1.bin").string()}, tree.data(), tree.user()));

  // Game 1's image named for game 2: refused on standard error, no process.
  fs::remove(tree.log());
  start(tree, {"--game", "kd2", "--rom", (tree.root() / "roms/kd1.bin").string()});
  EXPECT_EQ(finish(), 1) << output();
  EXPECT_NE(output().find("[hub] Explicit ROM is missing, unsupported, or belongs to another game\n"), std::string::npos)
      << output();
  EXPECT_FALSE(fs::exists(tree.log()));

  // --setup runs the settings first (the launcher's screens, closed by their
  // script); closed without playing, nothing starts, and settings.ini is
  // saved with the launcher skipped from now on.
  start(tree, {"--game", "kd1", "--setup"}, {{"REZ_TEST_HIDDEN", "1"}, {"REZ_SCRIPT", "wait:3;quit"}});
  EXPECT_EQ(finish(), 1) << output();
  EXPECT_FALSE(fs::exists(tree.log()));
  EXPECT_NE(read_file(tree.user() / "settings.ini").find("[launcher]\nskip_launcher = 1\n"), std::string::npos);

  // No game program in the tree: the player is told, and nothing runs.
  fs::remove_all(tree.data() / "game");
  start(tree, {"--game", "kd1"});
  EXPECT_EQ(finish(), 1) << output();
  EXPECT_NE(output().find("The game could not be started. Keep the riziderazu files and runtime libraries together."),
            std::string::npos)
      << output();
  EXPECT_FALSE(fs::exists(tree.log()));
}

// At its start the hub removes what killed runs of it, the launcher and the
// game programs left in the folders it writes into (its profile folder and
// its own); a running process's temporary and other files stay.
TEST_F(HubWindowTest, StartUpSweepsTemporariesOfEndedRuns) {
  const HubTree tree("sweep", "data", true, true);
  const pid_t ended = ended_process_id();
  ASSERT_GT(ended, 0);
  const auto temporary = [](const fs::path& target, long pid) {
    return target.string() + ".tmp-" + std::to_string(pid) + "-0x55d0e1f2a2b0-3";
  };
  const std::vector<fs::path> folders = {tree.user(), tree.data()};
  for (const fs::path& folder : folders) {
    std::ofstream(temporary(folder / "settings.ini", ended)) << "killed";
    std::ofstream(temporary(folder / "rom.cfg", getpid())) << "still being written";
  }
  start(tree, {"--game", "kd2", "--rom", (tree.root() / "roms/kd1.bin").string()});
  EXPECT_EQ(finish(), 1) << output();
  for (const fs::path& folder : folders) {
    EXPECT_FALSE(fs::exists(temporary(folder / "settings.ini", ended))) << folder;
    EXPECT_TRUE(fs::exists(temporary(folder / "rom.cfg", getpid()))) << folder;
    EXPECT_NE(output().find("[hub] removed 1 stale temporary file of ended runs from " + folder.string() + "\n"),
              std::string::npos)
        << output();
  }
}

TEST_F(HubWindowTest, TheFakeBesideTheHubInAFolderNamedDATA) {
  // Without game/ the program beside the hub is started; "DATA" counts as
  // the data folder, so the ROMs of its parent are found.
  const HubTree tree("beside", "DATA", false, true);
  start(tree, {"--game", "kd2", "--fullscreen", "--widescreen", "fit"});
  EXPECT_EQ(finish(), 0) << output();
  EXPECT_EQ(fake_log(), run_lines({"--no-launcher", "--fullscreen", "--widescreen", "fit",
                                   (tree.root() / "roms/kd2.bin").string()},
                                  tree.data(), tree.user()));
}

TEST_F(HubWindowTest, HomeLaunchesHidesAndComesBack) {
  const HubTree tree("home", "data", true, true);
  const std::string kd1 = (tree.root() / "roms/kd1.bin").string(), kd2 = (tree.root() / "roms/kd2.bin").string();
  std::ofstream(tree.hold()) << "";
  start(tree, {}, {{"HUB_FAKE_EXIT", "3"}});
  std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();

  // A click on the second card starts game 2; the hub hides while it runs,
  // and a launch key sent to the hidden window starts nothing (press and
  // release both go to it as events, as it has no focus: the display's keys
  // stay up).
  HubLayout l;
  vask_hub_layout(1100, 620, 96, &l);
  const HubRect& card2 = l.card[1];
  xdotool({"mousemove", "--window", id, std::to_string(card2.x + card2.w / 2), std::to_string(card2.y + card2.h / 2)});
  xdotool({"click", "1"});
  ASSERT_TRUE(runs_reach(1)) << output();
  EXPECT_TRUE(wait_until([&] { return visible_window().empty(); }));
  xdotool({"key", "--window", id, "Return"});
  // The game ends with 3: the home view comes back.
  fs::remove(tree.hold());
  id = focused_window();
  ASSERT_FALSE(id.empty()) << output();

  // The focus is on the first card again: Enter starts game 1. Enter twice
  // at once starts it once.
  std::ofstream(tree.hold()) << "";
  xdotool({"key", "--delay", "0", "Return", "Return"});
  ASSERT_TRUE(runs_reach(2)) << output();
  EXPECT_TRUE(wait_until([&] { return visible_window().empty(); }));
  // Killed by its pid: the home view comes back, the child reaped.
  std::vector<pid_t> kids;
  ASSERT_TRUE(wait_until([&] { return (kids = children_of(pid_)).size() == 1; }));
  kill(kids[0], SIGKILL);
  id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  bool zombie = true;
  EXPECT_TRUE(wait_until([&] { return children_of(pid_, &zombie).empty(); }));

  // Tab moves the focus to the second card; Enter starts game 2, which ends
  // at once.
  fs::remove(tree.hold());
  xdotool({"key", "Tab", "Return"});
  ASSERT_TRUE(runs_reach(3)) << output();
  id = focused_window();
  ASSERT_FALSE(id.empty()) << output();

  const std::string log = fake_log();
  EXPECT_EQ(occurrences(log, "cwd="), 3u) << log;
  EXPECT_EQ(log, run_lines({"--no-launcher", kd2}, tree.data(), tree.user()) +
                     run_lines({"--no-launcher", kd1}, tree.data(), tree.user()) +
                     run_lines({"--no-launcher", kd2}, tree.data(), tree.user()));
  EXPECT_TRUE(children_of(pid_).empty());
  signal_hub(SIGTERM);  // a quit request
  EXPECT_EQ(finish(), 0) << output();
}

TEST_F(HubWindowTest, QuitToDesktopEndsTheHub) {
  const HubTree tree("quit", "data", true, true);
  start(tree, {}, {{"HUB_FAKE_EXIT", "42"}});
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  xdotool({"key", "Return"});
  EXPECT_EQ(finish(), 0) << output();
  EXPECT_EQ(occurrences(fake_log(), "cwd="), 1u);
}

// A game that ends with its cartridge save unwritten or unsynced (exit code 4)
// is a failure: the hub stays and says so, a direct launch ends with 4 too.
TEST_F(HubWindowTest, AGameThatLostItsSaveIsToldAsAFailure) {
  const HubTree tree("savelost", "data", true, true);
  start(tree, {}, {{"HUB_FAKE_EXIT", "4"}});
  ASSERT_FALSE(focused_window().empty()) << output();
  xdotool({"key", "Return"});
  const std::string line = "[hub] Cartridge save not written, or written but not synced\n";
  EXPECT_TRUE(wait_until([&] { return output().find(line) != std::string::npos; })) << output();
  EXPECT_TRUE(wait_until([&] { return !visible_window().empty(); })) << output();
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();

  fs::remove(tree.log());
  start(tree, {"--game", "kd1"}, {{"HUB_FAKE_EXIT", "4"}});
  EXPECT_EQ(finish(), 4) << output();
  EXPECT_NE(output().find(line), std::string::npos) << output();
}

TEST_F(HubWindowTest, AnUnusableRomOnTheCommandLineIsOnlyReported) {
  // --rom without --game stands for both games and skips the launcher, so
  // the refusal is a line on standard error without a message.
  const HubTree tree("badrom", "data", true, true);
  start(tree, {"--rom", (tree.root() / "nowhere.bin").string()});
  ASSERT_FALSE(focused_window().empty()) << output();
  xdotool({"key", "Return"});
  const std::string line = "[hub] Explicit ROM is missing, unsupported, or belongs to another game\n";
  EXPECT_TRUE(wait_until([&] { return output().find(line) != std::string::npos; })) << output();
  EXPECT_EQ(output().find("The requested ROM is missing"), std::string::npos) << output();
  EXPECT_TRUE(children_of(pid_).empty());
  EXPECT_FALSE(visible_window().empty());
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
  EXPECT_FALSE(fs::exists(tree.log()));
}

TEST_F(HubWindowTest, TheManualOpensBySpaceAndClosesByClick) {
  const HubTree tree("manual", "data", true, true);
  start(tree, {});
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  // Four Tabs from the first card reach game 1's Manual button; Space presses it.
  xdotool({"key", "Tab", "Tab", "Tab", "Tab", "space"});
  const std::string missing = "This game's manual pages were not found alongside the launcher.";
  EXPECT_TRUE(wait_until([&] { return output().find(missing) != std::string::npos; })) << output();
  // Close, at the right end of the viewer's row, brings the home view back
  // with the focus on the Manual button; four Shift+Tabs reach the first
  // card, and Enter starts game 1.
  xdotool({"mousemove", "--window", id, "1000", "582"});
  xdotool({"click", "1"});
  xdotool({"key", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "Return"});
  ASSERT_TRUE(runs_reach(1)) << output();
  EXPECT_NE(fake_log().find("arg=" + (tree.root() / "roms/kd1.bin").string() + "\n"), std::string::npos);
  EXPECT_EQ(occurrences(output(), missing), 1u);
  ASSERT_FALSE(focused_window().empty()) << output();
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
}

constexpr uint32_t kPageRed = hub_rgb(220, 20, 30), kPageBlue = hub_rgb(20, 40, 230);

bool read_bmp(const std::string& bytes, int32_t* w, int32_t* h, std::vector<uint32_t>* px);
// A capture the hub wrote as BMP, as the X read-back gives pictures: RGB.
bool read_capture(const fs::path& file, XPicture* p);
void write_manual(const HubTree& tree, const std::string& image_of_1 = "", int wide = -1);

// The manual driven by keys alone, page 4 of 5 a wide scan: every page is
// shown on the way to the last one and back, Escape closes, and the focus is
// on the Manual button again (Space opens the book once more).
TEST_F(HubWindowTest, TheManualByKeysAlone) {
  const HubTree tree("manual-keys", "data", true, true);
  write_manual(tree, "", 3);
  start(tree, {});
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  // What the window shows: red and blue page pixels, and the cards.
  struct Shown {
    bool red, blue, cards;
  };
  auto shown = [&] {
    const XPicture p = x_capture(id);
    return Shown{p.count(kPageRed) > 2000, p.count(kPageBlue) > 2000,
                 p.count(hub_rgb(26, 66, 50)) + p.count(hub_rgb(42, 91, 65)) > 20000};
  };
  auto reaches = [&](const std::vector<std::string>& keys, bool red, bool blue, bool cards) {
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), keys.begin(), keys.end());
    xdotool(args);
    return wait_until([&] {
      const Shown s = shown();
      return s.red == red && s.blue == blue && s.cards == cards;
    });
  };
  ASSERT_TRUE(reaches({"Tab", "Tab", "Tab", "Tab", "space"}, true, false, false)) << "the cover";
  EXPECT_TRUE(reaches({"Right"}, true, true, false)) << "pages 2-3";
  EXPECT_TRUE(reaches({"Next"}, false, true, false)) << "page 4, the wide scan, alone";
  EXPECT_TRUE(reaches({"Right"}, true, false, false)) << "page 5";
  EXPECT_TRUE(reaches({"Prior"}, false, true, false)) << "page 4 again";
  EXPECT_TRUE(reaches({"Left"}, true, true, false)) << "pages 2-3 again";
  EXPECT_TRUE(reaches({"Left"}, true, false, false)) << "the cover again";
  EXPECT_TRUE(reaches({"Escape"}, false, false, true)) << "home";
  EXPECT_TRUE(reaches({"space"}, true, false, false)) << "opened again from the focused Manual button";
  EXPECT_TRUE(reaches({"Escape"}, false, false, true)) << "home";
  EXPECT_FALSE(fs::exists(tree.log()));  // no key started a game
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
}

// A FIFO in place of the page list: the viewer opens at once and says the
// pages were not found; the keys still work.
TEST_F(HubWindowTest, AFifoPageListNeverHangs) {
  const HubTree tree("manual-fifo", "data", true, true);
  fs::create_directories(tree.data() / "assets/img/manuals");
  ASSERT_EQ(mkfifo((tree.data() / "assets/img/manuals/kd1-manual-en.json").c_str(), 0600), 0);
  start(tree, {});
  ASSERT_FALSE(focused_window().empty()) << output();
  xdotool({"key", "Tab", "Tab", "Tab", "Tab", "space"});
  const std::string missing = "This game's manual pages were not found alongside the launcher.";
  EXPECT_TRUE(wait_until([&] { return output().find(missing) != std::string::npos; })) << output();
  xdotool({"key", "Escape", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "Return"});
  ASSERT_TRUE(runs_reach(1)) << output();
  ASSERT_FALSE(focused_window().empty()) << output();
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
}

// A FIFO as the user folder's settings.ini: the hub opens its window at once
// on the defaults and says why, once.
TEST_F(HubWindowTest, AFifoSettingsFileNeverHangs) {
  const HubTree tree("settings-fifo", "data", true, true);
  const fs::path user = tree.root() / "user";
  fs::create_directories(user);
  ASSERT_EQ(mkfifo((user / "settings.ini").c_str(), 0600), 0);
  start(tree, {}, {{"GENESIS_USER_DIR", user.string()}});
  ASSERT_FALSE(focused_window().empty()) << output();
  const std::string said = "[config] " + (user / "settings.ini").string() +
                           ": not a regular file; the settings are the defaults\n";
  EXPECT_TRUE(wait_until([&] { return output().find(said) != std::string::npos; })) << output();
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
  EXPECT_EQ(output().find(said), output().rfind(said)) << output();
}

// What a message box stands over. The box's text goes to standard error
// first: with that pipe full the hub stops right there, and the window shows
// what the box would cover. The hub is started with its output into a pipe;
// keys go to its window; once the output holds ready (at once when empty)
// the pipe is filled; the picture is taken when the hub waits to write, and
// then the output must come to hold message.
XPicture picture_behind_box(HubWindowTest* t, const HubTree& tree, const Env& env, const std::vector<std::string>& keys,
                            const std::string& ready, const std::string& message) {
  XPicture shot;
  int out[2];
  if (pipe(out) != 0) return shot;
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  // A second, non-blocking way in, to fill the pipe without ever blocking here.
  const int fill = open(("/proc/self/fd/" + std::to_string(out[1])).c_str(), O_WRONLY | O_NONBLOCK);
  t->start(tree, {}, env, out[1]);
  close(out[1]);
  std::string text;
  auto drain = [&] {
    char buf[65536];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  };
  auto fill_up = [&] {
    const std::string junk(4096, 'x');
    while (write(fill, junk.data(), junk.size()) > 0) {
    }
    for (char c = 'x'; write(fill, &c, 1) == 1;) {
    }
  };
  std::string id;
  wait_until([&] {
    drain();
    return !t->running() || !(id = t->visible_window()).empty();
  });
  EXPECT_FALSE(id.empty()) << text;
  if (!id.empty()) {
    xdotool({"windowfocus", "--sync", id});
    drain();
    if (ready.empty()) fill_up();
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), keys.begin(), keys.end());
    xdotool(args);
    if (!ready.empty()) {
      EXPECT_TRUE(wait_until([&] {
        drain();
        return text.find(ready) != std::string::npos;
      })) << text;
      fill_up();
    }
    // Waiting to write to standard error: write or writev on descriptor 2.
    const std::string syscall = "/proc/" + std::to_string(t->pid_) + "/syscall";
    EXPECT_TRUE(wait_until([&] {
      const std::string now = read_file(syscall);
      return now.rfind("1 0x2 ", 0) == 0 || now.rfind("20 0x2 ", 0) == 0;
    })) << read_file(syscall);
    shot = x_capture(id);
  }
  close(fill);
  EXPECT_TRUE(wait_until([&] {
    drain();
    return text.find(message) != std::string::npos;
  })) << text;
  close(out[0]);
  return shot;
}

// The box that says the pages are missing stands over the viewer already
// painted, not over the home view just left.
TEST_F(HubWindowTest, AMessageBoxStandsOverTheViewer) {
  const HubTree tree("box-manual", "data", true, true);
  const XPicture p = picture_behind_box(this, tree, {}, {"Tab", "Tab", "Tab", "Tab", "space"}, "",
                                        "This game's manual pages were not found alongside the launcher.");
  ASSERT_EQ(p.w, 1100);
  // Where the first card stood: the viewer's background, no card.
  EXPECT_EQ(p.count(hub_rgb(26, 66, 50), 0, 0, 300, p.h) + p.count(hub_rgb(42, 91, 65), 0, 0, 300, p.h), 0u);
  EXPECT_GT(p.count(kHubBackground, 0, 0, 300, p.h), 100000u);
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0);
}

// PLAY in the settings with no game program beside the hub: the box that
// says so stands over the home view, not over the launcher's last frame.
TEST_F(HubWindowTest, AMessageBoxStandsOverTheHomeViewAfterTheSettings) {
  const HubTree tree("box-play", "data", true, true);
  fs::remove_all(tree.data() / "game");
  // PLAY lies at the footer's right end of the 1100 x 620 launcher.
  const XPicture p = picture_behind_box(
      this, tree, {{"REZ_SCRIPT", "wait:30;click:971,558;wait:600"}}, {"Tab", "Tab", "Return"},
      "[fui] color emoji backend", "The game could not be started.");
  ASSERT_EQ(p.w, 1100);
  EXPECT_GT(p.count(hub_rgb(26, 66, 50), 0, 0, 300, p.h) + p.count(hub_rgb(42, 91, 65), 0, 0, 300, p.h), 20000u);
  EXPECT_FALSE(fs::exists(tree.log()));
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0);
}

// The home view of the tree's hub laid out at w x h, as the hub lays it out;
// false when its fonts are missing.
bool hub_home_at(HubHome* home, const HubTree& tree, int32_t w, int32_t h) {
  home->dir = tree.data().string();
  hub_home_controls(home);
  const bool fonts_found = fonts(home);
  layout(home, w, h);
  return fonts_found;
}

// The status line of the window's picture against the same line painted here.
bool status_shows(const XPicture& p, const HubTree& tree, const std::string& text, const std::string& shorten = {},
                  bool any_size = false) {
  if (p.w < 1 || p.h < 1 || (!any_size && (p.w != 1100 || p.h != 620))) return false;
  HubHome expect;
  hub_home_at(&expect, tree, p.w, p.h);
  HubCanvas c;
  c.resize(p.w, p.h);
  paint_home(&expect, &c);
  paint_status(&expect, &c, text, shorten);
  const HubRect& r = expect.home_layout.status;
  for (int32_t y = r.y; y < r.bottom(); ++y)
    for (int32_t x = r.x; x < r.right(); ++x)
      if (p.at(x, y) != (c.at(x, y) & 0xFFFFFFu)) return false;
  return true;
}

// A user folder that does not exist yet: made (0700, with its parents);
// the settings are saved there and the game starts with it.
TEST_F(HubWindowTest, AMissingUserFolderIsMade) {
  const HubTree tree("fresh-user", "data", true, true);
  const fs::path user = tree.root() / "fresh/deeper";
  start(tree, {"--game", "kd1", "--setup"},
        {{"GENESIS_USER_DIR", user.string()}, {"REZ_TEST_HIDDEN", "1"}, {"REZ_SCRIPT", "wait:3;quit"}});
  EXPECT_EQ(finish(), 1) << output();
  EXPECT_EQ(output().find("Could not save settings"), std::string::npos) << output();
  EXPECT_NE(read_file(user / "settings.ini").find("[launcher]\nskip_launcher = 1\n"), std::string::npos) << output();
  for (const fs::path& folder : {tree.root() / "fresh", user}) {
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  start(tree, {}, {{"GENESIS_USER_DIR", user.string()}});
  ASSERT_FALSE(focused_window().empty()) << output();
  xdotool({"key", "Return"});
  ASSERT_TRUE(runs_reach(1)) << output();
  EXPECT_EQ(fake_log(), run_lines({"--no-launcher", (tree.root() / "roms/kd1.bin").string()}, tree.data(), user));
  ASSERT_FALSE(focused_window().empty()) << output();
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
}

// A remembered ROM reached through links (one below the root's roms, one
// outside it): the game starts with the file they lead to. Without any ROM
// the status line says why once the settings close.
TEST_F(HubWindowTest, LinkedRememberedRomsAndNoRomAtAll) {
  const HubTree tree("linked-rom", "data", true, false);
  fs::create_directories(tree.root() / "elsewhere");
  const fs::path target = tree.root() / "elsewhere/kd1.bin";
  fs::copy_file(fs::path(VASK_HUB_IMAGE_DIR) / "kd1.bin", target);
  fs::create_symlink(target, tree.root() / "roms/kd1-link.bin");
  fs::create_symlink(tree.root() / "roms/kd1-link.bin", tree.root() / "kd1-link-link.bin");
  for (const fs::path& remembered : {tree.root() / "roms/kd1-link.bin", tree.root() / "kd1-link-link.bin"}) {
    SCOPED_TRACE(remembered.string());
    fs::remove(tree.log());
    std::ofstream(tree.user() / "rom-Vaskorin1AOT.cfg") << remembered.string() << "\n";
    start(tree, {"--game", "kd1"});
    EXPECT_EQ(finish(), 0) << output();
    EXPECT_EQ(fake_log(), run_lines({"--no-launcher", target.string()}, tree.data(), tree.user()));
  }

  fs::remove(tree.user() / "rom-Vaskorin1AOT.cfg");
  fs::remove(tree.root() / "roms/kd1-link.bin");
  fs::remove(tree.log());
  start(tree, {}, {{"REZ_SCRIPT", "wait:3;quit"}});
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  xdotool({"key", "Return"});
  const std::string why = "No usable ROM for Vaskorin: no dump of this game was found; choose one in Settings (< Back, "
                          "then Browse For ROM)";
  EXPECT_TRUE(wait_until([&] { return output().find("[hub] " + why + "\n") != std::string::npos; })) << output();
  EXPECT_TRUE(wait_until([&] { return status_shows(x_capture(id), tree, why); })) << output();
  EXPECT_FALSE(fs::exists(tree.log()));
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
}

// A relative --rom names a file below the product root, whatever the
// caller's working folder (the integration text's "launcher_directory").
TEST_F(HubWindowTest, ARelativeRomIsBelowTheRoot) {
  const HubTree tree("relative-rom", "data", true, true);
  start(tree, {"--game", "kd2", "--rom", "roms/kd2.bin"});
  EXPECT_EQ(finish(), 0) << output();
  EXPECT_EQ(fake_log(), run_lines({"--no-launcher", (tree.root() / "roms/kd2.bin").string()}, tree.data(), tree.user()));
}

// Paths the launcher cannot be handed (not UTF-8): a dump so named is not
// chosen, and the status line says why; settings in such a folder are
// refused with a word.
TEST_F(HubWindowTest, PathsThatAreNotUtf8) {
  const HubTree tree("not-utf8", "data", true, false);
  fs::copy_file(fs::path(VASK_HUB_IMAGE_DIR) / "kd1.bin", tree.root() / "roms/kd1-\xff.bin");
  const fs::path home = tree.root() / "home.bmp";
  start(tree, {}, {{"VASK_HUB_HOME_SELFTEST", "1"}, {"REZ_TEST_HIDDEN", "1"}, {"VASK_HUB_HOME_CAPTURE", home.string()}});
  ASSERT_EQ(finish(), 0) << output();
  XPicture p;
  ASSERT_TRUE(read_capture(home, &p));
  EXPECT_TRUE(status_shows(p, tree, "KD1: locate ROM (path not UTF-8)   |   KD2: locate ROM   |   0 patches found"));

  fs::copy_file(fs::path(VASK_HUB_IMAGE_DIR) / "kd1.bin", tree.root() / "roms/kd1.bin");
  const fs::path odd_user = tree.root() / "user-\xfe";
  fs::create_directories(odd_user);
  start(tree, {"--game", "kd1", "--setup"}, {{"GENESIS_USER_DIR", odd_user.string()}, {"REZ_TEST_HIDDEN", "1"}});
  EXPECT_EQ(finish(), 1) << output();
  EXPECT_NE(output().find("[hub] Settings cannot open: the path of settings.ini is not UTF-8\n"), std::string::npos)
      << output();
  EXPECT_FALSE(fs::exists(tree.log()));
}

// Without assets/fonts the system's Lato draws the texts, and the hub says
// which font it took.
TEST_F(HubWindowTest, WithoutFontsTheSystemLatoDraws) {
  const HubTree tree("no-fonts", "data", true, false, false);
  const fs::path home = tree.root() / "home.bmp";
  start(tree, {}, {{"VASK_HUB_HOME_SELFTEST", "1"}, {"REZ_TEST_HIDDEN", "1"}, {"VASK_HUB_HOME_CAPTURE", home.string()}});
  ASSERT_EQ(finish(), 0) << output();
  for (const char* line : {"/assets/fonts/LatoLatin-Regular.ttf not found; using the system font "
                           "/usr/share/fonts/truetype/lato/Lato-Regular.ttf\n",
                           "/assets/fonts/Lato-Semibold.ttf not found; using the system font "
                           "/usr/share/fonts/truetype/lato/Lato-Semibold.ttf\n"})
    EXPECT_EQ(occurrences(output(), line), 1u) << line << output();
  // The settings runs of the self test fall back to Dear ImGui's font, and say so once.
  EXPECT_EQ(occurrences(output(), "/assets/fonts/LatoLatin-Regular.ttf not found; using Dear ImGui's built-in font\n"),
            1u)
      << output();
  XPicture p;
  ASSERT_TRUE(read_capture(home, &p));
  const std::string status = "KD1: locate ROM   |   KD2: locate ROM   |   0 patches found";
  EXPECT_TRUE(status_shows(p, tree, status));
  HubHome expect;
  expect.dir = tree.data().string();
  layout(&expect, p.w, p.h);
  const HubRect& r = expect.home_layout.status;
  EXPECT_LT(p.count(kHubBackground, r.x, r.y, r.right(), r.bottom()), size_t(r.w) * size_t(r.h) - 200) << "no text";
  // The title "Vaskorin 1 + 2" in cream where the logo picture is missing.
  EXPECT_GT(p.count(hub_rgb(255, 249, 214), 0, 0, p.w, expect.home_layout.logo.bottom()), 200u);
}

// A 32-bit top-down BMP as the self test writes it: the header checked field
// by field; the pixels as 0xAARRGGBB.
bool read_bmp(const std::string& bytes, int32_t* w, int32_t* h, std::vector<uint32_t>* px) {
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
  *w = int32_t(u32(18));
  *h = -int32_t(u32(22));
  if (*w <= 0 || *h <= 0) return false;
  const uint32_t size = 54 + uint32_t(*w) * uint32_t(*h) * 4;
  EXPECT_EQ(u32(2), size);
  EXPECT_EQ(u32(6), 0u);
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u16(26), 1u);
  EXPECT_EQ(u16(28), 32u);
  for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(u32(at), 0u) << at;
  if (bytes.size() != size) return false;
  px->resize(size_t(*w) * size_t(*h));
  std::memcpy(px->data(), bytes.data() + 54, px->size() * 4);
  return true;
}

bool read_capture(const fs::path& file, XPicture* p) {
  std::vector<uint32_t> px;
  if (!read_bmp(read_file(file), &p->w, &p->h, &px)) return false;
  p->px.clear();
  for (uint32_t v : px) p->px.push_back(v & 0xFFFFFFu);
  return true;
}

TEST_F(HubWindowTest, SelfTestPassesAndCapturesTheHomeView) {
  // No ROM anywhere: both games to locate; no pictures either.
  const HubTree tree("selftest", "data", true, false);
  const fs::path home = tree.root() / "home.bmp", manuals = tree.root() / "manuals.bmp";
  start(tree, {},
        {{"VASK_HUB_HOME_SELFTEST", "1"},
         {"REZ_TEST_HIDDEN", "1"},
         {"VASK_HUB_HOME_CAPTURE", home.string()},
         {"VASK_HUB_MANUALS_CAPTURE", manuals.string()},
         {"VASK_HUB_ASSET_DEBUG", "1"}});
  ASSERT_EQ(finish(), 0) << output();
  const std::string out = output();
  for (const char* line : {"[hub-manuals-test] captured manuals view 1100x620, page 1/0\n",
                           "[hub-home-test] captured own native GDI client1100x620\n",
                           "[hub-home-test] PASS Settings1 native hit-test/BM_CLICK/inline return HWND\n",
                           "[hub-home-test] PASS Settings2 native hit-test/BM_CLICK/inline return HWND\n",
                           "[hub-home-test] PASS dpi96 client1100x620 outer1100x620 HWND preserved\n",
                           "[hub-asset] box1=(nil) cart1=(nil)\n", "[hub-asset] box2=(nil) cart2=(nil)\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  EXPECT_EQ(occurrences(out, "[hub-test] PASS settings used original HWND and renderer (1100x620)\n"), 2u) << out;

  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(read_bmp(read_file(home), &w, &h, &px));
  ASSERT_EQ(w, 1100);
  ASSERT_EQ(h, 620);
  // The same view painted here: background, cards, and the status line
  // that names both games' ROMs as missing.
  HubHome expect;
  ASSERT_TRUE(hub_home_at(&expect, tree, w, h));
  HubCanvas c;
  c.resize(w, h);
  paint_home(&expect, &c);
  paint_status(&expect, &c, "KD1: locate ROM   |   KD2: locate ROM   |   0 patches found");
  const HubRect& status = expect.home_layout.status;
  size_t differ = 0, text = 0;
  for (int32_t y = status.y; y < status.bottom(); ++y)
    for (int32_t x = status.x; x < status.right(); ++x) {
      const uint32_t got = px[size_t(y) * size_t(w) + size_t(x)];
      differ += (got & 0xFFFFFFu) != (c.at(x, y) & 0xFFFFFFu);
      text += (got & 0xFFFFFFu) != (kHubBackground & 0xFFFFFFu);
    }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(text, 200u);
  EXPECT_EQ(px[0] & 0xFFFFFFu, kHubBackground & 0xFFFFFFu);
  // Neither card has the focus: closing the manual captured first handed it
  // back to game 1's Manual button.
  for (int g = 0; g < 2; ++g) {
    const HubRect& card = expect.home_layout.card[g];
    EXPECT_EQ(px[size_t(card.y + card.h / 3) * size_t(w) + size_t(card.x + 8)] & 0xFFFFFFu,
              hub_rgb(26, 66, 50) & 0xFFFFFFu);
  }
  // The focused Manual button's outline is two pixels wide, the other's one.
  for (int g = 0; g < 2; ++g) {
    const HubRect& b = expect.controls.find(kHubManual1 + g)->rect;
    EXPECT_EQ(px[size_t(b.y + b.h / 2) * size_t(w) + size_t(b.x + 1)] & 0xFFFFFFu,
              (g == 0 ? hub_rgb(238, 213, 100) : hub_rgb(48, 100, 65)) & 0xFFFFFFu)
        << g;
  }

  // The manual view without pages: the background and the viewer's buttons,
  // all but Close disabled.
  ASSERT_TRUE(read_bmp(read_file(manuals), &w, &h, &px));
  EXPECT_EQ(px[size_t(100) * size_t(w) + 100] & 0xFFFFFFu, kHubBackground & 0xFFFFFFu);
  EXPECT_EQ(px[size_t(h - 38) * size_t(w) + 26] & 0xFFFFFFu, kDisabledFill & 0xFFFFFFu);
  EXPECT_EQ(px[size_t(h - 38) * size_t(w) + size_t(w) - 40] & 0xFFFFFFu, hub_rgb(48, 100, 65) & 0xFFFFFFu);
}

// A manual of five pages below the tree's data folder: even pages red, odd
// pages blue, each with its translation; image_of_1 replaces page 2's path.
// wide makes that page's scan wider than tall.
void write_manual(const HubTree& tree, const std::string& image_of_1, int wide) {
  const fs::path dir = tree.data() / "assets/img/manuals";
  fs::create_directories(dir);
  std::string list = "[";
  for (int i = 0; i < 5; ++i) {
    const std::string file = "p" + std::to_string(i) + ".png";
    const int pw = i == wide ? 140 : 70;
    std::vector<uint8_t> rgba(size_t(pw) * 100 * 4);
    for (size_t k = 0; k < rgba.size(); k += 4) {
      rgba[k] = i % 2 ? 20 : 220;
      rgba[k + 1] = i % 2 ? 40 : 20;
      rgba[k + 2] = i % 2 ? 230 : 30;
      rgba[k + 3] = 255;
    }
    ASSERT_TRUE(stbi_write_png((dir / file).c_str(), pw, 100, 4, rgba.data(), pw * 4));
    const std::string image = i == 1 && !image_of_1.empty() ? image_of_1 : "assets/img/manuals/" + file;
    list += std::string(i ? "," : "") + "{\"page\":" + std::to_string(i + 1) + ",\"image\":\"" + image +
            "\",\"title\":null,\"translation\":\"Page " + std::to_string(i + 1) +
            ": how to play, in English, long enough to wrap over two lines at least.\"}";
  }
  std::ofstream(dir / "kd1-manual-en.json", std::ios::binary) << list << "]";
}

size_t count_rgb(const std::vector<uint32_t>& px, uint32_t rgb) {
  size_t n = 0;
  for (uint32_t p : px) n += (p & 0xFFFFFFu) == (rgb & 0xFFFFFFu);
  return n;
}

TEST_F(HubWindowTest, SelfTestCapturesTheManualsBook) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "page 2 names a path above the folder" : "every page");
    const HubTree tree(escape ? "manuals-escape" : "manuals-book", "data", true, false);
    write_manual(tree, escape ? "../../manuals-book/data/assets/img/manuals/p1.png" : "");
    const fs::path shot = tree.root() / "manuals.bmp";
    start(tree, {},
          {{"VASK_HUB_HOME_SELFTEST", "1"},
           {"REZ_TEST_HIDDEN", "1"},
           {"VASK_HUB_MANUALS_CAPTURE", shot.string()},
           {"VASK_HUB_MANUALS_GAME", "0"},
           {"VASK_HUB_MANUALS_NEXT", "1"},
           {"VASK_HUB_MANUALS_EN", "1"}});
    ASSERT_EQ(finish(), 0) << output();
    EXPECT_NE(output().find("[hub-manuals-test] captured manuals view 1100x620, page 2/5\n"), std::string::npos)
        << output();
    EXPECT_EQ(output().find("were not found"), std::string::npos) << output();
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(read_bmp(read_file(shot), &w, &h, &px));
    // Page 2's picture (blue), the page edges, the leaves, the rings, and page
    // 3's translation in ink instead of its red picture.
    EXPECT_EQ(count_rgb(px, hub_rgb(20, 40, 230)) > 10000, !escape);
    EXPECT_EQ(count_rgb(px, hub_rgb(220, 20, 30)), 0u);
    EXPECT_GT(count_rgb(px, hub_rgb(240, 236, 222)), 100u);
    EXPECT_GT(count_rgb(px, hub_rgb(238, 230, 206)), 10000u);
    EXPECT_GT(count_rgb(px, hub_rgb(176, 176, 182)), 20u);
    EXPECT_GT(count_rgb(px, hub_rgb(42, 34, 20)), 50u);
  }
}

// The window's picture as a PNG beside the tree, to be looked at.
void keep_picture(const XPicture& p, const fs::path& file) {
  if (p.w < 1 || p.h < 1) return;
  std::vector<uint8_t> rgb;
  for (uint32_t v : p.px) rgb.insert(rgb.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  stbi_write_png(file.c_str(), p.w, p.h, 3, rgb.data(), p.w * 3);
}

// The home view's two cards are on screen (their fill, unfocused or focused).
bool cards_shown(const XPicture& p) {
  return p.count(hub_rgb(26, 66, 50)) + p.count(hub_rgb(42, 91, 65)) > 40000;
}

// The installed product with no ROM at all: each card opens the settings,
// and Escape, or "< Back" from the settings and then on the dashboard,
// brings the home view with both cards back; the hub never ends.
TEST_F(HubWindowTest, EveryCardOpensAndComesBackWithoutRoms) {
  const InstalledTree tree("installed-no-roms");
  start(tree, {});
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  ASSERT_TRUE(wait_until([&] { return cards_shown(x_capture(id)); })) << output();
  auto opened = [&](const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), keys.begin(), keys.end());
    xdotool(args);
    return wait_until([&] { return !running() || !cards_shown(x_capture(id)); }) && running();
  };
  ASSERT_TRUE(opened({"Return"})) << output();
  keep_picture(x_capture(id), tree.root() / "settings.png");
  xdotool({"key", "Escape"});
  EXPECT_TRUE(wait_until([&] { return !running() || cards_shown(x_capture(id)); }) && running()) << output();
  keep_picture(x_capture(id), tree.root() / "home.png");

  // The second card: "< Back" at the header's right end leads from the
  // settings to the dashboard, where "< Back" in the same place leads home.
  ASSERT_TRUE(opened({"Tab", "Return"})) << output();
  const auto click_back = [&] {
    xdotool({"mousemove", "--window", id, "1020", "47"});
    xdotool({"click", "1"});
  };
  const XPicture settings = x_capture(id);
  click_back();
  // The dashboard's ROM panel replaces the settings' Display panel.
  EXPECT_TRUE(wait_until([&] {
    const XPicture p = x_capture(id);
    if (p.w != settings.w || p.h != settings.h) return false;
    size_t changed = 0;
    for (int32_t y = 110; y < 500; ++y)
      for (int32_t x = 30; x < 420; ++x) changed += p.at(x, y) != settings.at(x, y);
    return changed > 5000;
  }));
  keep_picture(x_capture(id), tree.root() / "dashboard.png");
  EXPECT_FALSE(cards_shown(x_capture(id)));
  click_back();
  EXPECT_TRUE(wait_until([&] { return !running() || cards_shown(x_capture(id)); }) && running()) << output();
  EXPECT_NE(output().find("[hub] No usable ROM for Vaskorin 2 Special: no dump of this game was found"),
            std::string::npos)
      << output();
  EXPECT_TRUE(children_of(pid_).empty());
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
}

// A game that refuses to start leaves its reason in its crash log; the hub
// tells the player that reason and the status in a box over the home view,
// whose status line is "Choose a game" again. A direct launch ends with the
// game's status.
TEST_F(HubWindowTest, AGameThatFailsAtOnceIsExplained) {
  const HubTree tree("game-fails", "data", true, true);
  const std::string reason = "no translated game-1 code; configure with -DVASK_KD1_ROM=<your image>";
  std::ofstream(tree.user() / "last_error.log") << "\n\n========== start-up refused @ old ==========\nan old run's\n";
  const Env env = {{"HUB_FAKE_EXIT", "1"}, {"HUB_FAKE_REFUSAL", reason}};
  const std::string box = "Vaskorin ended with exit status 1.\n\n" + reason + "\n";
  start(tree, {}, env);
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  xdotool({"key", "Return"});
  ASSERT_TRUE(runs_reach(1)) << output();
  EXPECT_TRUE(wait_until([&] { return output().find(box) != std::string::npos; })) << output();
  EXPECT_TRUE(wait_until([&] { return status_shows(x_capture(id), tree, "Choose a game"); })) << output();
  EXPECT_EQ(output().find("an old run's"), std::string::npos) << output();
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();

  // With boxes on: the box stands over the home view with its cards, and
  // Return dismisses it.
  start(tree, {}, {{"HUB_FAKE_EXIT", "1"}, {"HUB_FAKE_REFUSAL", reason}, {"VASK_NO_MESSAGE_BOX", "0"}});
  const std::string id2 = focused_window();
  ASSERT_FALSE(id2.empty()) << output();
  xdotool({"key", "Return"});
  const uint32_t fill = hub_rgb(22, 58, 46);  // the box's
  XPicture p;
  EXPECT_TRUE(wait_until([&] {
    p = x_capture(id2);
    return p.w == 1100 && p.count(fill) > 20000 && cards_shown(p);
  })) << output();
  keep_picture(p, tree.root() / "failed-box.png");
  xdotool({"key", "Return"});
  EXPECT_TRUE(wait_until([&] { return p = x_capture(id2), p.w == 1100 && p.count(fill) == 0; })) << output();
  EXPECT_EQ(occurrences(fake_log(), "cwd="), 2u) << "the Return that dismissed it started nothing";
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();

  // Without a new reason in the log the status alone is told; the log is
  // not named.
  start(tree, {"--game", "kd2"}, {{"HUB_FAKE_EXIT", "3"}});
  EXPECT_EQ(finish(), 3) << output();
  EXPECT_NE(output().find("Vaskorin 2 Special ended with exit status 3.\n"), std::string::npos) << output();
  EXPECT_EQ(output().find("last_error.log"), std::string::npos) << output();
  start(tree, {"--game", "kd1"}, env);
  EXPECT_EQ(finish(), 1) << output();
  EXPECT_NE(output().find(box), std::string::npos) << output();
  start(tree, {"--game", "kd1"}, {{"HUB_FAKE_EXIT", "42"}});
  EXPECT_EQ(finish(), 0) << output() << "quit to desktop";
}

// The window's picture with the hub's box for text painted over another
// picture of it (the same view without the box), as the hub paints it.
XPicture with_box(const XPicture& under, const HubTree& tree, const std::string& text) {
  HubHome home;
  hub_home_at(&home, tree, under.w, under.h);
  HubCanvas c;
  c.resize(under.w, under.h);
  for (int32_t y = 0; y < under.h; ++y)
    for (int32_t x = 0; x < under.w; ++x) c.px[size_t(y) * size_t(under.w) + size_t(x)] = 0xFF000000u | under.at(x, y);
  hub_box_paint(&home, &c, text, false);
  XPicture out = under;
  for (int32_t y = 0; y < under.h; ++y)
    for (int32_t x = 0; x < under.w; ++x) out.px[size_t(y) * size_t(under.w) + size_t(x)] = c.at(x, y) & 0xFFFFFFu;
  return out;
}

size_t differing(const XPicture& a, const XPicture& b) {
  if (a.w != b.w || a.h != b.h) return size_t(-1);
  size_t n = 0;
  for (size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
  return n;
}

// A game ended by a signal and one that could not run (126 and 127: not
// executable, or its loader found a library missing): the box over the home
// view says so in words, with the reason the game left in this run's log
// and never a log with nothing new. The box's picture is the home view
// seen once it is dismissed, with the box painted over it. A direct launch
// ends with 1 for a signal, with the code otherwise.
TEST_F(HubWindowTest, AGameEndedBySignalOrUnableToRunIsExplained) {
  const HubTree tree("game-signal", "data", true, true);
  const std::string reason = "the stack ran over at frame 12";
  const std::string not_started =
      "The game could not be started. Keep the riziderazu files and runtime libraries together.";
  const struct {
    const char* name;
    Env env;
    std::string box;
    int direct_code;
  } cases[] = {
      {"SIGSEGV", {{"HUB_FAKE_SIGNAL", std::to_string(SIGSEGV)}},
       "Vaskorin stopped unexpectedly (signal " + std::to_string(SIGSEGV) + ", SIGSEGV).", 1},
      {"SIGABRT with a reason", {{"HUB_FAKE_SIGNAL", std::to_string(SIGABRT)}, {"HUB_FAKE_REFUSAL", reason}},
       "Vaskorin stopped unexpectedly (signal " + std::to_string(SIGABRT) + ", SIGABRT).\n\n" + reason, 1},
      {"127", {{"HUB_FAKE_EXIT", "127"}}, "Vaskorin ended with exit status 127.\n\n" + not_started, 127},
      {"126", {{"HUB_FAKE_EXIT", "126"}}, "Vaskorin ended with exit status 126.\n\n" + not_started, 126},
  };
  const uint32_t fill = hub_rgb(22, 58, 46);  // the box's
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tree.user() / "last_error.log");
    fs::remove(tree.log());
    Env env = c.env;
    env.emplace_back("VASK_NO_MESSAGE_BOX", "0");
    start(tree, {}, env);
    const std::string id = focused_window();
    ASSERT_FALSE(id.empty()) << output();
    ASSERT_TRUE(wait_until([&] { return cards_shown(x_capture(id)); })) << output();
    xdotool({"key", "Return"});
    ASSERT_TRUE(runs_reach(1)) << output();
    XPicture boxed;
    ASSERT_TRUE(wait_until([&] { return boxed = x_capture(id), boxed.w == 1100 && boxed.count(fill) > 20000; }))
        << output();
    EXPECT_NE(output().find(c.box + "\n"), std::string::npos) << output();
    EXPECT_EQ(output().find("last_error.log"), std::string::npos) << output();
    keep_picture(boxed, tree.root() / (std::string(c.name) + "-box.png"));
    xdotool({"key", "Return"});
    XPicture home;
    ASSERT_TRUE(wait_until([&] { return home = x_capture(id), home.w == 1100 && home.count(fill) == 0; })) << output();
    EXPECT_TRUE(status_shows(home, tree, "Choose a game"));
    EXPECT_EQ(differing(boxed, with_box(home, tree, c.box)), 0u) << "the box over the home view, nothing else";
    EXPECT_EQ(occurrences(fake_log(), "cwd="), 1u) << "the Return that dismissed it started nothing";
    signal_hub(SIGTERM);
    EXPECT_EQ(finish(), 0) << output();

    fs::remove(tree.user() / "last_error.log");
    start(tree, {"--game", "kd1"}, c.env);
    EXPECT_EQ(finish(), c.direct_code) << output();
    EXPECT_NE(output().find(c.box + "\n"), std::string::npos) << output();
  }
}

// A direct launch whose game fails shows the box in the hub's own window
// (over the home view), not in a box of the system's; Return dismisses it
// and the hub ends with the game's code.
TEST_F(HubWindowTest, ADirectLaunchsFailureIsToldInTheWindow) {
  const HubTree tree("direct-box", "data", true, true);
  start(tree, {"--game", "kd2"}, {{"HUB_FAKE_EXIT", "3"}, {"VASK_NO_MESSAGE_BOX", "0"}});
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  const std::string box = "Vaskorin 2 Special ended with exit status 3.";
  XPicture p;
  ASSERT_TRUE(wait_until([&] { return p = x_capture(id), p.w == 1100 && p.count(hub_rgb(22, 58, 46)) > 20000; }))
      << output();
  keep_picture(p, tree.root() / "direct-box.png");
  EXPECT_TRUE(cards_shown(p));
  EXPECT_NE(output().find(box + "\n"), std::string::npos) << output();
  EXPECT_TRUE(running());
  // Typed into the focus, not into the window by id: xdotool presses through
  // XTEST while the window has the focus but sends the release to the window
  // itself, which closed on the press; Return would stay down on the display.
  xdotool({"key", "Return"});
  EXPECT_EQ(finish(), 3) << output();
  EXPECT_EQ(occurrences(fake_log(), "cwd="), 1u);
}

// The child of the case below: the hub's direct launch of game 2 run in this
// process over the tree HUB_PAD_TREE names, with an SDL virtual pad whose A
// a thread holds down once the box shows in the hub's window and lets go
// once it is gone. A safety quit after two minutes tells a box no pad ended.
TEST(HubBoxPad, ChildRun) {
  const char* at = std::getenv("HUB_PAD_TREE");
  if (!at) GTEST_SKIP() << "run by the case below";
  const fs::path root = at;
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  static HubWindow hub;
  hub.options.game = 2;
  hub.direct_launch = true;
  std::snprintf(hub.files.exe_dir, LD_PATH_MAX, "%s", (root / "data").c_str());
  std::snprintf(hub.files.root_dir, LD_PATH_MAX, "%s", root.c_str());
  std::snprintf(hub.profile_dir, LD_PATH_MAX, "%s", (root / "user").c_str());
  std::snprintf(hub.config_path, LD_PATH_MAX, "%s", (root / "user/settings.ini").c_str());
  ASSERT_TRUE(hub_create(&hub));
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(hub.window, &wm));
  const std::string id = std::to_string(static_cast<unsigned long>(wm.info.x11.window));
  std::atomic<int> seen{0};  // 1 the box showed, 2 it went away
  std::atomic<bool> done{false}, quit_sent{false};
  std::thread presser([&] {
    const uint32_t fill = hub_rgb(22, 58, 46);
    for (int i = 0; i < kWaitSteps && !done; ++i, usleep(10000)) {
      const XPicture p = x_capture(id);
      if (seen == 0 && p.count(fill) > 20000) {
        seen = 1;
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
      } else if (seen == 1 && p.w > 0 && p.count(fill) == 0) {
        seen = 2;
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
      }
    }
    if (!done) {
      quit_sent = true;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  launch(&hub, 1);
  ASSERT_NE(hub.game_process, 0) << "the fake game started";
  hub_run(&hub);
  done = true;
  presser.join();
  EXPECT_GE(seen.load(), 1) << "the box showed in the hub's window";
  EXPECT_FALSE(quit_sent.load()) << "the pad's A dismissed the box";
  EXPECT_EQ(hub.exit_code, 3);
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  SDL_Quit();
}

// A direct launch's failure box in the window is dismissed by the pad's A;
// the hub then ends with the game's code.
TEST_F(HubWindowTest, ThePadDismissesTheDirectLaunchsBox) {
  const HubTree tree("direct-box-pad", "data", true, true);
  Env env = {{"HUB_PAD_TREE", tree.root().string()},
             {"GENESIS_USER_DIR", tree.user().string()},
             {"HUB_FAKE_EXIT", "3"},
             {"VASK_NO_MESSAGE_BOX", "0"},
             {"SDL_VIDEODRIVER", "x11"},
             {"LIBGL_ALWAYS_SOFTWARE", "1"}};
#ifdef VASK_SANITIZED
  env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // X11 and Mesa keep allocations past exit
#endif
  const ChildResult r = run_child("/proc/self/exe", {"--gtest_filter=HubBoxPad.ChildRun"}, env);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Vaskorin 2 Special ended with exit status 3.\n"), std::string::npos) << r.output;
}

// Dumps the scan saw and refused are named when a launch finds no ROM: one
// with a CRC-32 no known dump has, a good one reached through a link; and
// the reason says where the chooser is, advice that gives way to the reason
// in the smallest window.
TEST_F(HubWindowTest, ARefusedDumpIsNamed) {
  const HubTree tree("refused-dump", "data", true, false);
  const std::string wrong(65536, 'T');
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", [&] {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : wrong) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = c >> 1 ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  }());
  const std::string hint = "; choose one in Settings (< Back, then Browse For ROM)";
  const struct {
    const char* file;
    std::function<void(const fs::path&)> make;
    std::string reason;
  } cases[] = {
      {"Vaskorin (Japan).bin", [&](const fs::path& at) { std::ofstream(at, std::ios::binary) << wrong; },
       "Vaskorin (Japan).bin is not a supported dump (CRC-32 " + std::string(crc) + ")" + hint},
      {"kd1.bin", [](const fs::path& at) { fs::create_symlink(fs::path(VASK_HUB_IMAGE_DIR) / "kd1.bin", at); },
       "kd1.bin is a link; links are not followed" + hint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(tree.root() / "roms");
    fs::create_directories(tree.root() / "roms");
    c.make(tree.root() / "roms" / c.file);
    start(tree, {}, {{"REZ_SCRIPT", "wait:3;quit"}});
    const std::string id = focused_window();
    ASSERT_FALSE(id.empty()) << output();
    ASSERT_TRUE(wait_until([&] { return cards_shown(x_capture(id)); })) << output();
    xdotool({"key", "Return"});
    const std::string line = "No usable ROM for Vaskorin: " + c.reason;
    EXPECT_TRUE(wait_until([&] { return output().find("[hub] " + line + "\n") != std::string::npos; })) << output();
    XPicture p;
    EXPECT_TRUE(wait_until([&] { return status_shows(p = x_capture(id), tree, line, c.file); })) << output();
    keep_picture(p, tree.root() / (std::string(c.file) + "-status.png"));
    // At the smallest window the advice gives way to the reason.
    xdotool({"windowsize", id, "700", "430"});
    const std::string head = line.substr(0, line.size() - hint.size());
    EXPECT_TRUE(wait_until([&] { return p = x_capture(id), p.w == 700 && status_shows(p, tree, head, c.file, true); }))
        << output();
    keep_picture(p, tree.root() / (std::string(c.file) + "-status-small.png"));
    EXPECT_FALSE(fs::exists(tree.log()));
    signal_hub(SIGTERM);
    EXPECT_EQ(finish(), 0) << output();
  }
}

// A ROM the hub would refuse (the installed build knows no dump at all), as
// the remembered ROM: the settings show it, and PLAY is disabled with the
// reason in its hover text.
TEST_F(HubWindowTest, AWrongDumpIsNotPlayableInTheSettings) {
  const InstalledTree tree("installed-wrong-dump");
  const fs::path rom = tree.root() / "roms/test-cartridge.bin";
  std::ofstream(rom, std::ios::binary) << std::string(65536, 'T');
  std::ofstream(tree.user() / "rom-Vaskorin1AOT.cfg") << rom.string() << "\n";
  const std::string plain = (tree.root() / "play-plain.png").string(),
                    hover = (tree.root() / "play-hover.png").string(), dash = (tree.root() / "dashboard.png").string();
  // The settings page, then PLAY clicked (the pointer stays on it), then the
  // dashboard.
  start(tree, {},
        {{"REZ_SCRIPT", "wait:20;shot:" + plain + ";click:971,558;wait:10;shot:" + hover +
                            ";click:1020,47;wait:10;shot:" + dash + ";wait:6000"}});
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  ASSERT_TRUE(wait_until([&] { return cards_shown(x_capture(id)); })) << output();
  xdotool({"key", "Return"});
  // The click on PLAY started nothing: the run went on to the dashboard.
  ASSERT_TRUE(wait_until([&] { return !running() || fs::exists(dash); }) && running()) << output();
  EXPECT_EQ(output().find("No usable ROM"), std::string::npos) << output();
  // The hover text stands above PLAY (as it does while PLAY has the focus,
  // which a new view gives it): against the page before the pointer came,
  // the band above PLAY changed, to one fill.
  int w = 0, h = 0, plain_w = 0, plain_h = 0;
  const std::vector<uint8_t> b = read_png_rgba(hover, &w, &h);
  const std::vector<uint8_t> before = read_png_rgba(plain, &plain_w, &plain_h);
  ASSERT_EQ(w, 1100);
  ASSERT_GE(h, 540);
  ASSERT_EQ(plain_w, w);
  ASSERT_EQ(plain_h, h);
  const auto px = [&](const std::vector<uint8_t>& picture, int x, int y) {
    const uint8_t* q = &picture[(size_t(y) * w + x) * 4];
    return uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
  };
  const uint32_t fill = px(b, 1085, 445);
  size_t changed = 0, changed_to_fill = 0;
  for (int y = 440; y < 530; ++y)
    for (int x = 530; x < 1090; ++x) {
      if (px(b, x, y) == px(before, x, y)) continue;
      ++changed;
      changed_to_fill += px(b, x, y) == fill;
    }
  EXPECT_GT(changed, 20000u);
  EXPECT_GT(changed_to_fill * 10, changed * 8) << "the tooltip's fill, with its text";
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
}

// A refusal naming a long file: the name loses its middle, never the reason,
// at the start size and at the smallest.
TEST_F(HubWindowTest, TheRefusalsReasonIsNeverCut) {
  const HubTree tree("long-name", "data", true, false);
  const std::string name = std::string(114, 'n') + ".bin";
  const fs::path rom = tree.root() / "roms" / name;
  std::ofstream(rom, std::ios::binary) << std::string(65536, 'T');
  std::ofstream(tree.user() / "rom-Vaskorin1AOT.cfg") << rom.string() << "\n";
  start(tree, {}, {{"REZ_SCRIPT", "wait:3;quit"}});
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  xdotool({"key", "Return"});
  std::string line;
  ASSERT_TRUE(wait_until([&] {
    const std::string out = output();
    const size_t at = out.find("[hub] No usable ROM for Vaskorin: ");
    if (at == std::string::npos) return false;
    line = out.substr(at + 6, out.find('\n', at) - at - 6);
    return true;
  })) << output();
  EXPECT_NE(line.find(name + " is not a supported dump (CRC-32 "), std::string::npos) << line;
  XPicture p;
  EXPECT_TRUE(wait_until([&] { return status_shows(p = x_capture(id), tree, line, name); })) << output();
  keep_picture(p, tree.root() / "status.png");
  xdotool({"windowsize", id, "700", "430"});
  EXPECT_TRUE(wait_until([&] { return p = x_capture(id), p.w == 700 && status_shows(p, tree, line, name, true); }))
      << output();
  keep_picture(p, tree.root() / "status-small.png");
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
}

// Without GENESIS_USER_DIR the program's folder is the user folder: on a
// read-only product tree the hub says which folder and why, and ends with 1
// before its window opens. The tree is made read-only for the hub alone (a
// private read-only bind mount for root, whom modes do not stop).
TEST_F(HubWindowTest, AReadOnlyInstallIsRefusedBeforeTheWindow) {
  const InstalledTree tree("installed-read-only");
  const std::string data = tree.data().string();
  if (getuid() == 0) {
    before_exec_ = [data] {
      return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             mount(data.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
             mount(nullptr, data.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    };
  } else {
    ASSERT_EQ(chmod(data.c_str(), 0555), 0);
  }
  start(tree, {}, {{"GENESIS_USER_DIR", ""}});
  const int code = finish();
  chmod(data.c_str(), 0755);
  if (code == 77) GTEST_SKIP() << "no private mount here";
  EXPECT_EQ(code, 1) << output();
  const std::string why = getuid() == 0 ? "Read-only file system" : "Permission denied";
  EXPECT_EQ(output(), "user folder '" + data + "' cannot be used: " + why +
                          " (without GENESIS_USER_DIR the program's folder keeps the settings and saves; set "
                          "GENESIS_USER_DIR to a folder that can be written)\n");
  EXPECT_FALSE(fs::exists(tree.data() / "settings.ini"));
}

// A user folder on a full file system (a small private one, filled up):
// closing the settings cannot save them, and a box over the home view says
// so and where.
TEST_F(HubWindowTest, SettingsThatCannotBeSavedAreTold) {
  if (getuid() != 0) GTEST_SKIP() << "a private file system needs root";
  const HubTree tree("full-disk", "data", true, true);
  const std::string user = tree.user().string();
  before_exec_ = [user] {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", user.c_str(), "tmpfs", 0, "size=256k") == 0;
  };
  start(tree, {}, {{"REZ_SCRIPT", "wait:3;quit"}});
  const std::string id = focused_window();
  if (!running() && finish() == 77) GTEST_SKIP() << "no private mount here";
  ASSERT_FALSE(id.empty()) << output();
  // The disk fills up while the hub shows its home view: a child in the
  // hub's mount namespace writes until nothing more fits.
  const pid_t filler = fork();
  if (filler == 0) {
    const int ns = open(("/proc/" + std::to_string(pid_) + "/ns/mnt").c_str(), O_RDONLY);
    if (ns < 0 || setns(ns, CLONE_NEWNS) != 0) _exit(1);
    const int fd = open((user + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    for (char c = 'f'; fd >= 0 && write(fd, &c, 1) == 1;) {
    }
    _exit(fd >= 0 ? 0 : 1);
  }
  int filled = -1;
  ASSERT_EQ(waitpid(filler, &filled, 0), filler);
  ASSERT_TRUE(WIFEXITED(filled) && WEXITSTATUS(filled) == 0);
  xdotool({"key", "Tab", "Tab", "Return"});  // game 1's Settings
  const std::string box = "Your settings could not be saved to " + user + "/settings.ini: No space left on device. "
                          "The changes are lost.\n";
  EXPECT_TRUE(wait_until([&] { return output().find(box) != std::string::npos; })) << output();
  EXPECT_TRUE(wait_until([&] { return cards_shown(x_capture(id)); }));
  EXPECT_TRUE(running());
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
}

// The box that says no manual ships, drawn in the hub's own window: Return
// on the focused Manual button opens the viewer and the box over it, whose
// Prev, Next and JP / EN are disabled; Escape dismisses the box only, a
// second Escape closes the viewer; a SIGTERM ends the hub while the box shows.
TEST_F(HubWindowTest, TheNoManualsBoxInTheWindow) {
  const HubTree tree("manual-box", "data", true, true);
  start(tree, {}, {{"VASK_NO_MESSAGE_BOX", "0"}});
  const std::string id = focused_window();
  ASSERT_FALSE(id.empty()) << output();
  const uint32_t fill = hub_rgb(22, 58, 46);  // the box's
  auto box_shown = [&](const XPicture& p) { return p.count(fill) > 20000; };
  xdotool({"key", "Tab", "Tab", "Tab", "Tab", "Return"});
  XPicture p;
  ASSERT_TRUE(wait_until([&] { return box_shown(p = x_capture(id)); })) << output();
  keep_picture(p, tree.root() / "box.png");
  EXPECT_FALSE(cards_shown(p));
  // The viewer's row: "< Prev", "JP / EN", "Next >" disabled, "Close" not.
  const int32_t row_y = 620 - 16 - 22;
  for (int i = 0; i < 4; ++i) {
    const int32_t x = 16 + i * (1100 - 32 - 30) / 4 + i * 10 + 30;
    EXPECT_EQ(p.at(x, row_y) == (kDisabledFill & 0xFFFFFFu), i < 3) << i;
  }
  xdotool({"key", "Escape"});
  EXPECT_TRUE(wait_until([&] { return !box_shown(p = x_capture(id)); })) << output();
  EXPECT_FALSE(cards_shown(p)) << "the viewer stays";
  xdotool({"key", "Escape"});
  EXPECT_TRUE(wait_until([&] { return cards_shown(x_capture(id)); })) << output();
  // Space on the Manual button, which has the focus again: the box again.
  xdotool({"key", "space"});
  ASSERT_TRUE(wait_until([&] { return box_shown(x_capture(id)); })) << output();
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 0) << output();
  EXPECT_EQ(occurrences(output(), "This game's manual pages were not found alongside the launcher.\n"), 2u) << output();
}

// Alive, or a zombie nobody reaped: left behind either way.
bool left_behind(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

// The viewable windows named exactly "Vaskorin": the message boxes (the
// hub's own window has its version in its name).
int box_windows() { return x_viewable_windows_named("Vaskorin"); }

// The box that refuses the user folder stands before any window of the hub,
// its long text wrapped to the screen: a SIGTERM ends it and its own
// process, the first time, and the hub ends as a refused start.
TEST_F(HubWindowTest, ASigtermEndsTheStartErrorBox) {
  const HubTree tree("term-box", "data", true, true);
  std::string user = "/proc";
  while (user.size() < 400) user += "/a-folder-that-cannot-be-made";
  start(tree, {}, {{"VASK_NO_MESSAGE_BOX", "0"}, {"GENESIS_USER_DIR", user}});
  std::vector<pid_t> box;
  ASSERT_TRUE(wait_until([&] { return !running() || (!(box = children_of(pid_)).empty() && box_windows() > 0); }) &&
              running())
      << output();
  EXPECT_NE(output().find("user folder '" + user + "' cannot be used: "), std::string::npos) << output();
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const int screen_w = DisplayWidth(d, DefaultScreen(d));
  XCloseDisplay(d);
  EXPECT_LE(x_widest_viewable_window_named("Vaskorin"), screen_w) << "the text is wrapped to the screen";
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 1) << output();
  for (pid_t p : box) EXPECT_TRUE(wait_until([&] { return !left_behind(p); })) << "the box went with the hub";
}

// A direct launch without any ROM opens the settings; closed, it ends with 1
// and says why, in a box since no home view is left to show it.
TEST_F(HubWindowTest, ADirectLaunchWithoutARomSaysWhy) {
  const HubTree tree("direct-no-rom", "data", true, false);
  start(tree, {"--game", "kd1", "--no-launcher"}, {{"REZ_TEST_HIDDEN", "1"}, {"REZ_SCRIPT", "wait:3;quit"}});
  EXPECT_EQ(finish(), 1) << output();
  const std::string why = "No usable ROM for Vaskorin: no dump of this game was found; choose one in Settings (< Back, "
                          "then Browse For ROM)\n";
  EXPECT_EQ(occurrences(output(), "[hub] " + why), 1u) << output();
  EXPECT_EQ(occurrences(output(), why), 2u) << output() << "the line and the box";
  EXPECT_FALSE(fs::exists(tree.log()));
}

// The program file of process pid ("" when it is gone).
fs::path program_of(pid_t pid) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return ec ? fs::path() : exe;
}

// A stop request (SIGTERM, SIGINT, SIGHUP) to a hub whose game plays: the
// hub passes the same signal on, waits for the game's normal end (its log
// line and its save) and ends with the game's status as a direct launch
// does; nothing is left running. The game started from the home view, by
// --game kd1, and through the root start stub, whose hub and game share its
// process group: a stop to that group reaches the game twice, once from the
// hub.
TEST_F(HubWindowTest, AStopReachesTheGameAndTheHubEndsWithIt) {
  enum How { kHome, kDirect, kStub };
  const struct Case {
    const char* name;
    How how;
    int signal_number;
    bool to_group;
    int game_exit;
  } cases[] = {
      {"home-term", kHome, SIGTERM, false, 0},     {"home-int", kHome, SIGINT, false, 4},
      {"home-hup", kHome, SIGHUP, false, 3},       {"direct-term", kDirect, SIGTERM, false, 4},
      {"direct-int", kDirect, SIGINT, false, 0},   {"direct-hup", kDirect, SIGHUP, false, 0},
      {"stub-term", kStub, SIGTERM, false, 0},     {"stub-hup-group", kStub, SIGHUP, true, 4},
      {"stub-int-group", kStub, SIGINT, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HubTree tree(std::string("stop-") + c.name, "data", true, true);
    std::ofstream(tree.hold()) << "";
    const fs::path save = tree.user() / "fake.srm";
    const Env env = {{"HUB_FAKE_EXIT", std::to_string(c.game_exit)}, {"HUB_FAKE_SAVE", save.string()}};
    // The stub ends at once: its hub comes to this process, the subreaper.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, c.how == kStub ? 1 : 0), 0);
    program_ = c.how == kStub ? tree.root() / "Vaskorin" : fs::path();
    if (c.how == kStub) fs::copy_file(VASK_STUB, program_);
    before_exec_ = [] { return setpgid(0, 0) == 0; };
    start(tree, c.how == kHome ? std::vector<std::string>{} : std::vector<std::string>{"--game", "kd1"}, env);
    const pid_t group = pid_;
    if (c.how == kHome) {
      ASSERT_FALSE(focused_window().empty()) << output();
      xdotool({"key", "Return"});
    }
    if (c.how == kStub) {
      EXPECT_EQ(finish(), 0) << output();
      const fs::path hub_program = tree.data() / "VaskorinLauncher";
      ASSERT_TRUE(wait_until([&] {
        for (pid_t p : children_of(getpid()))
          if (program_of(p) == hub_program) pid_ = p;
        return pid_ > 0;
      })) << output();
    }
    ASSERT_TRUE(runs_reach(1)) << output();
    std::vector<pid_t> games;
    ASSERT_TRUE(wait_until([&] { return (games = children_of(pid_)).size() == 1; })) << output();
    ASSERT_GT(pid_, 0) << output();
    EXPECT_EQ(kill(c.to_group ? -group : pid_, c.signal_number), 0);
    const int code = finish();
    EXPECT_EQ(code, c.game_exit) << output();
    EXPECT_NE(fake_log().find("stop=" + std::to_string(c.signal_number) + "\n"), std::string::npos) << fake_log();
    EXPECT_EQ(read_file(save), "saved\n");
    EXPECT_FALSE(left_behind(games[0])) << "the game";
    fs::remove(tree.hold());
    if (left_behind(games[0])) {
      kill(games[0], SIGKILL);
      waitpid(games[0], nullptr, 0);
    }
    if (code < 0) {
      signal_hub(SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  program_.clear();
  before_exec_ = nullptr;
}

// A game that ignores the stop request passed on: the hub's wait is bounded,
// the game is ended by force, and the hub ends with 1, saying so.
TEST_F(HubWindowTest, AGameDeafToTheStopIsEndedByForce) {
  const HubTree tree("stop-deaf", "data", true, true);
  std::ofstream(tree.hold()) << "";
  start(tree, {"--game", "kd1"}, {{"HUB_FAKE_DEAF", "1"}});
  ASSERT_TRUE(runs_reach(1)) << output();
  std::vector<pid_t> games;
  ASSERT_TRUE(wait_until([&] { return (games = children_of(pid_)).size() == 1; })) << output();
  signal_hub(SIGTERM);
  EXPECT_EQ(finish(), 1) << output();
  EXPECT_NE(output().find("[hub] Vaskorin did not end within 10 s of the stop request: ended by force\n"),
            std::string::npos)
      << output();
  EXPECT_FALSE(left_behind(games[0]));
  fs::remove(tree.hold());
}

// A stop request while the box that refuses the user folder stands before
// any window of the hub: the box goes, its own process with it, and the
// refused start still ends as one, with 1 and its reason told.
TEST_F(HubWindowTest, AStopEndsTheRefusedFolderBoxAsARefusal) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal_number);
    const HubTree tree("stop-box-" + std::to_string(signal_number), "data", true, true);
    const std::string user = "/proc/a-folder-that-cannot-be-made";
    start(tree, {}, {{"VASK_NO_MESSAGE_BOX", "0"}, {"GENESIS_USER_DIR", user}});
    // The box runs in a process of its own; other tests' boxes may share the
    // display and the name, so the box is known by that process.
    std::vector<pid_t> box;
    ASSERT_TRUE(wait_until([&] { return !running() || (!(box = children_of(pid_)).empty() && box_windows() > 0); }) &&
                running())
        << output();
    signal_hub(signal_number);
    EXPECT_EQ(finish(), 1) << output();
    EXPECT_NE(output().find("user folder '" + user + "' cannot be used: "), std::string::npos) << output();
    // The box's window goes with its process.
    for (pid_t p : box) {
      EXPECT_TRUE(wait_until([&] { return !left_behind(p); })) << "box process " << p;
      if (left_behind(p)) kill(p, SIGKILL);
    }
  }
}

// A stop request while the settings screens run inside the hub's window ends
// them as a close does: the settings are written, and the hub ends with 0.
TEST_F(HubWindowTest, AStopInTheSettingsWritesThem) {
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    const HubTree tree("stop-settings-" + std::to_string(signal_number), "data", true, true);
    start(tree, {});
    ASSERT_FALSE(focused_window().empty()) << output();
    xdotool({"key", "Tab", "Tab", "Return"});  // game 1's Settings
    ASSERT_TRUE(wait_until([&] { return !running() || output().find("[fui] color emoji backend") != std::string::npos; }))
        << output();
    EXPECT_FALSE(fs::exists(tree.user() / "settings.ini"));
    signal_hub(signal_number);
    EXPECT_EQ(finish(), 0) << output();
    EXPECT_NE(read_file(tree.user() / "settings.ini").find("[launcher]\nskip_launcher = 1\n"), std::string::npos)
        << output();
    EXPECT_FALSE(fs::exists(tree.log())) << "no game started";
  }
}

// An X server of the case's own with one screen of w x h: Xvfb picks a free
// display and names it on a pipe. name() is empty when it did not start.
class OwnDisplay {
 public:
  OwnDisplay(int w, int h) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      const std::string fd = std::to_string(fds[1]), screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-noreset", "-nolisten",
            "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~OwnDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// DISPLAY names another display for the scope (the case's programs, xdotool
// and the read-back), then the tests' own again.
class DisplayFor {
 public:
  explicit DisplayFor(const std::string& name) : before_(getenv("DISPLAY") ? getenv("DISPLAY") : "") {
    setenv("DISPLAY", name.c_str(), 1);
  }
  ~DisplayFor() { setenv("DISPLAY", before_.c_str(), 1); }

 private:
  std::string before_;
};

// openbox on $DISPLAY, once it manages the screen: the root names a check
// window that is openbox's. -1 when it did not come.
pid_t start_openbox() {
  const pid_t wm = fork();
  if (wm == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execl("/usr/bin/openbox", "openbox", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (wm < 0) return -1;
  const bool managed = wait_until([&] {
    const std::string root = run_child("/usr/bin/xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).output;
    const size_t at = root.find("# 0x");
    if (at == std::string::npos) return waitpid(wm, nullptr, WNOHANG) != 0;
    const std::string check = root.substr(at + 2, root.find_first_of(" \n,", at + 2) - at - 2);
    return run_child("/usr/bin/xprop", {"-id", check, "_NET_WM_NAME"}).output.find("Openbox") != std::string::npos;
  });
  if (!managed || waitpid(wm, nullptr, WNOHANG) != 0) {
    kill(wm, SIGKILL);
    waitpid(wm, nullptr, 0);
    return -1;
  }
  return wm;
}

// Where a top-level window of $DISPLAY stands: its client area on the root,
// the frame the window manager reports (_NET_FRAME_EXTENTS, zero without
// one) and the work area (_NET_WORKAREA, else the screen).
struct Placement {
  HubRect client, frame, work;
  bool read = false;
};

Placement placement_of(const std::string& id) {
  Placement p;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return p;
  const Window w = Window(std::stoul(id)), root = DefaultRootWindow(d);
  XWindowAttributes a{};
  Window child = 0;
  int x = 0, y = 0;
  if (XGetWindowAttributes(d, w, &a) && XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child)) {
    p.client = {x, y, a.width, a.height};
    p.work = {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    // Four CARDINALs of a property (long on the client side), or none.
    auto four = [&](Window of, const char* name, long out[4]) {
      Atom type = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      const bool got = XGetWindowProperty(d, of, XInternAtom(d, name, False), 0, 4, False, AnyPropertyType, &type,
                                          &format, &n, &after, &data) == Success &&
                       data && format == 32 && n >= 4;
      if (got) std::memcpy(out, data, 4 * sizeof(long));
      if (data) XFree(data);
      return got;
    };
    long e[4] = {0, 0, 0, 0}, work[4];
    four(w, "_NET_FRAME_EXTENTS", e);  // left, right, top, bottom
    p.frame = {x - int32_t(e[0]), y - int32_t(e[2]), a.width + int32_t(e[0] + e[1]), a.height + int32_t(e[2] + e[3])};
    if (four(root, "_NET_WORKAREA", work))
      p.work = {int32_t(work[0]), int32_t(work[1]), int32_t(work[2]), int32_t(work[3])};
    p.read = true;
  }
  XCloseDisplay(d);
  return p;
}

std::string describe(const HubRect& r) {
  return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
}

// On an 800 x 600 screen the window is smaller than its design size. Under
// a window manager the window and its frame lie on the work area, centred
// (the bounds counted with the frame it reports once the window is shown);
// without one the window stands where the bounds without a frame put it.
TEST_F(HubWindowTest, TheWindowAndItsFrameFitASmallScreen) {
  ASSERT_EQ(access("/usr/bin/Xvfb", X_OK), 0) << "Xvfb (scripts/setup)";
  ASSERT_EQ(access("/usr/bin/openbox", X_OK), 0) << "openbox (scripts/setup)";
  const OwnDisplay screen(800, 600);
  ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";
  const DisplayFor on(screen.name());
  display_ = screen.name();
  const HubTree tree("small-screen", "data", true, false);
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
    const pid_t wm = managed ? start_openbox() : -1;
    ASSERT_TRUE(!managed || wm > 0) << "openbox did not start";
    start(tree, {});
    const std::string id = focused_window();
    ASSERT_FALSE(id.empty()) << output();
    // Where the window should stand: the outer bounds for the frame seen.
    Placement p;
    HubRect want;
    const auto fits = [&] {
      p = placement_of(id);
      vask_hub_window_bounds(p.work.x, p.work.y, p.work.w, p.work.h, 96, p.frame.w - p.client.w,
                             p.frame.h - p.client.h, false, &want);
      return p.read && (!managed || p.frame.h > p.client.h) && p.frame.x == want.x && p.frame.y == want.y &&
             p.frame.w == want.w && p.frame.h == want.h;
    };
    EXPECT_TRUE(wait_until([&] { return !running() || fits(); }) && running())
        << "window " << describe(p.client) << " in its frame " << describe(p.frame) << " on the work area "
        << describe(p.work) << ", wanted the frame at " << describe(want) << "\n"
        << output();
    if (!managed) {
      EXPECT_EQ(describe(p.client), describe(HubRect{16, 16, 768, 568})) << "as the bounds put it";
    }
    // The home view laid out for the window's size: its status line where
    // the layout at that size puts it.
    XPicture shot;
    EXPECT_TRUE(wait_until([&] {
      shot = x_capture(id);
      return shot.w == p.client.w && shot.h == p.client.h &&
             status_shows(shot, tree, "KD1: locate ROM   |   KD2: locate ROM   |   0 patches found", {}, true);
    })) << shot.w << "x" << shot.h;
    keep_picture(shot, tree.root() / (managed ? "openbox.png" : "bare.png"));
    signal_hub(SIGTERM);
    EXPECT_EQ(finish(), 0) << output();
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
  }
}

}  // namespace
