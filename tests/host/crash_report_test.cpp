// The crash report's symbol table over small symbol files (the line rules,
// sorting, the lookup window, a missing file keeping the table) and the
// block trail's ring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/host/crash_report.h"

namespace {

// Binary mode keeps the "\r\n" in the text as written. The temporary stream closes at the end of
// its statement, so the file is complete before the path is returned.
std::string write_file(const std::string& name, const std::string& text) {
  const char* dir = getenv("GENESIS_USER_DIR");
  const std::string path = std::string(dir ? dir : "/tmp") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Turns a null lookup result into "(none)", since a std::string must not be built from null.
std::string name_at(uint32_t address) {
  const char* name = crash_report_lookup(address);
  return name ? name : "(none)";
}

TEST(CrashReportSymbols, LineRulesAndLookupWindow) {
  const std::string path = write_file("symbols.csv",
                                      "address,name\n"
                                      "# comment\n"
                                      "   \t\n"
                                      "addr,x\n"
                                      "0x2000,b\n"
                                      "  1000,a\r\n"
                                      "0x1234, spaced \t,third\n"
                                      "nocomma\n"
                                      "zz,not an address\n"
                                      "0,zero\n"
                                      "0x3000,\n");
  // The four are b, a, " spaced" and zero, given out of address order. "1000" without 0x is still
  // read as hex, and the row with an empty name is not counted.
  ASSERT_EQ(crash_report_load_symbols(path.c_str()), 4);
  // A name reaches 0x100 bytes past its address, inclusive: 0x1234 + 0x100 = 0x1334 still finds "
  // spaced", 0x1335 nothing.
  const struct {
    uint32_t address;
    const char* name;
  } cases[] = {
      {0x0000, "zero"},   {0x0100, "zero"},     {0x0101, "(none)"}, {0x1000, "a"},     {0x1100, "a"},
      {0x1101, "(none)"}, {0x1234, " spaced"},  {0x1334, " spaced"}, {0x1335, "(none)"}, {0x1FFF, "(none)"},
      {0x2000, "b"},      {0x2100, "b"},        {0x3000, "(none)"}, {0xFFFFFFFF, "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(name_at(c.address), c.name) << std::hex << c.address;
  // A file that does not open keeps the table; an empty one empties it.
  EXPECT_EQ(crash_report_load_symbols((path + ".missing").c_str()), 0);
  EXPECT_EQ(name_at(0x1000), "a");
  // The load returns 0 here as for the missing file, so only the lookup tells the two apart.
  EXPECT_EQ(crash_report_load_symbols(write_file("empty.csv", "").c_str()), 0);
  EXPECT_EQ(name_at(0x1000), "(none)");
}

TEST(CrashReportTrail, NewestSixtyFourOldestFirst) {
  uint32_t out[70];
  uint32_t total = 99;
  // Needs a trail nothing has recorded into yet in this process. The 99 shows that the total is
  // written even when no block is returned.
  EXPECT_EQ(crash_report_recent_blocks(out, 70, &total), 0u);
  EXPECT_EQ(total, 0u);
  for (uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(crash_report_record_block(0x100 * i), i);
  // With room for two of three blocks the oldest is left out, while the total still counts it.
  ASSERT_EQ(crash_report_recent_blocks(out, 2, &total), 2u);
  EXPECT_EQ(out[0], 0x200u);
  EXPECT_EQ(out[1], 0x300u);
  EXPECT_EQ(total, 3u);
  for (uint32_t i = 4; i <= 100; ++i) crash_report_record_block(0x100 * i);
  ASSERT_EQ(crash_report_recent_blocks(out, 70, nullptr), 64u);
  // After 100 records the oldest kept is 100 - 64 + 1 = 37, so out[0] is 0x2500 and out[63] is
  // 0x6400.
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(out[i], 0x100 * (37 + i)) << i;
}

}  // namespace
