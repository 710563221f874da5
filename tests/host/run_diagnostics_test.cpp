// Run diagnostics on data of the test's own: the frame-log line over a
// planted work RAM with the layout's offsets near the end of it (they wrap),
// the VRAM dump's table addresses for a table of register values, and where
// an input-script dump may go.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/run_diagnostics.h"
#include "runtime/host/run_diagnostics_internal.h"
#include "tests/support/text_file.h"

// This program's game: none beyond what the runtime links against.
const GameSpec g_game_spec = {};
const GameLayout g_game_layout = {};

namespace {

std::string line_of(const uint8_t* ram, const GameLayout& layout, uint32_t frame) {
  char out[512];
  const int n = runner_framelog_line(ram, &layout, frame, out, sizeof out);
  return n > 0 ? std::string(out, size_t(n)) : std::string();
}

TEST(RunDiagnosticsFrameLog, FieldsAndWrappingOffsets) {
  static uint8_t ram[65536];
  memset(ram, 0, sizeof ram);
  GameLayout layout = {};
  layout.game_mode_addr = 0xFF0010;
  layout.vblank_flag_addr = 0xFF0011;
  layout.frame_counter_addr = 0xFFFFFE;  // the long's last two bytes wrap to $0000
  layout.first_object_addr = 0xFFFFF0;   // + $24 wraps to $0014
  ram[0x10] = 0x8C;
  ram[0x11] = 0x01;
  ram[0xFFFE] = 0x12, ram[0xFFFF] = 0x34, ram[0x0000] = 0x56, ram[0x0001] = 0x78;
  ram[0xFFF0] = 0xAA, ram[0xFFF1] = 0xBB;
  ram[0xFFF8] = 0x01, ram[0xFFF9] = 0x02;  // xpos
  ram[0x0002] = 0x9A, ram[0x0003] = 0xBC;  // yvel at + $12 (wrapped); xvel at + $10 reads fcnt's low word
  ram[0x0012] = 0x5E;                      // st at + $22 (wrapped)
  ram[0x0014] = 0x77;                      // rtn at + $24 (wrapped)
  ram[0xF628] = 0x4C, ram[0xF629] = 0x4D;
  ram[0xF602] = 1, ram[0xF603] = 2, ram[0xF604] = 3, ram[0xF605] = 4;
  ram[0xB080] = 0xE1, ram[0xB0A4] = 0xE2, ram[0xB088] = 0x0F, ram[0xB089] = 0xF0, ram[0xB09E] = 0x3C;
  ram[0xB140] = 0x11, ram[0xB164] = 0x22, ram[0xB1C0] = 0x33, ram[0xB1E4] = 0x44;
  ram[0xB180] = 0x55, ram[0xB1A4] = 0x66, ram[0xF623] = 0x99;
  uint64_t wh = 0xcbf29ce484222325ull;
  for (uint8_t b : ram) wh = (wh ^ b) * 0x100000001b3ull;
  char hash[17];
  snprintf(hash, sizeof hash, "%016llX", (unsigned long long)wh);
  EXPECT_EQ(line_of(ram, layout, 7),
            std::string("F007 wh=") + hash +
                " mode=8C vbl=01 cnt=4C4D scrl=0000 plc=0000 fcnt=12345678 obj0=AA/BB xpos=0102 ypos=0000 "
                "xvel=5678 yvel=9ABC inrt=0000 rtn=77 log=01/02 phys=03/04 st=5E lk=01 pc=000000 tc=E1/E2 x=0FF0 "
                "tgt=0000 dur=3C bg=11/22 left=33/44 bottom=55/66 tf=99\n");
  EXPECT_EQ(line_of(ram, layout, 12345).substr(0, 6), "F12345") << "at least three digits";
}

TEST(RunDiagnosticsVramDump, TableAddresses) {
  const struct {
    uint8_t r2, r3, r4, r5, r13;
    RunnerVramTables want;
  } cases[] = {
      {0x30, 0x28, 0x07, 0x5E, 0x2E, {0xC000, 0xE000, 0xA000, 0xBC00, 0xB800}},  // the test cartridge's
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, {0xE000, 0xE000, 0xF800, 0xFE00, 0xFC00}},  // cut to 16 bits
      {0x08, 0x02, 0x01, 0x01, 0x01, {0x2000, 0x2000, 0x0800, 0x0200, 0x0400}},
      {0x00, 0x00, 0x00, 0x00, 0x00, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    uint8_t regs[24] = {};
    regs[2] = c.r2, regs[3] = c.r3, regs[4] = c.r4, regs[5] = c.r5, regs[13] = c.r13;
    const RunnerVramTables t = runner_vram_tables(regs);
    EXPECT_EQ(t.plane_a, c.want.plane_a) << int(c.r2);
    EXPECT_EQ(t.plane_b, c.want.plane_b) << int(c.r4);
    EXPECT_EQ(t.window, c.want.window) << int(c.r3);
    EXPECT_EQ(t.sprites, c.want.sprites) << int(c.r5);
    EXPECT_EQ(t.hscroll, c.want.hscroll) << int(c.r13);
  }
}

TEST(RunDiagnosticsDumpPath, RelativeOnlyInsideTheUserFolder) {
  const char* user = getenv("GENESIS_USER_DIR");
  ASSERT_NE(user, nullptr);
  const std::string folder = user;
  const struct {
    const char* path;
    int ok;
  } cases[] = {
      {"ram.bin", 1},        {"dumps/ram.bin", 1}, {"a..b/ram.bin", 1}, {"..ram", 1},
      {"/tmp/ram.bin", 0},   {"\\ram.bin", 0},     {"C:ram.bin", 0},    {"../ram.bin", 0},
      {"dumps/../../x", 0},  {"dumps\\..\\x", 0},  {"..", 0},           {"", 0},
  };
  for (const auto& c : cases) {
    char out[1024];
    EXPECT_EQ(runner_dump_path(c.path, out, sizeof out), c.ok) << c.path;
    EXPECT_EQ(std::string(out), c.ok ? folder + "/" + c.path : std::string(c.path)) << c.path;
  }
  EXPECT_EQ(runner_dump_path(nullptr, nullptr, 0), 0);
}

// The dumps themselves: a refused path gets the failed-to-open line and no
// file; an accepted one holds the work RAM.
TEST(RunDiagnosticsDumpPath, RefusedDumpsWriteNothing) {
  const char* user = getenv("GENESIS_USER_DIR");
  ASSERT_NE(user, nullptr);
  const std::string folder = user;
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
  const std::string outside = folder + "/outside.bin";
  const struct {
    int (*dump)(const char*);
    std::string path, line;
  } cases[] = {
      {runner_write_ram_dump, outside, "[RAMDUMP] failed to open " + outside + "\n"},
      {runner_write_vram_dump, "sub/../outside.bin", "[VRAMDUMP] failed to open sub/../outside.bin\n"},
      {runner_write_ram_dump, "../outside.bin", "[RAMDUMP] failed to open ../outside.bin\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.dump(c.path.c_str()), 0) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_FALSE(exists(outside)) << c.path;
  }
  for (uint32_t i = 0; i < GLUE_RAM_SIZE; ++i) g_ram[i] = uint8_t(i * 7);
  testing::internal::CaptureStderr();
  EXPECT_EQ(runner_write_ram_dump("sub/ram.bin"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[RAMDUMP] wrote " + folder + "/sub/ram.bin\n");
  EXPECT_EQ(slurp(folder + "/sub/ram.bin"), std::string(reinterpret_cast<const char*>(g_ram), GLUE_RAM_SIZE));
}

}  // namespace
