// fui_host under the test display: each test runs a copy of the host, its
// assets linked, in a temporary working folder of its own (the launcher keeps
// its remembered ROM and network settings beside its program and below its
// working folder), and reads back the shots its scripts take.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"

// A shot read back as RGBA rows.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * w + x) * 4; }
};

// The pixel within tol of the theme colour in each channel.
inline bool near(const uint8_t* px, const LauncherThemeColor& c, int tol = 6) {
  const int want[3] = {int(c.r * 255.0f + 0.5f), int(c.g * 255.0f + 0.5f), int(c.b * 255.0f + 0.5f)};
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(px[i]) - want[i]) > tol) return false;
  return true;
}

// What the host printed at its end.
struct HostEnd {
  ChildResult child;
  int result = -1;    // the entry's result, -1 when none was printed
  int presents = -1;  // frames the launcher presented
};

class HostWindowTest : public ::testing::Test {
 protected:
  explicit HostWindowTest(std::string shots) : shots_(std::move(shots)) {}
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    mkdir(shots_.c_str(), 0755);
    launcher_theme_vask(&theme_);
    char folder[] = "/tmp/fui_host_window_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    work_ = folder;
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(work_.c_str()), 0);
    const std::filesystem::path original(VASK_FUI_HOST);
    host_ = work_ + "/fui_host";
    std::filesystem::copy_file(original, host_);
    std::error_code missing;
    std::filesystem::create_directory_symlink(original.parent_path() / "assets", work_ + "/assets", missing);
  }
  void TearDown() override {
    if (work_.empty()) return;
    EXPECT_EQ(chdir(old_cwd_), 0);
    std::error_code ignored;
    std::filesystem::remove_all(work_, ignored);
  }
  // The host with args and the script, on Mesa's software rasteriser.
  ChildResult run_script(const std::vector<std::string>& args, const std::string& script) const {
    return run_child(host_, args, {{"REZ_SCRIPT", script}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
  }
  // run_script with the result and the presented frames read from its output.
  HostEnd run_host(const std::vector<std::string>& args, const std::string& script) const {
    HostEnd run;
    run.child = run_script(args, script);
    std::smatch m;
    if (std::regex_search(run.child.output, m, std::regex("result=(-?[0-9]+)"))) run.result = std::stoi(m[1]);
    if (std::regex_search(run.child.output, m, std::regex("presents=([0-9]+)"))) run.presents = std::stoi(m[1]);
    return run;
  }
  std::string shot(const std::string& name) const { return "shot:" + shots_ + "/" + name + ".png"; }
  Picture read(const std::string& name) const {
    Picture p;
    p.rgba = read_png_rgba(shots_ + "/" + name + ".png", &p.w, &p.h);
    return p;
  }
  std::string shots_;
  LauncherTheme theme_{};
  std::string work_;
  std::string host_;
  char old_cwd_[4096] = {};
};
