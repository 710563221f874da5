// The launch preparation in the launcher's own window under the test
// display: fui_host with a fake mod provider, driven by a UI script, closed
// by SIGTERM (which SDL turns into its quit event) and read back from its
// output and its scripted shots.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/platform_fixture.h"
#include "tests/launcher/png_read.h"

namespace {

using Clock = std::chrono::steady_clock;

bool have_display() {
  const char* d = std::getenv("DISPLAY");
  if (!d || !d[0]) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_Quit();
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// A copy of fui_host (its assets linked) in the temporary folder: the
// launcher remembers the chosen ROM beside its program and in its working
// folder, which must not be the build tree's.
std::string host_copy() {
  static const std::string copy = [] {
    const std::filesystem::path original(VASK_FUI_HOST);
    const std::string path = fixture_path("fui_host");
    std::error_code ignored;
    std::filesystem::copy_file(original, path, std::filesystem::copy_options::overwrite_existing, ignored);
    std::filesystem::create_directory_symlink(original.parent_path() / "assets", fixture_path("assets"), ignored);
    return path;
  }();
  return copy;
}

// fui_host running in the background, its output going to a file.
class Host {
 public:
  Host(const std::vector<std::string>& args, const std::string& script, const std::string& log) : log_(log) {
    host_copy();
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      // The launcher remembers the chosen ROM in its working folder: the log's temporary one.
      const std::string folder = log.substr(0, log.rfind('/'));
      if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
      setenv("REZ_SCRIPT", script.c_str(), 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      unsetenv("REZ_SMOKE_FRAMES");
      const std::string program = host_copy();
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Host() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void terminate() { kill(pid_, SIGTERM); }
  // The exit code, or -1 when the program did not end within limit.
  int wait(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < until) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  std::string output() const {
    std::string text;
    if (FILE* f = std::fopen(log_.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

// Waits for a scripted shot to be written whole.
bool wait_for(const std::string& path, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    if (exists(path)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  const uint8_t* at(int x, int y) const { return px.data() + (size_t(y) * w + x) * 4; }
  bool near(int x, int y, const LauncherThemeColor& c, int tol = 6) const {
    const uint8_t* p = at(x, y);
    return std::abs(p[0] - int(c.r * 255.0f + 0.5f)) <= tol && std::abs(p[1] - int(c.g * 255.0f + 0.5f)) <= tol &&
           std::abs(p[2] - int(c.b * 255.0f + 0.5f)) <= tol;
  }
};

Shot read_shot(const std::string& path) {
  Shot s;
  s.px = read_png_rgba(path, &s.w, &s.h);
  return s;
}

// The centre of the box of pixels of colour c inside the region; false when
// none is there.
bool box_centre(const Shot& s, const LauncherThemeColor& c, int x0, int y0, int x1, int y1, int* cx, int* cy) {
  int min_x = x1, min_y = y1, max_x = -1, max_y = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (s.near(x, y, c, 2)) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
  if (max_x < 0) return false;
  *cx = (min_x + max_x) / 2;
  *cy = (min_y + max_y) / 2;
  return true;
}

// Pixels of the middle of the window that are not the backdrop: the modal.
int modal_pixels(const Shot& s, const LauncherTheme& th) {
  int n = 0;
  for (int y = s.h / 4; y < s.h * 3 / 4; ++y)
    for (int x = s.w / 3; x < s.w * 2 / 3; ++x)
      if (!s.near(x, y, th.bg)) ++n;
  return n;
}

// The lowest row of the window's middle column in the border colour: the
// modal's bottom edge.
int modal_bottom(const Shot& s, const LauncherTheme& th) {
  for (int y = s.h - 1; y >= 0; --y)
    if (s.near(s.w / 2, y, th.border, 10)) return y;
  return -1;
}

constexpr const char* kSize = "size:960x600";

class ModPrepHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display";
    launcher_theme_vask(&theme_);
    rom_ = fixture_path("mod_prep_cart.bin");
    std::vector<uint8_t> cart(128 * 1024);
    for (size_t i = 0; i < cart.size(); ++i) cart[i] = uint8_t(i * 7 + 3);
    std::memcpy(cart.data() + 0x100, "SEGA GENESIS    ", 16);
    FILE* f = std::fopen(rom_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(cart.data(), 1, cart.size(), f);
    std::fclose(f);
  }
  std::vector<std::string> args(const char* provider) const { return {"--rom", rom_, "--provider", provider}; }
  std::string shot(const std::string& leaf) const {
    const std::string path = fixture_path(leaf);
    std::remove(path.c_str());
    return path;
  }
  // Where PLAY is: the accent-coloured button in the footer's right half.
  bool find_play(int* x, int* y) {
    const std::string a = shot("mod_prep_play_find.png");
    Host host(args("sync"), std::string(kSize) + ";wait:20;shot:" + a + ";quit", fixture_path("mod_prep_find.log"));
    EXPECT_EQ(host.wait(std::chrono::seconds(30)), 0) << host.output();
    const Shot s = read_shot(a);
    if (s.w <= 0) return false;
    return box_centre(s, theme_.accent, s.w / 2, s.h * 3 / 4, s.w, s.h, x, y);
  }
  std::string click(int x, int y) const { return "click:" + std::to_string(x) + "," + std::to_string(y); }

  LauncherTheme theme_{};
  std::string rom_;
};

TEST_F(ModPrepHost, PlayWithAnAsynchronousProviderStartsTheGame) {
  int px = 0, py = 0;
  ASSERT_TRUE(find_play(&px, &py));
  // The background preparation runs first (about half a second), then PLAY
  // commits again with the modal and starts the game. A click that comes
  // while a modal is up misses PLAY, so it is repeated.
  const std::string play = click(px, py);
  Host host(args("async"),
            std::string(kSize) + ";wait:90;" + play + ";wait:60;" + play + ";wait:60;" + play + ";wait:600;quit",
            fixture_path("mod_prep_async.log"));
  ASSERT_EQ(host.wait(std::chrono::seconds(30)), 0) << host.output();
  const std::string out = host.output();
  EXPECT_NE(out.find("[fake-mods] commit_progress off the UI thread"), std::string::npos) << out;
  EXPECT_NE(out.find("result=0 rom=" + rom_), std::string::npos) << out;
}

TEST_F(ModPrepHost, ClosingDuringAPlainCommitWaitsForItToReturn) {
  int px = 0, py = 0;
  ASSERT_TRUE(find_play(&px, &py));
  const std::string before = shot("mod_prep_plain_before.png");
  const std::string closing = shot("mod_prep_plain_closing.png");
  Host host(args("async-plain"),
            std::string(kSize) + ";wait:20;" + click(px, py) + ";wait:4;shot:" + before + ";wait:12;shot:" + closing +
                ";wait:600",
            fixture_path("mod_prep_plain.log"));
  ASSERT_TRUE(wait_for(before, std::chrono::seconds(20))) << host.output();
  host.terminate();
  ASSERT_EQ(host.wait(std::chrono::seconds(20)), 0) << host.output();
  const std::string out = host.output();
  const size_t done = out.find("[fake-mods] plain commit done");
  const size_t result = out.find("result=1 rom=");
  ASSERT_NE(done, std::string::npos) << out;
  ASSERT_NE(result, std::string::npos) << "a close without a game: quit\n" << out;
  EXPECT_LT(done, result) << "the run ends after the commit returns";

  // Both shots show the modal; after the close its two-line note became
  // the one-line "Closing when preparation finishes.", so it is lower.
  const Shot a = read_shot(before), b = read_shot(closing);
  ASSERT_GT(a.w, 0);
  ASSERT_GT(b.w, 0) << "the closing shot was not taken";
  save_frame("mod_prep_plain_before.png", a.w, a.h, a.px);
  save_frame("mod_prep_plain_closing.png", b.w, b.h, b.px);
  EXPECT_GT(modal_pixels(a, theme_), 1000);
  EXPECT_GT(modal_pixels(b, theme_), 1000);
  const int bottom_a = modal_bottom(a, theme_), bottom_b = modal_bottom(b, theme_);
  EXPECT_GT(bottom_a, bottom_b) << "the note is one line shorter once closing";
}

TEST_F(ModPrepHost, ClosingDuringACancellableCommitCancelsIt) {
  // The background preparation starts the job on the first frame.
  const std::string up = shot("mod_prep_cancel_up.png");
  Host host(args("async-cancel"), std::string(kSize) + ";wait:20;shot:" + up + ";wait:3000",
            fixture_path("mod_prep_cancel_close.log"));
  ASSERT_TRUE(wait_for(up, std::chrono::seconds(20))) << host.output();
  const auto closed = Clock::now();
  host.terminate();
  ASSERT_EQ(host.wait(std::chrono::seconds(20)), 0) << host.output();
  EXPECT_LT(Clock::now() - closed, std::chrono::seconds(10)) << "ended by the cancel, not the fake's limit";
  const std::string out = host.output();
  EXPECT_NE(out.find("[fake-mods] commit cancelled"), std::string::npos) << out;
  EXPECT_NE(out.find("result=1 rom="), std::string::npos) << out;
  const Shot s = read_shot(up);
  ASSERT_GT(s.w, 0);
  EXPECT_GT(modal_pixels(s, theme_), 1000) << "the modal is up";
}

TEST_F(ModPrepHost, TheModalsCancelKeepsTheLauncherOpen) {
  // Where Cancel is: the control-coloured button lowest in the modal (in the
  // hover colour while it has the keyboard focus, as the modal's default).
  const std::string up = shot("mod_prep_cancel_find.png");
  {
    Host host(args("async-cancel"), std::string(kSize) + ";wait:20;shot:" + up + ";quit",
              fixture_path("mod_prep_cancel_find.log"));
    ASSERT_EQ(host.wait(std::chrono::seconds(30)), 0) << host.output();
  }
  const Shot s = read_shot(up);
  ASSERT_GT(s.w, 0);
  const int bottom = modal_bottom(s, theme_);
  ASSERT_GT(bottom, 0);
  int cx = 0, cy = 0;
  ASSERT_TRUE(box_centre(s, theme_.control, s.w / 3, bottom - 50, s.w * 2 / 3, bottom, &cx, &cy) ||
              box_centre(s, theme_.control_hover, s.w / 3, bottom - 50, s.w * 2 / 3, bottom, &cx, &cy))
      << "no Cancel";

  const std::string after = shot("mod_prep_cancelled.png");
  Host host(args("async-cancel"), std::string(kSize) + ";wait:20;" + click(cx, cy) + ";wait:30;shot:" + after + ";quit",
            fixture_path("mod_prep_cancel.log"));
  ASSERT_EQ(host.wait(std::chrono::seconds(30)), 0) << host.output();
  const std::string out = host.output();
  EXPECT_NE(out.find("[fake-mods] commit cancelled"), std::string::npos) << out;
  EXPECT_NE(out.find("result=1 rom="), std::string::npos) << "the script's quit ended the run\n" << out;
  const Shot a = read_shot(after);
  ASSERT_GT(a.w, 0) << "the launcher stayed open for the shot";
  save_frame("mod_prep_cancelled.png", a.w, a.h, a.px);
  // No modal's dimmed backdrop over the window (the mods view it switched to
  // draws its own panels in the middle), and no new preparation for the same ROM.
  EXPECT_TRUE(a.near(4, a.h - 4, theme_.bg)) << "no modal, and no new preparation for the same ROM";
}

}  // namespace
