// The game-2 program over the synthetic modules as processes on the runner,
// each in a fresh per-user folder, with the debug switches its entry and
// retire hook read: the row lookup by binary search against the cache (the
// same RAM, pictures and sound), the pad trace, the interrupt verify check,
// the decompression trace, and the language lines of each image.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_run.h"
#include "tests/support/test_work_dir.h"

namespace {

const std::string kRuns = test_work_dir(VASK_KD2_TEST_DIR) + "/switches";

class Kd2Switches : public ::testing::Test {
 protected:
  // frames frames of the image, with an input script when one is given.
  ChildResult run(int frames, std::vector<std::pair<std::string, std::string>> env,
                  const char* image = VASK_KD2_SYNTH_IMAGE, const std::string& script = "") {
    return GameRunFolder(kRuns).run(VASK_KD2_SYNTH_RUN, {"--max-frames", std::to_string(frames)}, env, image, script);
  }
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
  const GameSnapshots cached = run_game_snapshots(VASK_KD2_SYNTH_RUN, kRuns, {}, VASK_KD2_SYNTH_IMAGE);
  const GameSnapshots binary =
      run_game_snapshots(VASK_KD2_SYNTH_RUN, kRuns, {{"VASK_AOT_LOOKUP", "binary"}}, VASK_KD2_SYNTH_IMAGE);
  ASSERT_EQ(cached.result.exit_code, 0) << cached.result.output;
  ASSERT_EQ(binary.result.exit_code, 0) << binary.result.output;
  for (size_t i = 0; i < cached.files.size(); ++i) {
    SCOPED_TRACE(cached.files[i].first);
    ASSERT_FALSE(cached.files[i].second.empty()) << cached.result.output;
    EXPECT_TRUE(cached.files[i].second == binary.files[i].second);
  }
  EXPECT_NE(cached.files[0].second, cached.files[2].second) << "work RAM changes from frame 1 to 600";
  // The program writes the PSG each frame: the capture holds real sound.
  const std::string& wav = cached.files.back().second;
  EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos) << "a silent capture";
}

struct PadCase {
  const char* value;
  size_t lines;
};

// Pad 1 is read with id 0 each frame, pad 2 with the silent id 13, which
// neither prints nor counts. The runner's pads are six-button ones; the
// script holds Right from the input of frame 2 on.
TEST_F(Kd2Switches, PadTraceOnlyForExactly1) {
  const std::regex line(
      "\\[pad-burst\\] invalid id=0 port=0 low=00 count=[01] buttons=000[08] pad6=1 audio_cycles=[0-9]+ "
      "master=[0-9]+");
  for (const PadCase& c : {PadCase{"1", 32}, PadCase{"11", 0}, PadCase{"true", 0}}) {
    SCOPED_TRACE(c.value);
    ChildResult r = run(45, {{"VASK_PAD_TRACE", c.value}}, VASK_KD2_SYNTH_IMAGE, "HOLD RIGHT\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<std::string> found = lines_with(r.output, "[pad-burst]");
    EXPECT_EQ(found.size(), c.lines) << r.output;
    for (const std::string& l : found) EXPECT_TRUE(std::regex_match(l, line)) << l;
    if (!found.empty()) {
      EXPECT_NE(found.back().find(" buttons=0008 "), std::string::npos) << found.back();
    }
  }
}

// The descriptor refuses states, so the runner starts rewind off: no
// "[rewind]" line, even with a snapshot asked for every frame.
TEST_F(Kd2Switches, RewindStartsOffUnderTheGamesRefusal) {
  ChildResult r = run(30, {{"VUREZUDOVAZED_REWIND", "1"}, {"VUREZUDOVAZED_REWIND_INTERVAL", "1"}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("[rewind]"), std::string::npos) << r.output;
}

TEST_F(Kd2Switches, IrqVerifyPassesOncePerLevel) {
  ChildResult r = run(10, {{"VASK_IRQ_VERIFY", "1"}});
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
  ChildResult r = run(2, {{"VASK_LZ_TRACE", ""}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::string> found = lines_with(r.output, "[LZ]");
  ASSERT_EQ(found.size(), 1u) << r.output;
  EXPECT_TRUE(std::regex_match(found[0], std::regex("\\[LZ\\] routine=\\$0FDE source=\\$00[0-9A-F]{4} "
                                                    "target=\\$FF0040 bytes=32")))
      << found[0];
  EXPECT_TRUE(lines_with(run(2, {}).output, "[LZ]").empty());
}

// The language is the image's: without spans only the image's own variant
// can be reached, so it is the choice, even over a language file asking for
// English, and no patch towards the other is tried (no failure line).
TEST_F(Kd2Switches, LanguageLines) {
  ChildResult japanese = run(1, {});
  ASSERT_EQ(japanese.exit_code, 0) << japanese.output;
  EXPECT_NE(japanese.output.find("[language] Japanese original (translation remains partial)\n"), std::string::npos)
      << japanese.output;
  EXPECT_EQ(count(japanese.output, "[language]"), 1u) << japanese.output;

  ChildResult english = run(1, {}, VASK_KD2_SYNTH_ENGLISH);
  ASSERT_EQ(english.exit_code, 0) << english.output;
  EXPECT_NE(english.output.find("[language] English (translation remains partial)\n"), std::string::npos)
      << english.output;
  EXPECT_EQ(count(english.output, "[language]"), 1u) << english.output;
}

}  // namespace
