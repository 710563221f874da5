// The game-1 program over the synthetic modules as processes on the runner,
// each with a fresh per-user folder and SDL's dummy drivers: the two images
// and their language lines, the identity check of the runner's start-up, the
// debug switches its entry and retire hook read, a program built without
// translated code, and the 16:9 view of its battle screen on a display.
//
// The program ends a failed verdict with a jump into work RAM (the
// missing-operation line, a non-zero exit): a run past frame 60 that exits 0
// has passed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/game_run.h"
#include "tests/support/image_file.h"
#include "tests/support/test_work_dir.h"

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

const std::string kRuns = test_work_dir(VASK_KD1_TEST_DIR) + "/runs";

class Kd1Process : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kRuns);
    image = read_image_file(VASK_KD1_SYNTH_IMAGE);
    ASSERT_EQ(image.size(), 0x100000u);
  }
  // frames frames of rom in a fresh per-user folder.
  ChildResult run(int frames, std::vector<std::pair<std::string, std::string>> env,
                  const std::string& rom = VASK_KD1_SYNTH_IMAGE, const char* program = VASK_KD1_SYNTH_RUN) {
    return GameRunFolder(kRuns).run(program, {"--max-frames", std::to_string(frames)}, env, rom);
  }
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = kRuns + "/" + name;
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
  ChildResult r = run(70, {});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[language] Japanese original (translation remains partial)\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("Language target CRC failed"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ROM verified"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("[AOT]"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[session] loop ended: running=0 frame=70\n"), std::string::npos) << r.output;
}

// The Japanese original is accepted under its label and its differing code
// runs on kd1jp's rows. Without spans no patch is tried: the image runs in
// its own language.
TEST_F(Kd1Process, TheJapaneseImageIsAcceptedUnderItsLabelAndPasses) {
  const std::vector<uint8_t> japanese = read_image_file(VASK_KD1_SYNTH_JP);
  ChildResult r = run(70, {}, VASK_KD1_SYNTH_JP);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("ROM verified: Japanese original (CRC32=" + hex8(zlib_crc32(japanese)) + ")\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(lines_with(r.output, "[language]"),
            (std::vector<std::string>{"[language] Japanese original (translation remains partial)"}))
      << r.output;
  EXPECT_NE(r.output.find("[session] loop ended: running=0 frame=70\n"), std::string::npos) << r.output;
}

TEST_F(Kd1Process, AChangedByteIsRefused) {
  std::vector<uint8_t> changed = image;
  changed[0x080000] ^= 0x01;
  ChildResult r = run(3, {}, write("changed.bin", changed));
  EXPECT_EQ(r.exit_code, 1) << r.output;
  const std::string line = "ROM identity mismatch for Vaskorin: CRC32=" + hex8(zlib_crc32(changed)) +
                           ", expected=" + hex8(zlib_crc32(image)) + kRefusal;
  EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("[VIDEO] window"), std::string::npos) << "no window opens: " << r.output;
}

// The self-test's level 4 before the first instruction, then the game's own
// interrupts: one PASS line per level.
TEST_F(Kd1Process, IrqVerifyAndSelfTestPassOncePerLevel) {
  ChildResult r = run(10, {{"VASK_IRQ_VERIFY", "1"}, {"VASK_IRQ_SELFTEST", "1"}});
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
    const GameSnapshots cached = run_game_snapshots(VASK_KD1_SYNTH_RUN, kRuns, {}, c.image);
    const GameSnapshots binary =
        run_game_snapshots(VASK_KD1_SYNTH_RUN, kRuns, {{"VASK_AOT_LOOKUP", "binary"}}, c.image);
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
}

// The set-up calls the routine at $009828 once, with the source block at
// $001800 (24 bytes, method 3) and the target $FF0100 pushed.
TEST_F(Kd1Process, LzTraceShowsThePushedLongs) {
  ChildResult r = run(2, {{"VASK_LZ_TRACE", "1"}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(lines_with(r.output, "[KD1-LZ]"),
            std::vector<std::string>{"[KD1-LZ] source=$001800 target=$FF0100 bytes=24 method=3"})
      << r.output;
  for (const char* off : {"", "0"}) {
    SCOPED_TRACE(off);
    EXPECT_TRUE(lines_with(run(2, {{"VASK_LZ_TRACE", off}}).output, "[KD1-LZ]").empty());
  }
  EXPECT_TRUE(lines_with(run(2, {}).output, "[KD1-LZ]").empty());
}

// The title menu's self-test refuses an index that is not 0..96 in decimal
// digits (a long digit string is out of range, not wrapped) at the entry.
TEST_F(Kd1Process, TitleMenuSelfTestRefusesBadIndexes) {
  struct Case {
    const char* index;
    const char* line;
  } cases[] = {
      {"x", "[title-ui-test] FAIL invalid level test index"},
      {"-1", "[title-ui-test] FAIL invalid level test index"},
      {"97", "[title-ui-test] FAIL level test index out of range"},
      {"4294967393", "[title-ui-test] FAIL level test index out of range"},
  };
  const std::string bmp = kRuns + "/title-ui.bmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const ChildResult r = run(2, {{"VASK_KD1_TITLE_UI_TEST", bmp}, {"VASK_KD1_TITLE_UI_MODE", "level"},
                                  {"VASK_KD1_TITLE_UI_INDEX", c.index}});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(lines_with(r.output, "[title-ui-test]"), std::vector<std::string>{c.line}) << r.output;
  }
  const ChildResult ok = run(2, {{"VASK_KD1_TITLE_UI_TEST", bmp}, {"VASK_KD1_TITLE_UI_INDEX", "96"}});
  EXPECT_EQ(ok.exit_code, 0) << ok.output;
  EXPECT_TRUE(lines_with(ok.output, "[title-ui-test]").empty()) << ok.output;
}

// The program's main is the runner's: its options, settings.ini, ROM read,
// window, script exit and frame limit, with their exit codes.
TEST_F(Kd1Process, TheProgramRunsOnTheRunnersRoad) {
  expect_runner_road(VASK_KD1_SYNTH_RUN, VASK_KD1_SYNTH_IMAGE, kRuns, "[VIDEO] window 960x", {"--widescreen", "off"});
}

// The 16:9 view on a real window (scripts/test runs CTest under xvfb-run,
// Mesa's software renderer): B held from frame 5 takes the program to its
// battle screen (the battle routine entered at $001C40, a world in work RAM,
// the status panel in the right 13 cells). The present readback of frame 60:
// 398 columns, the native field at columns 35..250, the world's terrain in
// the widened columns on both sides of it and the status panel pinned to the
// last 104.
TEST_F(Kd1Process, WidescreenBattleShowsItsWorldInTheWidenedColumns) {
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
  GameRunFolder folder(kRuns);
  std::vector<std::pair<std::string, std::string>> env = {
      {"GENESIS_USER_DIR", folder.dir()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"},
      {"DISPLAY", display},  {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"VASK_FAKE_READBACK", folder.path("readback.bin")}};
  for (const char* name : {"XAUTHORITY", "HOME"})
    if (const char* v = getenv(name)) env.emplace_back(name, v);
#ifdef VASK_SANITIZED
  env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // X11 and Mesa keep allocations past exit
#endif
  std::ofstream(folder.path("script.txt"), std::ios::binary) << "WAIT 5\nHOLD B\n";
  const ChildResult r = run_child(VASK_KD1_SYNTH_READBACK,
                                  {"--window-size", "398x224", "--widescreen", "16:9", "--input-script", "script.txt",
                                   "--max-frames", "70", VASK_KD1_SYNTH_IMAGE},
                                  env);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // "shown W H\n" and W x H ARGB words, then "raw W H\n" and the frame buffer's.
  const std::string bytes = folder.file("readback.bin");
  struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu; }
  } shown, raw;
  size_t at = 0;
  for (auto [tag, pic] : {std::pair<const char*, Picture*>{"shown", &shown}, {"raw", &raw}}) {
    const size_t nl = bytes.find('\n', at);
    ASSERT_NE(nl, std::string::npos) << r.output;
    char name[16] = {};
    ASSERT_EQ(sscanf(bytes.c_str() + at, "%15s %d %d", name, &pic->w, &pic->h), 3);
    ASSERT_EQ(std::string(name), tag);
    const size_t n = size_t(pic->w) * size_t(pic->h);
    ASSERT_GE(bytes.size(), nl + 1 + n * 4);
    pic->px.resize(n);
    memcpy(pic->px.data(), bytes.data() + nl + 1, n * 4);
    at = nl + 1 + n * 4;
  }
  // The integer canvas of the window: 398 columns, the native band centred.
  ASSERT_EQ(raw.w, 398);
  ASSERT_GE(raw.h, 224);
  ASSERT_EQ(shown.w, raw.w);
  ASSERT_EQ(shown.h, raw.h);
  const int top = raw.h / 2 - 112;
  const uint32_t terrain = 0x0000FF, field = 0x00FFFF, panel = 0xFFFFFF;  // CRAM $0E00, $0EE0, $0EEE
  struct Probe {
    int x, y;
    uint32_t want;
  };
  std::vector<Probe> probes = {{0, top + 100, terrain},   {20, top + 12, terrain},  {34, top + 200, terrain},
                               {35, top + 100, field},    {150, top, field},        {250, top + 223, field},
                               {251, top + 100, terrain}, {293, top + 60, terrain}, {294, top + 100, panel},
                               {397, top, panel},         {397, top + 223, panel}};
  // Rows outside the band: the world alone, the panel's columns too.
  if (top > 0) probes.insert(probes.end(), {{0, 0, terrain}, {200, top - 1, terrain}, {397, raw.h - 1, terrain}});
  for (const auto& p : probes) {
    EXPECT_EQ(raw.at(p.x, p.y), p.want) << p.x << "," << p.y << " of " << raw.w << "x" << raw.h;
    EXPECT_EQ(shown.at(p.x, p.y), p.want) << p.x << "," << p.y;
  }
}

#ifdef VASK_KD1_PROGRAM_WITHOUT_CODE
// A build without a game-1 image: the program says so first, whatever it is given.
TEST_F(Kd1Process, WithoutTranslatedCodeTheProgramSaysSo) {
  ChildResult r = run(3, {}, VASK_KD1_SYNTH_IMAGE, VASK_KD1_PROGRAM_WITHOUT_CODE);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "no translated game-1 code; configure with -DVASK_KD1_ROM=<your image>\n");
}
#endif

}  // namespace
