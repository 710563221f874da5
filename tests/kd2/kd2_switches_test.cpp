// The game-2 program over the synthetic modules as processes, with the debug
// switches its entry and retire hook read: the row lookup by binary search
// against the cache (same hashes), the pad trace, the interrupt verify check,
// the decompression trace, and the language lines of each image.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

class Kd2Switches : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::string(VASK_KD2_TEST_DIR) + "/switches";
    std::filesystem::create_directories(dir);
  }
  ChildResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env,
                  const char* image = VASK_KD2_SYNTH_IMAGE) {
    args.insert(args.end(), {"--png", dir + "/last.png", "--quiet", image});
    env.push_back({"GENESIS_USER_DIR", dir});
    return run_child(VASK_KD2_SYNTH_RUN, args, env);
  }
  std::string dir;
};

std::vector<std::string> lines_with(const std::string& output, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  return found;
}

size_t count(const std::string& output, const std::string& text) {
  size_t n = 0;
  for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
  return n;
}

TEST_F(Kd2Switches, BinarySearchAndCacheGiveTheSameRun) {
  const std::vector<std::string> args = {"--frames", "600", "--hash-frames", "1,60,600"};
  ChildResult cached = run(args, {});
  ChildResult binary = run(args, {{"VASK_AOT_LOOKUP", "binary"}});
  ASSERT_EQ(cached.exit_code, 0) << cached.output;
  ASSERT_EQ(binary.exit_code, 0) << binary.output;
  const std::vector<std::string> a = lines_with(cached.output, "[Vaskorin2AOT] frame ");
  ASSERT_EQ(a.size(), 3u) << cached.output;
  EXPECT_EQ(a, lines_with(binary.output, "[Vaskorin2AOT] frame "));
  // The program writes the PSG each frame: the sound hash covers real writes.
  EXPECT_EQ(a[2].find("sound=cbf29ce484222325"), std::string::npos) << a[2];
}

struct PadCase {
  const char* value;
  size_t lines;
};

// Pad 1 is read with id 0 each frame, pad 2 with the silent id 13, which
// neither prints nor counts.
TEST_F(Kd2Switches, PadTraceOnlyForExactly1) {
  const std::regex line(
      "\\[pad-burst\\] invalid id=0 port=0 low=00 count=0 buttons=000[028A] pad6=0 audio_cycles=[0-9]+ "
      "master=[0-9]+");
  for (const PadCase& c : {PadCase{"1", 32}, PadCase{"11", 0}, PadCase{"true", 0}}) {
    SCOPED_TRACE(c.value);
    ChildResult r = run({"--frames", "45"}, {{"VASK_PAD_TRACE", c.value}});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<std::string> found = lines_with(r.output, "[pad-burst]");
    EXPECT_EQ(found.size(), c.lines) << r.output;
    for (const std::string& l : found) EXPECT_TRUE(std::regex_match(l, line)) << l;
  }
}

TEST_F(Kd2Switches, IrqVerifyPassesOncePerLevel) {
  ChildResult r = run({"--frames", "10"}, {{"VASK_IRQ_VERIFY", "1"}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* level : {"4", "6"})
    EXPECT_EQ(count(r.output, std::string("[AOT-IRQ] PASS level=") + level +
                                  " real exception frame, 44 entry cycles, continuous native execution\n"),
              1u)
        << r.output;
  EXPECT_EQ(count(r.output, "[AOT-IRQ]"), 2u) << r.output;
}

// The start-up unpacks its 32-byte palette into work RAM at $FF0040.
TEST_F(Kd2Switches, LzTraceAtTheUnpackRoutine) {
  ChildResult r = run({"--frames", "2"}, {{"VASK_LZ_TRACE", ""}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::string> found = lines_with(r.output, "[LZ]");
  ASSERT_EQ(found.size(), 1u) << r.output;
  EXPECT_TRUE(std::regex_match(found[0], std::regex("\\[LZ\\] routine=\\$0FDE source=\\$00[0-9A-F]{4} "
                                                    "target=\\$FF0040 bytes=32")))
      << found[0];
  EXPECT_TRUE(lines_with(run({"--frames", "2"}, {}).output, "[LZ]").empty());
}

// The language is the image's: without spans only the image's own variant
// can be reached. English is the choice without a language file, so the
// Japanese image is restored and stays Japanese, and the English image needs
// no change.
TEST_F(Kd2Switches, LanguageLines) {
  ChildResult japanese = run({"--frames", "1"}, {});
  ASSERT_EQ(japanese.exit_code, 0) << japanese.output;
  EXPECT_NE(japanese.output.find("[language] Language target CRC failed; original restored\n"
                                 "[language] Japanese original (translation remains partial)\n"),
            std::string::npos)
      << japanese.output;
  EXPECT_EQ(count(japanese.output, "[language]"), 2u) << japanese.output;

  ChildResult english = run({"--frames", "1"}, {}, VASK_KD2_SYNTH_ENGLISH);
  ASSERT_EQ(english.exit_code, 0) << english.output;
  EXPECT_NE(english.output.find("[language] English (translation remains partial)\n"), std::string::npos)
      << english.output;
  EXPECT_EQ(count(english.output, "[language]"), 1u) << english.output;
}

}  // namespace
