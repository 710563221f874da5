// The start-up of the game-2 program over the synthetic modules as processes:
// the runner's road, and its ROM identity check: the translated image, a
// changed byte, the English variant, a wrong size; and a program built
// without translated code.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/game_run.h"
#include "tests/support/image_file.h"
#include "tests/support/test_work_dir.h"

namespace {

const char kRefusal[] = ". Refusing to execute address-specific ferroxiled code.\n";
const char kRanThree[] = "[session] loop ended: running=0 frame=3\n";

std::string hex8(uint32_t v) {
  char text[9];
  snprintf(text, sizeof text, "%08X", v);
  return text;
}

// The game-2 program over the synthetic modules, run as the player runs it.
// An image that passes runs its frames to the limit; a refused one ends
// start-up before SDL and the window.
class Kd2Identity : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_work_dir(VASK_KD2_TEST_DIR) + "/identity";
    std::filesystem::create_directories(dir);
    image = read_image_file(VASK_KD2_SYNTH_IMAGE);
    ASSERT_EQ(image.size(), 0x280000u);
  }
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return path;
  }
  // Three frames in a fresh per-user folder.
  ChildResult run(const std::string& program, const std::string& rom) {
    return GameRunFolder(dir).run(program, {"--max-frames", "3"}, {}, rom);
  }
  std::string dir;
  std::vector<uint8_t> image;
};

TEST_F(Kd2Identity, TheTranslatedImageIsAcceptedSilently) {
  ChildResult r = run(VASK_KD2_SYNTH_RUN, VASK_KD2_SYNTH_IMAGE);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("ROM identity"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ROM verified"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(kRanThree), std::string::npos) << r.output;
}

TEST_F(Kd2Identity, AChangedByteIsRefused) {
  std::vector<uint8_t> changed = image;
  changed[0x200000] ^= 0x01;
  ChildResult r = run(VASK_KD2_SYNTH_RUN, write("changed.bin", changed));
  EXPECT_EQ(r.exit_code, 1) << r.output;
  const std::string line = "ROM identity mismatch for Vaskorin 2 Special: CRC32=" + hex8(zlib_crc32(changed)) +
                           ", expected=" + hex8(zlib_crc32(image)) + kRefusal;
  EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("[VIDEO] window"), std::string::npos) << "no window opens: " << r.output;
}

TEST_F(Kd2Identity, TheEnglishVariantIsVerifiedAndRuns) {
  const std::vector<uint8_t> english = read_image_file(VASK_KD2_SYNTH_ENGLISH);
  ChildResult r = run(VASK_KD2_SYNTH_RUN, VASK_KD2_SYNTH_ENGLISH);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string line =
      "ROM verified: English gameplay prompts (partial) (CRC32=" + hex8(zlib_crc32(english)) + ")\n";
  EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(kRanThree), std::string::npos) << r.output;
}

TEST_F(Kd2Identity, AWrongSizeIsRefused) {
  std::vector<uint8_t> longer = image;
  longer.push_back(0);
  ChildResult r = run(VASK_KD2_SYNTH_RUN, write("longer.bin", longer));
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_EQ(r.output.find("[VIDEO] window"), std::string::npos) << "no window opens: " << r.output;
  EXPECT_NE(r.output.find(std::string("ROM identity mismatch for Vaskorin 2 Special: size=2621441, expected=2621440") +
                          kRefusal),
            std::string::npos)
      << r.output;
}

// The program's main is the runner's: its options, settings.ini, ROM read,
// window, script exit and frame limit, with their exit codes.
TEST_F(Kd2Identity, TheProgramRunsOnTheRunnersRoad) {
  // The wide view is on by default (16:9): three times 224 lines at 16:9.
  expect_runner_road(VASK_KD2_SYNTH_RUN, VASK_KD2_SYNTH_IMAGE, dir, "[VIDEO] window 1195x672 (16:9 widescreen)\n");
}

// The window line names the wide mode in force: --widescreen's, else the
// settings' (16:9 by default).
TEST_F(Kd2Identity, TheWindowLineNamesTheWideModeInForce) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"--widescreen", "4:3", "--window-size", "1280x1024"}, "[VIDEO] window 1280x1024 (4:3 widescreen)\n"},
      {{"--widescreen", "fit"}, " (fit widescreen)\n"},
      {{}, " (16:9 widescreen)\n"},
      {{"--widescreen", "off"}, " (4:3)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--max-frames", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult r = GameRunFolder(dir).run(VASK_KD2_SYNTH_RUN, args, {}, VASK_KD2_SYNTH_IMAGE);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
  }
}

#ifdef VASK_KD2_PROGRAM_WITHOUT_CODE
// A build without a game-2 image: the program says so first, whatever it is given.
TEST_F(Kd2Identity, WithoutTranslatedCodeTheProgramSaysSo) {
  ChildResult r = run(VASK_KD2_PROGRAM_WITHOUT_CODE, VASK_KD2_SYNTH_IMAGE);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "no translated game code; configure with -DVASK_KD2_ROM=<your image>\n");
}
#endif

}  // namespace
