// The crash report's text over a planted work RAM: the address text's three
// forms, the stack walk's offsets, its limit of 12 and the end of work RAM,
// the crash log's blocks, and a bus-watchdog death in a child.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/host/crash_report.h"
#include "runtime/host/game_spec.h"
#include "tests/support/text_file.h"

// This program's game: none beyond what the core links against.
const GameSpec g_game_spec = {};
const GameLayout g_game_layout = {};

namespace {

std::string user_file(const std::string& name) {
  const char* dir = getenv("GENESIS_USER_DIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

std::string load(const std::string& text) {
  const std::string path = user_file("dump_symbols.csv");
  std::ofstream(path, std::ios::binary) << text;
  crash_report_load_symbols(path.c_str());
  return path;
}

std::string report(const M68kCpu* cpu, const char* reason = "test") {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  crash_report_dump(f, reason, cpu, 0xFF0010, 1, 77);
  fclose(f);
  std::string out(text, size);
  free(text);
  return out;
}

void put_long(uint32_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) g_ram[(offset + uint32_t(i)) & 0xFFFFu] = uint8_t(value >> (24 - 8 * i));
}

// The "[SP+..." lines of a report, in order.
std::string walk_lines(const std::string& text) {
  std::string out;
  for (size_t at = text.find("    [SP+"); at != std::string::npos; at = text.find("    [SP+", at + 1))
    out += text.substr(at, text.find('\n', at) + 1 - at);
  return out;
}

class CrashReportText : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(g_ram, 0, GLUE_RAM_SIZE);
    cpu_ = M68kCpu{};
    cpu_.a[7] = 0x00FFF000;
    load("");
  }
  M68kCpu cpu_;
};

TEST_F(CrashReportText, LayoutWithoutSymbols) {
  cpu_.d[3] = 0x12345678;
  cpu_.sr = 0x2700;
  const std::string rule(73, '=');
  const std::string text = report(&cpu_, nullptr);
  const std::string head = "\n" + rule + "\n  CRASH REPORT  frame=77  reason: (unspecified)\n" + rule + "\n";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_NE(text.find("  Last access: WRITE $FF0010\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    D0=$00000000 D1=$00000000 D2=$00000000 D3=$12345678\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    A4=$00000000 A5=$00000000 A6=$00000000 A7=$00FFF000 (SP)\n    SR=$2700\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  Stack walk (A7=$FFF000, scanning for return addresses):\n"
                      "    (no plausible return addresses found in top 256 bytes)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  Symbol table: 0 entries loaded  (call crash_report_load_symbols at startup)\n" + rule +
                      "\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.size() - text.rfind(rule), rule.size() + 1) << "the rule ends the report";
  // Without registers: no stack walk either.
  const std::string bare = report(nullptr);
  EXPECT_EQ(bare.find("Registers"), std::string::npos) << bare;
  EXPECT_EQ(bare.find("Stack walk"), std::string::npos) << bare;
}

// Return addresses (low byte 0, so no straddling read looks like one) at
// A7 + 0, + 4 and + 10, named from a at $1000 and b at $2000.
TEST_F(CrashReportText, StackWalkOffsetsAndAddressText) {
  load("0x1000,a\n0x2000,b\n");
  put_long(0xF000, 0x00001100);
  put_long(0xF004, 0x00001300);
  put_long(0xF00A, 0x00002000);
  put_long(0xF020, 0x00400000);  // above the cartridge ROM
  put_long(0xF024, 0x000001F0);  // in the vector table
  put_long(0xF028, 0xFFFFFFFF);
  const std::string text = report(&cpu_);
  EXPECT_EQ(walk_lines(text),
            "    [SP+$000] $001100 a+256\n"
            "    [SP+$004] $001300\n"
            "    [SP+$00A] $002000 b\n")
      << text;
  EXPECT_NE(text.find("  Symbol table: 2 entries loaded\n"), std::string::npos) << text;
  EXPECT_EQ(crash_report_lookup(0x1101), nullptr);
  EXPECT_STREQ(crash_report_lookup(0x1100), "a");
}

TEST_F(CrashReportText, StackWalkStopsAfterTwelve) {
  for (uint32_t i = 0; i < 13; ++i) put_long(0xF000 + 8 * i, 0x00000400 + 0x100 * i);
  const std::string lines = walk_lines(report(&cpu_));
  size_t count = 0;
  for (size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1)) ++count;
  EXPECT_EQ(count, 12u) << lines;
  EXPECT_NE(lines.find("    [SP+$058] $000F00\n"), std::string::npos) << lines;
}

// The last long inside work RAM is read; nothing past its end (the sanitizer
// build checks the bytes).
TEST_F(CrashReportText, StackWalkStaysInsideWorkRam) {
  put_long(0xFFFC, 0x00001200);
  cpu_.a[7] = 0x00FFFFFA;
  EXPECT_EQ(walk_lines(report(&cpu_)), "    [SP+$002] $001200\n");
  cpu_.a[7] = 0x00FFFFFE;
  const std::string text = report(&cpu_);
  EXPECT_EQ(walk_lines(text), "");
  EXPECT_NE(text.find("(no plausible return addresses found in top 256 bytes)"), std::string::npos) << text;
}

TEST_F(CrashReportText, TwoReportsAppendTwoBlocks) {
  const std::string log = user_file("last_error.log");
  remove(log.c_str());
  crash_report_dump_persistent("first", &cpu_, 0, 0, 1);
  crash_report_dump_persistent("second", nullptr, 0, 0, 2);
  const std::string text = slurp(log);
  size_t headers = 0;
  for (size_t at = text.find("\n\n========== crash @ "); at != std::string::npos;
       at = text.find("\n\n========== crash @ ", at + 1))
    ++headers;
  EXPECT_EQ(headers, 2u) << text;
  EXPECT_LT(text.find("reason: first"), text.find("reason: second")) << text;
  // A disabled log gets nothing more.
  crash_report_set_log_path(nullptr);
  crash_report_dump_persistent("third", nullptr, 0, 0, 3);
  EXPECT_EQ(slurp(log), text);
  crash_report_set_log_path("last_error.log");
}

// A start-up refusal: its text on stderr and, under its own header, in the
// crash log, ended by a line feed whether or not the text had one.
TEST_F(CrashReportText, RefusalsAppendTheirText) {
  const std::string log = user_file("last_error.log");
  remove(log.c_str());
  testing::internal::CaptureStderr();
  crash_report_refusal("ROM size out of range: %lld bytes\n", 0LL);
  crash_report_refusal("%s", "no line feed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ROM size out of range: 0 bytes\nno line feed");
  const std::string text = slurp(log);
  const std::string header = "\n\n========== start-up refused @ ";
  const size_t first = text.find(header), second = text.find(header, first + 1);
  ASSERT_EQ(first, 0u) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find(" ==========\n", first) + 12, second - text.find(" ==========\n", first) - 12),
            "ROM size out of range: 0 bytes\n");
  EXPECT_EQ(text.substr(text.find(" ==========\n", second) + 12), "no line feed\n");
}

// A log that is no regular file (a FIFO nothing reads, a folder) is a log
// that cannot be opened: the refusal is on stderr alone, at once, and the
// thing in the log's place is left as it was.
TEST_F(CrashReportText, ALogThatIsNoFileIsLeftAlone) {
  const std::string log = user_file("last_error.log");
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    remove(log.c_str());
    ASSERT_EQ(fifo ? mkfifo(log.c_str(), 0644) : mkdir(log.c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    crash_report_refusal("'%s' is a folder, not a ROM image\n", "/roms");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "'/roms' is a folder, not a ROM image\n");
    struct stat st {};
    ASSERT_EQ(lstat(log.c_str(), &st), 0);
    EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    remove(log.c_str());
  }
}

// The bus watchdog's fatal path: the report on stderr and in the user
// folder's crash log, then exit code 2.
TEST(CrashReportDeathTest, BusWatchdogLeavesItsReport) {
  const std::string log = user_file("last_error.log");
  remove(log.c_str());
  EXPECT_EXIT(
      {
        for (uint32_t i = 0;; ++i) m68k_read16(0xFF0000 + (i & 0xFFFEu));
      },
      ::testing::ExitedWithCode(2), "CRASH REPORT  frame=0  reason: watchdog: 10000000 bus accesses without yield");
  EXPECT_NE(slurp(log).find("reason: watchdog: 10000000 bus accesses without yield"), std::string::npos);
}

}  // namespace
