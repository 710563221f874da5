// A game program run as a child the way a player runs it (the runner's main,
// its options, the ROM path last), for the process tests of both games over
// their synthetic images: each run in a fresh per-user folder of its own
// (GENESIS_USER_DIR for the child, removed with the object) with SDL's dummy drivers and no
// display. An input script, when given, is written there as "script.txt" and
// played with --input-script; the ROM path, when not empty, goes last.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

class GameRunFolder {
 public:
  // A new folder "run-XXXXXX" under the test's own per-user folder (CTest
  // gives every test a temporary one in GENESIS_USER_DIR), else under base
  // (created when missing), so runs leave nothing in the build tree.
  explicit GameRunFolder(const std::string& base) {
    const char* own = std::getenv("GENESIS_USER_DIR");
    const std::string under = own && own[0] == '/' ? std::string(own) : base;
    std::filesystem::create_directories(under);
    std::string pattern = under + "/run-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data())) dir_ = name.data();
  }
  ~GameRunFolder() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  GameRunFolder(const GameRunFolder&) = delete;
  GameRunFolder& operator=(const GameRunFolder&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The bytes of a file in the folder ("" when there is none).
  std::string file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  ChildResult run(const std::string& program, std::vector<std::string> args,
                  std::vector<std::pair<std::string, std::string>> env, const std::string& rom,
                  const std::string& script = "") const {
    if (dir_.empty()) return {-1, "no run folder"};
    if (!script.empty()) {
      std::ofstream(path("script.txt"), std::ios::binary) << script;
      args.insert(args.end(), {"--input-script", "script.txt"});
    }
    if (!rom.empty()) args.push_back(rom);
    env.insert(
        env.end(),
        {{"GENESIS_USER_DIR", dir_}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", ""}});
    return run_child(program, args, env);
  }

 private:
  std::string dir_;
};

// The machine as the runner leaves it at frames 1, 60 and 600: work RAM
// after each of them, the picture of frames 60 and 600 (the first frame has
// no presented picture yet) and the mixed sound of the whole run.
struct GameSnapshots {
  ChildResult result;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

inline GameSnapshots run_game_snapshots(const std::string& program, const std::string& base,
                                        const std::vector<std::pair<std::string, std::string>>& env,
                                        const std::string& rom) {
  static const char kScript[] =
      "DUMP_RAM ram1.bin\nWAIT 59\nDUMP_RAM ram60.bin\nSCREENSHOT frame60.png\n"
      "WAIT 540\nDUMP_RAM ram600.bin\nSCREENSHOT frame600.png\n";
  GameRunFolder folder(base);
  GameSnapshots s;
  s.result = folder.run(program, {"--max-frames", "600", "--wav", folder.path("sound.wav")}, env, rom, kScript);
  for (const char* name : {"ram1.bin", "ram60.bin", "ram600.bin", "frame60.png", "frame600.png", "sound.wav"})
    s.files.push_back({name, folder.file(name)});
  return s;
}

// A game program's start-up, exits and end are the runner's: the build-info
// line alone, an option error, a ROM that cannot be read or is empty, no ROM
// with neither launcher nor dialog program, settings.ini's window scale, an
// input script's exit code, a frame limit. rom is an image the program accepts;
// window_line starts the window line at scale 3 (a wide view widens it);
// native_view the options that keep a game with a wide view at the native
// width for the window-scale case instead.
inline void expect_runner_road(const std::string& program, const std::string& rom, const std::string& base,
                               const std::string& window_line = "[VIDEO] window 960x",
                               const std::vector<std::string>& native_view = {}) {
  std::vector<std::string> scale_args = {"--max-frames", "2"};
  scale_args.insert(scale_args.end(), native_view.begin(), native_view.end());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string rom;  // "" none; "empty" an empty file in the folder
    std::vector<std::pair<std::string, std::string>> env;
    const char* settings;  // settings.ini's text, or none
    const char* script;
    int code;
    std::string expected;  // a part of the output
  };
  const std::string usage = "Usage: " + program + " <rom.bin>  (or install zenity/kdialog for a file picker)\n";
  const Case cases[] = {
      {"build info", {"--build-info"}, "", {}, nullptr, "", 0, "compiled "},
      {"option error", {"--window-size", "319x224"}, rom, {}, nullptr, "", 2,
       "Window size outside 320x224..8192x8192\n"},
      {"missing ROM", {"--max-frames", "1"}, "missing.bin", {}, nullptr, "", 1, "missing.bin': No such file or directory\n"},
      {"empty ROM", {"--max-frames", "1"}, "empty", {}, nullptr, "", 1, "ROM size out of range: 0 bytes\n"},
      {"no ROM", {}, "", {{"GENESIS_NO_LAUNCHER", "0"}}, nullptr, "", 1, usage},
      {"window scale", scale_args, rom, {}, "[video]\nwindow_scale=3\n", "", 0, window_line},
      {"script exit", {"--max-frames", "60"}, rom, {}, nullptr, "WAIT 2\nEXIT 7\n", 7,
       "[input_script] exiting per script directive (code=7)\n"},
      {"frame limit", {"--max-frames", "5"}, rom, {}, nullptr, "", 0, "[session] loop ended: running=0 frame=5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRunFolder folder(base);
    std::filesystem::create_directories(folder.path("empty-path"));
    std::vector<std::pair<std::string, std::string>> env = c.env;
    env.push_back({"PATH", folder.path("empty-path")});  // no dialog program
    if (c.settings) std::ofstream(folder.path("settings.ini"), std::ios::binary) << c.settings;
    std::string image = c.rom;
    if (image == "empty" || image == "missing.bin") image = folder.path(image);
    if (c.rom == "empty") std::ofstream(image, std::ios::binary).flush();
    const ChildResult r = folder.run(program, c.args, env, image, c.script);
    EXPECT_EQ(r.exit_code, c.code) << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    if (c.code != 0 && c.code != 7) {
      EXPECT_EQ(r.output.find("[VIDEO] window"), std::string::npos) << "no window opens: " << r.output;
    }
  }
}
