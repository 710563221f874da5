// VaskorinLauncher as a process: the integration text on standard output
// (also when --help is given too), its failed writes, parse errors on
// standard error with exit code 2, the help text, and a direct launch of a
// missing ROM. VASK_NO_MESSAGE_BOX keeps the boxes closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kNoBox{{"VASK_NO_MESSAGE_BOX", "1"}};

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
  // A direct launch of a ROM that is not there starts nothing: exit code 1
  // (without a display already at SDL's start).
  const ChildResult plain = hub({"--game", "kd2", "--rom", "/nowhere/KD2.bin"});
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_TRUE(plain.output.find("[hub] Explicit ROM is missing, unsupported, or belongs to another game\n") !=
                  std::string::npos ||
              plain.output.find("Could not initialize display and controllers") != std::string::npos)
      << plain.output;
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
