// Vaskorin, the root start stub, as a process: the hub (hub_fake_game in its
// place) gets exactly the stub's arguments in data/ while the stub has
// already ended; a start through a symbolic link; no hub. Then the product
// tree that cmake --install makes, and its stub starting the real hub.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/child_process.h"
#include "tests/support/test_work_dir.h"
#include "tests/support/x_window.h"
#include "tests/support/x_windows.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A root with the stub and, when asked, the fake as data/VaskorinLauncher.
fs::path make_root(const std::string& name, bool hub) {
  const fs::path root = fs::path(test_work_dir(VASK_STUB_WORK_DIR)) / name;
  fs::remove_all(root);
  fs::create_directories(root / "data");
  fs::copy_file(VASK_STUB, root / "Vaskorin");
  if (hub) fs::copy_file(VASK_HUB_FAKE_GAME, root / "data/VaskorinLauncher");
  return fs::canonical(root);
}

struct Outcome {
  int code = -1;
  std::string out;
};

// Runs program with args, its output and errors together into a file (the
// hub it starts inherits them, and may outlive it); the fake's log and hold
// file set.
Outcome run(const fs::path& program, const std::vector<std::string>& args, const fs::path& log, const fs::path& hold) {
  setenv("HUB_FAKE_LOG", log.c_str(), 1);
  setenv("HUB_FAKE_HOLD", hold.c_str(), 1);
  setenv("VASK_NO_MESSAGE_BOX", "1", 1);
  const fs::path output = log.string() + ".out";
  setenv("STUB_TEST_OUTPUT", output.c_str(), 1);
  std::vector<std::string> all = {"sh", "-c", "exec \"$0\" \"$@\" > \"$STUB_TEST_OUTPUT\" 2>&1", program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<const char*> argv;
  for (const std::string& a : all) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  Outcome r;
  if (!platform_process_run(argv.data(), nullptr, 0, &r.code)) r.code = -1;
  r.out = slurp(output);
  return r;
}

// Waits (at most 30 s) until the fake has written its "fds=" line.
bool logged(const fs::path& log) {
  for (int i = 0; i < 3000; ++i) {
    if (slurp(log).find("fds=") != std::string::npos) return true;
    usleep(10000);
  }
  return false;
}

TEST(Stub, TheHubGetsTheArgumentsInItsFolderWhileTheStubHasEnded) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string expected;  // the fake's arg= lines
  } cases[] = {
      {"three", {"--game", "kd1", "--rom", "a b.bin"}, "arg=--game\narg=kd1\narg=--rom\narg=a b.bin\n"},
      {"none", {}, ""},
      {"quotes", {"\"x\" y", "'$HOME'", ";", ""}, "arg=\"x\" y\narg='$HOME'\narg=;\narg=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = make_root(std::string("args-") + c.name, true);
    const fs::path log = root / "fake.log", hold = root / "hold";
    std::ofstream(hold) << "";
    const Outcome r = run(root / "Vaskorin", c.args, log, hold);
    EXPECT_EQ(r.code, 0) << r.out;  // ended while the hub still holds
    ASSERT_TRUE(fs::exists(hold));
    ASSERT_TRUE(logged(log));
    const std::string text = slurp(log);
    fs::remove(hold);
    std::string args;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("arg=", 0) == 0) args += line + "\n";
    EXPECT_EQ(args, c.expected);
    EXPECT_NE(text.find("cwd=" + (root / "data").string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("fds=0\n"), std::string::npos) << text;
  }
}

TEST(Stub, AStartThroughALinkFindsItsOwnDataAndAMissingHubIsReported) {
  const fs::path root = make_root("linked", true);
  const fs::path elsewhere = root.parent_path() / "linked-elsewhere";
  fs::remove_all(elsewhere);
  fs::create_directories(elsewhere);
  fs::create_symlink(root / "Vaskorin", elsewhere / "Vaskorin");
  const fs::path log = root / "fake.log", hold = root / "no-hold";
  Outcome r = run(elsewhere / "Vaskorin", {"--help"}, log, hold);
  EXPECT_EQ(r.code, 0) << r.out;
  ASSERT_TRUE(logged(log));
  EXPECT_NE(slurp(log).find("cwd=" + (root / "data").string() + "\n"), std::string::npos);

  const fs::path bare = make_root("no-hub", false);
  r = run(bare / "Vaskorin", {"--game", "kd1"}, bare / "fake.log", bare / "hold");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "data/VaskorinLauncher was not found. Keep Vaskorin next to the data and roms folders.\n");
}

TEST(Stub, TheInstalledTree) {
  const fs::path prefix = fs::path(test_work_dir(VASK_STUB_WORK_DIR)) / "installed";
  fs::remove_all(prefix);
  int code = -1;
  const std::string prefix_text = prefix.string();
  const char* install[] = {"cmake", "--install", VASK_BUILD_DIR, "--prefix", prefix_text.c_str(), nullptr};
  std::vector<char> out(1 << 20);
  ASSERT_TRUE(platform_process_run(install, out.data(), out.size(), &code));
  ASSERT_EQ(code, 0) << out.data();
  for (const char* file : {"Vaskorin", "data/VaskorinLauncher", "data/Vaskorin1AOT", "data/Vaskorin2AOT",
                           "data/kd1_video_test"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_EQ(access((prefix / file).c_str(), X_OK), 0) << file;
  }
  const char* fonts[] = {"LatoLatin-Regular.ttf", "NotoSansJP-Subset.ttf", "NotoSansSymbols2-Regular.ttf",
                         "Lato-Semibold.ttf", "NotoColorEmoji.ttf"};
  for (const char* font : fonts) {
    const fs::path f = prefix / "data/assets/fonts" / font;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f))) << font;
    EXPECT_GT(fs::file_size(f), 1000u) << font;
  }
  EXPECT_TRUE(fs::is_directory(prefix / "roms"));
  EXPECT_TRUE(fs::is_empty(prefix / "roms"));
  // No test program is installed: the tree holds the programs above and the fonts only.
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(prefix)) files += e.is_regular_file();
  EXPECT_EQ(files, 5u + std::size(fonts));

  // The stub starts the installed hub, whose integration text comes through
  // whole, as the hub's golden has it.
  const fs::path stub = prefix / "Vaskorin";
  const char* info[] = {stub.c_str(), "--integration-info", nullptr};
  std::fill(out.begin(), out.end(), '\0');
  ASSERT_TRUE(platform_process_run(info, out.data(), out.size(), &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(std::string(out.data()), slurp(fs::path(VASK_HUB_GOLDEN_DIR) / "integration.json"));
}

// The pids of the running processes whose program file is path.
std::vector<pid_t> running(const fs::path& path) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    const fs::path exe = fs::read_symlink(e.path() / "exe", ec);
    if (!ec && exe == path) found.push_back(pid_t(std::stol(name)));
  }
  return found;
}

TEST(Stub, TheProductEndToEnd) {
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
  const fs::path root = make_root("product", false);
  fs::copy_file(VASK_HUB_KD1SYNTH, root / "data/VaskorinLauncher");
  fs::copy_file(VASK_KD1_SYNTH_PROGRAM, root / "data/Vaskorin1AOT");
  fs::create_directories(root / "data/assets/fonts");
  fs::create_symlink(VASK_FONT_REGULAR, root / "data/assets/fonts/LatoLatin-Regular.ttf");
  fs::create_symlink(VASK_FONT_SEMIBOLD, root / "data/assets/fonts/Lato-Semibold.ttf");
  fs::create_directories(root / "roms");
  fs::copy_file(VASK_KD1_SYNTH_IMAGE, root / "roms/kd1.bin");
  fs::create_directories(root / "user");
  setenv("GENESIS_USER_DIR", (root / "user").c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const Outcome r = run(root / "Vaskorin", {"--game", "kd1"}, root / "fake.log", root / "hold");
  ASSERT_EQ(r.code, 0) << r.out;
  const fs::path game = root / "data/Vaskorin1AOT", hub = root / "data/VaskorinLauncher";
  std::vector<pid_t> games;
  for (int i = 0; i < 3000 && (games = running(game)).empty(); ++i) usleep(10000);
  ASSERT_EQ(games.size(), 1u) << slurp(root / "fake.log.out");
  const std::string cmdline = slurp("/proc/" + std::to_string(games[0]) + "/cmdline");
  EXPECT_NE(cmdline.find(std::string("--no-launcher") + '\0'), std::string::npos);
  EXPECT_NE(cmdline.find((root / "roms/kd1.bin").string()), std::string::npos) << cmdline;
  const std::string window = find_x_window({"--pid", std::to_string(games[0])}, 3000, [] {
    usleep(10000);
    return true;
  });
  ASSERT_FALSE(window.empty()) << slurp(root / "fake.log.out");
  xdotool({"windowkill", window});
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    ended = running(game).empty() && running(hub).empty();
    if (!ended) usleep(10000);
  }
  EXPECT_TRUE(ended) << slurp(root / "fake.log.out");
  for (pid_t p : running(game)) kill(p, SIGKILL);
  for (pid_t p : running(hub)) kill(p, SIGKILL);
}

// The processes whose parent is pid.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = slurp(e.path() / "stat");
    const size_t close = stat.rfind(')');
    int parent = 0;
    char state = 0;
    if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
        parent == pid)
      found.push_back(pid_t(std::stol(name)));
  }
  return found;
}

// A stop request while the box says the hub is missing: the box goes, its
// own process with it, and the stub still ends as a refused start, with 1
// and the box's text told.
TEST(Stub, AStopEndsTheNotFoundBoxAsARefusal) {
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
  if (access(kXdotool, X_OK) != 0) GTEST_SKIP() << "no xdotool (scripts/setup)";
  auto boxes = [] { return x_viewable_windows_named("Vaskorin"); };
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal_number);
    const fs::path root = make_root("stop-box-" + std::to_string(signal_number), false);
    const fs::path output = root / "stub.out";
    const pid_t stub = fork();
    ASSERT_GE(stub, 0);
    if (stub == 0) {
      const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(127);
      dup2(fd, 1);
      dup2(fd, 2);
      setenv("VASK_NO_MESSAGE_BOX", "0", 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      const std::string program = (root / "Vaskorin").string();
      execl(program.c_str(), program.c_str(), "--game", "kd1", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The box runs in a process of its own; other tests' boxes may share
    // the display and the name, so the box is known by that process.
    std::vector<pid_t> box;
    for (int i = 0; i < 3000 && ((box = children_of(stub)).empty() || boxes() == 0); ++i) usleep(10000);
    ASSERT_FALSE(box.empty()) << slurp(output);
    kill(stub, signal_number);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 3000 && (ended = waitpid(stub, &status, WNOHANG)) == 0; ++i) usleep(10000);
    if (ended == 0) {
      for (pid_t p : box) kill(p, SIGKILL);
      kill(stub, SIGKILL);
      waitpid(stub, nullptr, 0);
    }
    ASSERT_EQ(ended, stub) << "the stub did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(slurp(output), "data/VaskorinLauncher was not found. Keep Vaskorin next to the data and roms folders.\n");
    // The box's window goes with its process.
    for (pid_t p : box) {
      bool ended = false;
      for (int i = 0; i < 3000 && !(ended = kill(p, 0) != 0); ++i) usleep(10000);
      EXPECT_TRUE(ended) << "box process " << p;
      if (!ended) kill(p, SIGKILL);
    }
  }
}

}  // namespace
