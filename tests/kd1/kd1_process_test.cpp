// The game-1 program over the synthetic modules as processes, each with a
// fresh per-user folder and SDL's dummy drivers: the two images and their
// language lines, the identity check, the debug switches its entry and retire
// hook read, and a program built without translated code.
//
// The program ends a failed verdict with a jump into work RAM (the
// missing-operation line, a non-zero exit): a run past frame 60 that exits 0
// has passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/image_file.h"

namespace {

const char kRefusal[] = ". Refusing to execute address-specific ferroxiled code.\n";

std::string hex8(uint32_t v) {
  char text[9];
  snprintf(text, sizeof text, "%08X", v);
  return text;
}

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

class Kd1Process : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(std::string(VASK_KD1_TEST_DIR) + "/runs");
    image = read_image_file(VASK_KD1_SYNTH_IMAGE);
    ASSERT_EQ(image.size(), 0x100000u);
  }
  // A fresh per-user folder for each run, removed after it.
  std::string fresh_dir() {
    std::string pattern = std::string(VASK_KD1_TEST_DIR) + "/runs/run-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    return mkdtemp(path.data()) ? std::string(path.data()) : std::string();
  }
  ChildResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env,
                  const std::string& rom = VASK_KD1_SYNTH_IMAGE, const char* program = VASK_KD1_SYNTH_RUN) {
    const std::string dir = fresh_dir();
    args.insert(args.end(), {"--png", dir + "/last.png", "--quiet", rom});
    env.insert(env.end(), {{"GENESIS_USER_DIR", dir}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    ChildResult r = run_child(program, args, env);
    std::filesystem::remove_all(dir);
    return r;
  }
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = std::string(VASK_KD1_TEST_DIR) + "/runs/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return path;
  }
  std::vector<uint8_t> image;
};

TEST_F(Kd1Process, TheTranslatedImagePassesInItsOwnLanguage) {
  ChildResult r = run({"--frames", "70"}, {});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[language] Language target CRC failed; original restored\n"
                          "[language] Japanese original (translation remains partial)\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("ROM verified"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("[AOT]"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[Vaskorin1AOT] frame 70 hash "), std::string::npos) << r.output;
}

// The Japanese original is accepted under its label and its differing code
// runs on kd1jp's rows. English is the choice without a language file, and
// its variant is unknown here: the patch towards it restores the image.
TEST_F(Kd1Process, TheJapaneseImageIsAcceptedUnderItsLabelAndPasses) {
  const std::vector<uint8_t> japanese = read_image_file(VASK_KD1_SYNTH_JP);
  ChildResult r = run({"--frames", "70"}, {}, VASK_KD1_SYNTH_JP);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("ROM verified: Japanese original (CRC32=" + hex8(zlib_crc32(japanese)) + ")\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(lines_with(r.output, "[language]"),
            (std::vector<std::string>{"[language] Language target CRC failed; original restored",
                                      "[language] Japanese original (translation remains partial)"}))
      << r.output;
  EXPECT_NE(r.output.find("[Vaskorin1AOT] frame 70 hash "), std::string::npos) << r.output;
}

TEST_F(Kd1Process, AChangedByteIsRefused) {
  std::vector<uint8_t> changed = image;
  changed[0x080000] ^= 0x01;
  ChildResult r = run({"--frames", "3"}, {}, write("changed.bin", changed));
  EXPECT_EQ(r.exit_code, 1) << r.output;
  const std::string line = "ROM identity mismatch for Vaskorin: CRC32=" + hex8(zlib_crc32(changed)) +
                           ", expected=" + hex8(zlib_crc32(image)) + kRefusal;
  EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(" hash "), std::string::npos) << "no frame runs: " << r.output;
}

// The self-test's level 4 before the first instruction, then the game's own
// interrupts: one PASS line per level.
TEST_F(Kd1Process, IrqVerifyAndSelfTestPassOncePerLevel) {
  ChildResult r = run({"--frames", "10"}, {{"VASK_IRQ_VERIFY", "1"}, {"VASK_IRQ_SELFTEST", "1"}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* level : {"4", "6"})
    EXPECT_EQ(count(r.output, std::string("[AOT-IRQ] PASS level=") + level +
                                  " real exception frame, 44 entry cycles, continuous native execution\n"),
              1u)
        << r.output;
  EXPECT_EQ(count(r.output, "[AOT-IRQ]"), 2u) << r.output;
}

struct LookupCase {
  const char* image;
  const char* name;
};

TEST_F(Kd1Process, BinarySearchAndCacheGiveTheSameRun) {
  for (const LookupCase& c : {LookupCase{VASK_KD1_SYNTH_IMAGE, "translated"}, LookupCase{VASK_KD1_SYNTH_JP, "jp"}}) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> args = {"--frames", "600", "--hash-frames", "1,60,600"};
    ChildResult cached = run(args, {}, c.image);
    ChildResult binary = run(args, {{"VASK_AOT_LOOKUP", "binary"}}, c.image);
    ASSERT_EQ(cached.exit_code, 0) << cached.output;
    ASSERT_EQ(binary.exit_code, 0) << binary.output;
    const std::vector<std::string> a = lines_with(cached.output, "[Vaskorin1AOT] frame ");
    ASSERT_EQ(a.size(), 3u) << cached.output;
    EXPECT_EQ(a, lines_with(binary.output, "[Vaskorin1AOT] frame "));
    // The program writes the PSG each frame: the sound hash covers real writes.
    EXPECT_EQ(a[2].find("sound=cbf29ce484222325"), std::string::npos) << a[2];
  }
}

// The set-up calls the routine at $009828 once, with the source block at
// $001800 (24 bytes, method 3) and the target $FF0100 pushed.
TEST_F(Kd1Process, LzTraceShowsThePushedLongs) {
  ChildResult r = run({"--frames", "2"}, {{"VASK_LZ_TRACE", "1"}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(lines_with(r.output, "[KD1-LZ]"),
            std::vector<std::string>{"[KD1-LZ] source=$001800 target=$FF0100 bytes=24 method=3"})
      << r.output;
  for (const char* off : {"", "0"}) {
    SCOPED_TRACE(off);
    EXPECT_TRUE(lines_with(run({"--frames", "2"}, {{"VASK_LZ_TRACE", off}}).output, "[KD1-LZ]").empty());
  }
  EXPECT_TRUE(lines_with(run({"--frames", "2"}, {}).output, "[KD1-LZ]").empty());
}

#ifdef VASK_KD1_PROGRAM_WITHOUT_CODE
// A build without a game-1 image: the program says so first, whatever it is given.
TEST_F(Kd1Process, WithoutTranslatedCodeTheProgramSaysSo) {
  ChildResult r = run({"--frames", "3"}, {}, VASK_KD1_SYNTH_IMAGE, VASK_KD1_PROGRAM_WITHOUT_CODE);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "no translated game-1 code; configure with -DVASK_KD1_ROM=<your image>\n");
}
#endif

}  // namespace
