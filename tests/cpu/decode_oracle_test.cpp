// The decoder's MC68000 form and its legality rule (m68k_legal_68000, which
// decides the generator's illegal rows) against an independent disassembler,
// and a round trip through an independent assembler.
//
// Sweep: every first word $0000-$FFFF sits in its own 16-byte slot, followed
// by the fixed extension word $7000 (a sane brief-format index word, and on
// its own a one-word MOVEQ, so the disassembler falls back into step before
// the next slot). One objdump run over the whole blob; for each slot its
// legality and, for a legal word, its length must match ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/cpu/m68k_decode.h"

#ifndef VASK_M68K_OBJDUMP
#define VASK_M68K_OBJDUMP ""
#endif
#ifndef VASK_DECODE_ROUNDTRIP_BIN
#define VASK_DECODE_ROUNDTRIP_BIN ""
#endif

namespace {

constexpr uint32_t kSlotWords = 8;
constexpr uint32_t kSlotBytes = kSlotWords * 2;
constexpr uint16_t kExtWord = 0x7000;
constexpr uint32_t kSlots = 0x10000;

RomImage image_of(const std::vector<uint8_t>& bytes) {
  RomImage r{};
  r.data = bytes.data();
  r.size = (uint32_t)bytes.size();
  return r;
}

std::vector<uint8_t> sweep_blob() {
  // One extra slot of filler gives the last word a successor.
  std::vector<uint8_t> blob((kSlots + 1) * kSlotBytes);
  for (uint32_t i = 0; i < (kSlots + 1) * kSlotWords; ++i) {
    uint16_t w = (i % kSlotWords == 0 && i / kSlotWords < kSlots) ? (uint16_t)(i / kSlotWords) : kExtWord;
    blob[2 * i] = (uint8_t)(w >> 8);
    blob[2 * i + 1] = (uint8_t)w;
  }
  return blob;
}

struct ObjInsn {
  bool start = false;  // an instruction begins here
  std::string text;    // mnemonic and operands
};

// Parses "  offset:\tbytes\tmnemonic operands" lines; continuation lines of a
// long instruction carry no mnemonic field.
bool run_objdump(const std::string& tool, const std::string& path, std::vector<ObjInsn>& at) {
  std::string cmd = tool + " -D -z -b binary -m m68k:68000 '" + path + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    char* colon = strchr(line, ':');
    char* tab1 = strchr(line, '\t');
    if (!colon || !tab1 || colon + 1 != tab1) continue;
    char* end = nullptr;
    unsigned long off = strtoul(line, &end, 16);
    if (end != colon || off >= at.size()) continue;
    char* tab2 = strchr(tab1 + 1, '\t');
    if (!tab2) continue;
    std::string text(tab2 + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    at[off].start = true;
    at[off].text = text;
  }
  return pclose(p) == 0;
}

// Deliberate differences from the disassembler, by opcode pattern.
struct Exception {
  uint16_t mask, value;
  const char* reason;
};

const Exception kExceptions[] = {
    {0xF000, 0xF000,
     "line F is the coprocessor interface of later processors: objdump shows FPU and MMU "
     "forms even for the 68000, while every line-F word traps (vector 11) on the MC68000"},
    {0xF1F8, 0x5108,
     "SUBQ.B to an address register: the MC68000 has no byte operation on An; objdump "
     "accepts it for SUBQ only (it refuses ADDQ.B to An)"},
    {0xFFFF, 0x4AFD,
     "$4AFD is objdump's swbeg.l, a switch-table marker of SVR4 compilers, not an MC68000 "
     "instruction"},
};

}  // namespace

TEST(DecodeOracle, LegalityAndLengthAgreeWithObjdumpOnEveryFirstWord) {
  std::string tool = VASK_M68K_OBJDUMP;
  if (tool.empty() || access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "m68k-linux-gnu-objdump not found";

  std::vector<uint8_t> blob = sweep_blob();
  std::string path = ::testing::TempDir() + "decode_sweep_" + std::to_string(getpid()) + ".bin";
  {
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)blob.data(), (std::streamsize)blob.size());
    ASSERT_TRUE(f.good());
  }
  std::vector<ObjInsn> at(blob.size() + 1);
  bool ran = run_objdump(tool, path, at);
  std::remove(path.c_str());
  ASSERT_TRUE(ran) << "objdump failed";

  RomImage img = image_of(blob);
  std::vector<int> used(std::size(kExceptions), 0);
  int unexplained = 0;
  for (uint32_t w = 0; w < kSlots; ++w) {
    uint32_t base = w * kSlotBytes;
    ASSERT_TRUE(at[base].start) << "disassembler out of step at word " << std::hex << w;
    uint32_t next = base + 2;
    while (next < blob.size() && !at[next].start) next += 2;
    bool obj_legal = at[base].text.rfind(".short", 0) != 0;
    uint32_t obj_len = next - base;

    M68kInsn d;
    ASSERT_EQ(m68k_decode_68000(&img, base, &d), 1);
    bool legal = m68k_legal_68000(&d) != 0;
    bool agree = legal == obj_legal && (!legal || d.length == obj_len);
    if (agree) continue;
    bool explained = false;
    for (size_t i = 0; i < std::size(kExceptions); ++i) {
      if ((w & kExceptions[i].mask) == kExceptions[i].value) {
        used[i]++;
        explained = true;
        break;
      }
    }
    if (explained) continue;
    if (++unexplained <= 40) {
      ADD_FAILURE() << std::hex << "word $" << w << ": objdump '" << at[base].text << "' length "
                    << std::dec << obj_len << "; ours op " << d.op << " length " << d.length
                    << (legal ? " legal" : " illegal");
    }
  }
  EXPECT_EQ(unexplained, 0);
  for (size_t i = 0; i < std::size(kExceptions); ++i)
    EXPECT_GT(used[i], 0) << "exception no longer needed: " << kExceptions[i].reason;
}

// The fixture lists each instruction with its offset, its length as the
// assembler emitted it, the expected kind and its branch target.
TEST(DecodeRoundTrip, AssembledInstructionsDecodeToTheirKindLengthAndTarget) {
  std::string path = VASK_DECODE_ROUNDTRIP_BIN;
  if (path.empty()) GTEST_SKIP() << "m68k-linux-gnu-as not found at configure time";
  std::ifstream f(path, std::ios::binary);
  ASSERT_TRUE(f.good()) << path;
  std::vector<uint8_t> bin((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  RomImage img = image_of(bin);
  uint32_t table = rom_read32(&img, 0), table_end = rom_read32(&img, 4);
  ASSERT_LE(table_end, bin.size());
  ASSERT_GT(table_end, table);
  ASSERT_EQ((table_end - table) % 16, 0u);

  bool kinds_seen[M68K_OP_COUNT] = {};
  uint32_t expected_offset = 8;  // the instructions follow one another from the header on
  for (uint32_t e = table; e < table_end; e += 16) {
    uint32_t offset = rom_read32(&img, e), length = rom_read32(&img, e + 4);
    uint32_t op = rom_read32(&img, e + 8);
    int32_t target = (int32_t)rom_read32(&img, e + 12);
    EXPECT_EQ(offset, expected_offset);
    expected_offset = offset + length;
    ASSERT_LT(op, (uint32_t)M68K_OP_COUNT);
    kinds_seen[op] = true;
    for (int strict = 0; strict < 2; ++strict) {
      M68kInsn d;
      ASSERT_EQ(strict ? m68k_decode_68000(&img, offset, &d) : m68k_decode(&img, offset, &d), 1);
      SCOPED_TRACE(::testing::Message() << (strict ? "strict" : "permissive") << " at $" << std::hex
                                        << offset << " word $" << d.words[0]);
      EXPECT_EQ(d.op, op);
      EXPECT_EQ(d.length, length);
      EXPECT_EQ(d.has_target, target != -1 ? 1 : 0);
      if (target != -1) {
        EXPECT_EQ(d.target, target);
      }
      for (int i = 0; i < d.word_count; ++i) EXPECT_EQ(d.words[i], rom_read16(&img, offset + 2 * i));
    }
  }
  EXPECT_EQ(expected_offset, table);
  // Every kind the MC68000 has is in the fixture.
  for (uint32_t k = 1; k < M68K_OP_COUNT; ++k) {
    if (k == M68K_OP_MOVEC) continue;  // not an MC68000 instruction
    EXPECT_TRUE(kinds_seen[k]) << "no fixture instruction of kind " << k;
  }
}
