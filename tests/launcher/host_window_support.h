// fui_host under the test display: each test runs a copy of the host, its
// assets linked, in a temporary working folder of its own (the launcher keeps
// its remembered ROM and network settings beside its program and below its
// working folder), and reads back the shots its scripts take and the focus
// stops its --nav-log prints, with the pixels around each.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <array>
#include <regex>
#include <sstream>
#include <fstream>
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

// One place the focus stood, as fui_host --nav-log prints it.
struct Stop {
  std::string id;
  float x = 0, y = 0, w = 0, h = 0;
  bool in_body = false;
  float top = 0, bottom = 0;  // the body's rows on the screen
  float at = 0;               // the control's top in the body's content
  float seen_top = 0, seen_bottom = 0;  // the rows of its own region that show
  int shown = -1;  // the ring is meant to show: 1, 0; -1 when the line has no pixels
  // The rows the frame showed around it: five above, its first two, its
  // last two, five below.
  std::vector<std::vector<std::array<uint8_t, 3>>> ring;
};

// The stops of a run's output; without merge, every line the log printed.
inline std::vector<Stop> stops_of(const std::string& output, bool merge = true) {
  static const std::regex line(
      "nav=([0-9A-F]+) x=(-?[0-9]+) y=(-?[0-9]+) w=([0-9]+) h=([0-9]+) "
      "(body=none|body=(-?[0-9]+),(-?[0-9]+) scroll=-?[0-9]+ at=(-?[0-9]+) seen=(-?[0-9]+),(-?[0-9]+))"
      "( ring=([01]):([0-9A-F,/]*))?");
  std::vector<Stop> stops;
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) {
    const std::smatch& m = *it;
    Stop s;
    s.id = m[1];
    s.x = std::stof(m[2]);
    s.y = std::stof(m[3]);
    s.w = std::stof(m[4]);
    s.h = std::stof(m[5]);
    s.in_body = m[7].matched;
    if (s.in_body) {
      s.top = std::stof(m[7]);
      s.bottom = std::stof(m[8]);
      s.at = std::stof(m[9]);
      s.seen_top = std::stof(m[10]);
      s.seen_bottom = std::stof(m[11]);
    }
    if (m[12].matched) {
      s.shown = std::stoi(m[13]);
      std::stringstream rows(m[14]);
      for (std::string row; std::getline(rows, row, '/');) {
        s.ring.emplace_back();
        for (size_t at = 0; at + 6 <= row.size(); at += 7) {
          const unsigned long rgb = std::stoul(row.substr(at, 6), nullptr, 16);
          s.ring.back().push_back({uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
        }
      }
    }
    // A control scrolled into view is printed again where it now stands.
    if (merge && !stops.empty() && stops.back().id == s.id)
      stops.back() = s;
    else
      stops.push_back(s);
  }
  return stops;
}

inline std::string ids(const std::vector<Stop>& stops) {
  std::string s;
  for (const Stop& stop : stops) s += stop.id + (stop.in_body ? " " : "(out) ");
  return s;
}

// Whether the frame that put the focus on s showed its ring there: the
// focus rectangle meant to show, and above or below the control, in the
// rows --nav-log read, a line of the focus colour (half a row or more) with
// no such line next to it towards the control's middle: a ring outside the
// control or on its edge, not a control filled with the focus colour.
inline bool ring_shown(const Stop& s, const LauncherThemeColor& focus) {
  if (s.shown != 1 || s.ring.size() != 14) return false;
  const auto line = [&](size_t row) {
    size_t n = 0;
    for (const auto& px : s.ring[row]) n += near(px.data(), focus, 40) ? 1 : 0;
    return !s.ring[row].empty() && 2 * n >= s.ring[row].size();
  };
  for (size_t row = 0; row + 1 < 7; ++row)
    if (line(row) && !line(row + 1)) return true;  // above: the middle is further down
  for (size_t row = 8; row < 14; ++row)
    if (line(row) && !line(row - 1)) return true;  // below: the middle is further up
  return false;
}

// The stops from the index from on whose ring did not show, for a message.
inline std::string unringed(const std::vector<Stop>& stops, const LauncherThemeColor& focus, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < stops.size(); ++i)
    if (!ring_shown(stops[i], focus))
      s += stops[i].id + "(" + std::to_string(int(stops[i].x)) + "," + std::to_string(int(stops[i].y)) + " " +
           std::to_string(int(stops[i].w)) + "x" + std::to_string(int(stops[i].h)) + ") ";
  return s;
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
  // A 64 KiB file of NOPs in the work folder, a ROM the Genesis profile
  // takes: its path, empty when it could not be written.
  std::string play_rom() const {
    const std::string path = work_ + "/play.bin";
    std::ofstream out(path, std::ios::binary);
    out << std::string(64 * 1024, '\x4E');
    out.close();
    return out ? path : std::string();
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
