// VaskorinLauncher as a process: the integration text on standard output
// (also when --help is given too), its failed writes, parse errors on
// standard error with exit code 2, the help text, a direct launch of a
// missing ROM, the end without a display and the per-user folder made or
// refused. VASK_NO_MESSAGE_BOX keeps the boxes closed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kNoBox{{"VASK_NO_MESSAGE_BOX", "1"}};

// Runs that start SDL: no box, and under the sanitizers no leak report of the
// system libraries SDL loads.
std::vector<std::pair<std::string, std::string>> sdl_env(std::vector<std::pair<std::string, std::string>> more) {
  more.emplace_back("VASK_NO_MESSAGE_BOX", "1");
#ifdef VASK_SANITIZED
  more.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
#endif
  return more;
}

std::string golden(const char* name) {
  std::ifstream in(std::string(VASK_HUB_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ChildResult hub(const std::vector<std::string>& args) { return run_child(VASK_HUB_PROGRAM, args, kNoBox); }

// Through the shell only to give the program a closed or full standard output.
ChildResult hub_with_stdout(const char* redirect, const char* option) {
  return run_child("/bin/sh", {"-c", std::string("exec \"$0\" ") + option + " " + redirect + " 2>/dev/null",
                               VASK_HUB_PROGRAM});
}

TEST(HubProgram, IntegrationTextIsTheGolden) {
  const std::string want = golden("integration.json");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--integration-info"}, {"--help", "--integration-info"}, {"--integration-info", "-h"}}) {
    const ChildResult r = hub(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, want);
  }
}

TEST(HubProgram, UnwritableStandardOutputExitsWithOne) {
  EXPECT_EQ(hub_with_stdout(">&-", "--integration-info").exit_code, 1);
  EXPECT_EQ(hub_with_stdout(">/dev/full", "--integration-info").exit_code, 1);
  // A reader that went away: a failed write (or one that beat it), never a
  // process ended by SIGPIPE.
  const ChildResult piped = run_child(
      "/bin/sh", {"-c", "s=$( { { \"$0\" --integration-info 2>/dev/null; echo $? >&3; } | true; } 3>&1 ); exit $s",
                  VASK_HUB_PROGRAM});
  EXPECT_TRUE(piped.exit_code == 0 || piped.exit_code == 1) << piped.exit_code;
}

TEST(HubProgram, ParseErrorsGoToStandardErrorWithTwo) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--game", "KD1"}, "Game must be kd1 or kd2.\n"},
      {{"--rom", "--setup"}, "A launch option is missing its value. Use --help for examples.\n"},
      {{"--setup", "--no-launcher", "--integration-info"}, "Choose --setup or --no-launcher for this launch.\n"},
  };
  for (const auto& c : cases) {
    const ChildResult r = hub(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.message;
    EXPECT_EQ(r.output, c.message);
  }
}

TEST(HubProgram, HelpAndAMissingRom) {
  const ChildResult help = hub({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.output, golden("help.txt"));
  // A direct launch of a ROM that is not there starts nothing: exit code 1.
  // The dummy driver is asked for by name, so the hub goes on without a
  // display.
  const ChildResult plain = run_child(VASK_HUB_PROGRAM, {"--game", "kd2", "--rom", "/nowhere/KD2.bin"},
                                      sdl_env({{"SDL_VIDEODRIVER", "dummy"}}));
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_NE(plain.output.find("[hub] Explicit ROM is missing, unsupported, or belongs to another game\n"),
            std::string::npos)
      << plain.output;
  EXPECT_NE(plain.output.find("[hub] No usable ROM for Vaskorin 2 Special: KD2.bin was not found in /nowhere\n"),
            std::string::npos)
      << plain.output;
}

// Without a display SDL falls back to a driver that shows nothing; the hub
// says so and ends instead of waiting for a player who cannot see it. The
// time-out only guards against a hang.
TEST(HubProgram, NoDisplayEndsWithTheMessage) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--game", "kd1"}}) {
    const ChildResult r = run_child("/usr/bin/timeout", [&] {
      std::vector<std::string> all = {"10", VASK_HUB_PROGRAM};
      all.insert(all.end(), args.begin(), args.end());
      return all;
    }(), sdl_env({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}));
    EXPECT_EQ(r.exit_code, 1) << r.output;
    // SDL's own complaints may come first.
    const std::string line = "Could not initialize display and controllers\n";
    EXPECT_TRUE(r.output.size() >= line.size() && r.output.compare(r.output.size() - line.size(), line.size(), line) == 0)
        << r.output;
  }
}

// The per-user folder as the game programs take it: made with its parents
// (0700), or refused before any window with the games' messages.
TEST(HubProgram, TheUserFolderIsMadeOrRefused) {
  const char* base_env = std::getenv("GENESIS_USER_DIR");
  ASSERT_TRUE(base_env && base_env[0]);
  const std::string base = base_env;
  const std::vector<std::pair<std::string, std::string>> env = sdl_env({{"SDL_VIDEODRIVER", "dummy"}});
  auto with_user = [&](const std::string& user) {
    auto e = env;
    e.emplace_back("GENESIS_USER_DIR", user);
    return run_child(VASK_HUB_PROGRAM, {"--game", "kd1", "--rom", "/nowhere/KD1.bin"}, e);
  };

  const std::string fresh = base + "/fresh/deeper";
  ChildResult r = with_user(fresh);
  EXPECT_EQ(r.exit_code, 1) << r.output;  // the missing ROM, after the folder
  EXPECT_NE(r.output.find("[hub] Explicit ROM is missing"), std::string::npos) << r.output;
  for (const std::string& folder : {base + "/fresh", fresh}) {
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  DIR* d = opendir(fresh.c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> left;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) left.push_back(e->d_name);
  closedir(d);
  EXPECT_TRUE(left.empty()) << left.front();  // the probe file is gone

  r = with_user("relative/user");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "GENESIS_USER_DIR must be an absolute directory path\n");
  EXPECT_NE(access("relative", F_OK), 0);

  {
    std::ofstream(base + "/a-file") << "x";
  }
  r = with_user(base + "/a-file/user");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "user folder '" + base + "/a-file/user' cannot be used: not a folder\n");

  // Within the 510 rule, yet too long for the longest name kept in it.
  std::string long_user = base + "/long";
  while (long_user.size() < 510)
    long_user += "/" + std::string(std::min<size_t>(200, 510 - long_user.size() - 1), 'u');
  r = with_user(long_user);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output.rfind("user folder '" + long_user + "' cannot be used: its path is too long for the files kept "
                           "in it (510 characters, at most ", 0), 0u) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_NE(access((base + "/long").c_str(), F_OK), 0) << "nothing made";
}

}  // namespace

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The build-time table writer: a row per image and per given CRC-32, none of
// CRC 0, each with its role (0 a game program's own image, 1 the Japanese
// original, 2 an English variant), and a table of no rows without any; bad
// arguments refused.
TEST(HubRevisionsTable, RowsFromImagesAndCrcs) {
  const char* user = std::getenv("GENESIS_USER_DIR");
  const std::string dir = user && user[0] ? user : "/tmp";
  const std::string image = dir + "/table-image.bin";
  {
    std::ofstream(image, std::ios::binary) << "123456789";
  }
  const std::string out = dir + "/table.cpp";
  ChildResult r = run_child(VASK_HUB_TABLE_TOOL, {out, "image", "1", image, "crc", "2", "2621440", "00000000", "crc",
                                                  "2", "2621440", "c0ffee01", "original", "1", image});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string text = read_text(out);
  EXPECT_NE(text.find("{9u, 0xCBF43926u, 1},\n    {2621440u, 0xC0FFEE01u, 2},\n    {9u, 0xCBF43926u, 1},"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("0x00000000u"), std::string::npos) << text;
  EXPECT_NE(text.find("revisions_count = 3;"), std::string::npos) << text;
  EXPECT_NE(text.find("revision_roles[3] = {0, 2, 1};"), std::string::npos) << text;

  r = run_child(VASK_HUB_TABLE_TOOL, {out});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read_text(out).find("revisions_count = 0;"), std::string::npos);
  EXPECT_NE(read_text(out).find("revision_roles[1] = {0};"), std::string::npos);

  const std::vector<std::vector<std::string>> refused = {
      {out, "image", "3", image}, {out, "image", "1", dir + "/missing.bin"}, {out, "crc", "2", "12x", "c0ffee01"},
      {out, "crc", "2", "10", "1c0ffee01"}, {out, "crc", "2", "10"}, {out, "original", "0", image}, {out, "bogus"}};
  for (const auto& args : refused) EXPECT_NE(run_child(VASK_HUB_TABLE_TOOL, args).exit_code, 0) << args.back();
}

}  // namespace
