// Generator rules: legality and illegal rows, row cycles, which addresses get
// rows (dense spans, forward runs, differing rows), body sharing, the file
// split and the row-list form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cpu/m68k_decode.h"
#include "runtime/generated/gen/gen_core.h"

namespace {

// An image of the given words at base.
GenImage image_of(uint32_t base, const std::vector<uint16_t>& words, size_t size = 0) {
  GenImage img;
  img.base = base;
  img.bytes.assign(std::max(size, words.size() * 2), 0x4E);  // $4E4E.. (TRAP #14) filler
  for (size_t i = 0; i < words.size(); i++) {
    img.bytes[2 * i] = (uint8_t)(words[i] >> 8);
    img.bytes[2 * i + 1] = (uint8_t)words[i];
  }
  gen_image_bind(&img);
  return img;
}

GenRow translate(const std::vector<uint16_t>& words, uint32_t pc = 0x1000) {
  GenImage img = image_of(pc, words);
  return gen_translate(&img, pc, pc + 0x100);
}

TEST(GenLegality, UndefinedWordsAndOperandsGiveIllegalRows) {
  const std::vector<std::vector<uint16_t>> cases = {
      {0x35C0},          // MOVE.W D0 to mode 7 register 2
      {0x3DC0},          // MOVE.W D0 to mode 7 register 6
      {0x1C08},          // MOVE.B A0,D6
      {0x4A8A},          // TST.L A2
      {0xA000},          // line A
      {0xF123},          // line F
      {0x4AFC},          // ILLEGAL
      {0x4E7A, 0x0801},  // MOVEC
      {0x42C0},          // MOVE from CCR
      {0x5208},          // ADDQ.B #1,A0
      {0x527C, 0x0000},  // ADDQ.W #1,#imm
      {0x303D},          // MOVE.W mode 7 register 5
      {0x4ED0 & 0xFFC7}, // JMP D0 ($4EC0)
      {0x41D8},          // LEA (A0)+,A0
      {0x4280 | 0x08},   // CLR.L A0 ($4288)
      {0x4188},          // CHK.W A0,D0
      {0x13FC, 0x0001, 0x0000, 0x0000} /* MOVE.B #1 to abs.L is legal: checked below */,
  };
  for (size_t i = 0; i + 1 < cases.size(); i++) {
    GenRow r = translate(cases[i]);
    EXPECT_EQ(r.kind, GEN_ROW_ILLEGAL) << std::hex << cases[i][0];
    EXPECT_EQ(r.word_count, 1) << std::hex << cases[i][0];
    EXPECT_EQ(r.cycles, 34u) << std::hex << cases[i][0];
    EXPECT_EQ(r.words[0], cases[i][0]);
  }
  EXPECT_NE(translate(cases.back()).kind, GEN_ROW_ILLEGAL);
}

TEST(GenLegality, InstructionRunningPastTheSpanIsIllegal) {
  GenImage img = image_of(0x1000, {0x4E71, 0x6700});  // BEQ.W needs a second word at the limit
  EXPECT_EQ(gen_translate(&img, 0x1002, 0x1004).kind, GEN_ROW_ILLEGAL);
  EXPECT_NE(gen_translate(&img, 0x1000, 0x1004).kind, GEN_ROW_ILLEGAL);
}

struct CycleCase {
  std::vector<uint16_t> words;
  unsigned cycles;
};

TEST(GenCycles, PublishedTimesWithTheModuleRules) {
  const CycleCase cases[] = {
      {{0x5240}, 4},                         // ADDQ.W #1,D0
      {{0x5280}, 8},                         // ADDQ.L #1,D0
      {{0x5248}, 8},                         // ADDQ.W #1,A0
      {{0x5250}, 12},                        // ADDQ.W #1,(A0)
      {{0x5290}, 20},                        // ADDQ.L #1,(A0)
      {{0x5260}, 14},                        // ADDQ.W #1,-(A0)
      {{0x5268, 0x0010}, 16},                // ADDQ.W #1,d16(A0)
      {{0x57C0}, 6},                         // SEQ D0: the true time
      {{0x57D0}, 12},                        // SEQ (A0)
      {{0x57F9, 0x00FF, 0x0000}, 20},        // SEQ abs.L
      {{0x51C8, 0xFFFE}, 10},                // DBF: the loop-back time
      {{0x6706}, 10},                        // BEQ.S: the taken time
      {{0x6700, 0x0010}, 10},                // BEQ.W
      {{0x6100, 0x0010}, 18},                // BSR
      {{0x2318}, 20},                        // MOVE.L (A0)+,-(A1)
      {{0x3200}, 4},                         // MOVE.W D0,D1
      {{0x10BC, 0x0001}, 12},                // MOVE.B #1,(A0)
      {{0x23F9, 0, 0, 0, 0}, 36},            // MOVE.L abs.L,abs.L
      {{0x7001}, 4},                         // MOVEQ
      {{0xC2C0}, 54},                        // MULU D0,D1
      {{0xC3D0}, 58},                        // MULS (A0),D1
      {{0x82C0}, 140},                       // DIVU D0,D1
      {{0x83C0}, 158},                       // DIVS D0,D1
      {{0x0280, 0, 1}, 16},                  // ANDI.L #,D0
      {{0x0C80, 0, 1}, 14},                  // CMPI.L #,D0
      {{0x0640, 1}, 8},                      // ADDI.W #,D0
      {{0x0650, 1}, 16},                     // ADDI.W #,(A0)
      {{0x0840, 3}, 10},                     // BCHG #3,D0
      {{0x0840, 17}, 12},                    // BCHG #17,D0
      {{0x0880, 35}, 12},                    // BCLR #35,D0 (35 mod 32 = 3)
      {{0x0880, 17}, 14},                    // BCLR #17,D0
      {{0x01C0}, 8},                         // BSET D0,D0
      {{0x0180}, 10},                        // BCLR D0,D0
      {{0x0100}, 6},                         // BTST D0,D0
      {{0x0810, 1}, 12},                     // BTST #1,(A0)
      {{0xE569}, 14},                        // LSL.W D2,D1
      {{0xE5A9}, 16},                        // LSL.L D2,D1
      {{0xE149}, 22},                        // LSL.W #8,D1
      {{0xE3D0}, 12},                        // LSL.W (A0)
      {{0x4E90}, 16},                        // JSR (A0)
      {{0x4EF8, 0x1000}, 10},                // JMP abs.W
      {{0x41E8, 0x0010}, 8},                 // LEA d16(A0),A0
      {{0x4879, 0, 0}, 20},                  // PEA abs.L
      {{0x48E7, 0xFF00}, 72},                // MOVEM.L D0-D7,-(A7)
      {{0x4CDF, 0x00FF}, 76},                // MOVEM.L (A7)+,D0-D7
      {{0x4C98, 0x0003}, 20},                // MOVEM.W (A0)+,D0-D1
      {{0x4E75}, 16},                        // RTS
      {{0x4E73}, 20},                        // RTE
      {{0x4E71}, 4},                         // NOP
      {{0x4E41}, 34},                        // TRAP #1
      {{0x4E50, 0xFFF0}, 16},                // LINK
      {{0x4E58}, 12},                        // UNLK
      {{0x4E70}, 132},                       // RESET
      {{0x4280}, 6},                         // CLR.L D0
      {{0x4290}, 20},                        // CLR.L (A0)
      {{0x4A90}, 12},                        // TST.L (A0)
      {{0x4AD0}, 14},                        // TAS (A0)
      {{0x4AE8, 0x0010}, 18},                // TAS d16(A0)
      {{0x4AC0}, 4},                         // TAS D0
      {{0x46FC, 0x2700}, 16},                // MOVE #,SR
      {{0x40C0}, 6},                         // MOVE SR,D0
      {{0x027C, 0x2700}, 20},                // ANDI #,SR
      {{0xD280}, 8},                         // ADD.L D0,D1
      {{0xD290}, 14},                        // ADD.L (A0),D1
      {{0xD2BC, 0, 1}, 16},                  // ADD.L #,D1
      {{0xD350}, 12},                        // ADD.W D1,(A0)
      {{0xD2C0}, 8},                         // ADDA.W D0,A1
      {{0xD3D0}, 14},                        // ADDA.L (A0),A1
      {{0xB280}, 6},                         // CMP.L D0,D1
      {{0xB3C8}, 6},                         // CMPA.L A0,A1
      {{0xB380}, 8},                         // EOR.L D1,D0
      {{0xC141}, 6},                         // EXG D0,D1
      {{0xD389}, 30},                        // ADDX.L -(A1),-(A1)
      {{0xC308}, 18},                        // ABCD -(A0),-(A1)
      {{0x4880}, 4},                         // EXT.W D0
      {{0x4840}, 4},                         // SWAP D0
      {{0x0188, 0}, 16},                     // MOVEP.W d16(A0),D0
      {{0x4190}, 14},                        // CHK.W (A0),D0
  };
  for (const CycleCase& c : cases) {
    GenRow r = translate(c.words);
    EXPECT_NE(r.kind, GEN_ROW_ILLEGAL) << std::hex << c.words[0];
    EXPECT_EQ(r.cycles, c.cycles) << std::hex << c.words[0];
  }
}

TEST(GenRows, OneWordBranchWithDisplacementFF) {
  GenRow r = translate({0x60FF}, 0x372A4);
  ASSERT_EQ(r.kind, GEN_ROW_BODY);
  EXPECT_EQ(r.word_count, 1);
  EXPECT_NE(r.body.find("0x000372A5u"), std::string::npos) << r.body;
}

TEST(GenRows, ForwardRunsFollowTargetsAndStopAfterIllegal) {
  GenModuleConfig cfg;
  cfg.prefix = cfg.name = "runs";
  cfg.code_base = 0;
  cfg.code_size = 0x100;
  cfg.image_size = 0;
  cfg.row_at_zero = false;
  cfg.diff_module = false;
  cfg.spans = {{0x40, 0x100, GEN_SPAN_RUNS}};
  std::vector<uint16_t> words(0x80, 0x4E71);
  words[0x40 / 2] = 0x5240;  // ADDQ.W #1,D0
  words[0x42 / 2] = 0x6006;  // BRA.S $4A
  words[0x44 / 2] = 0x4AFC;  // ILLEGAL: the run ends here
  words[0x4A / 2] = 0x5280;  // ADDQ.L #1,D0
  words[0x4C / 2] = 0xA000;  // line A: ends the second run
  GenImage img = image_of(0, words);
  std::vector<GenRow> rows = gen_module_rows(cfg, &img, nullptr);
  std::vector<uint32_t> pcs;
  for (const GenRow& r : rows) pcs.push_back(r.pc);
  EXPECT_EQ(pcs, (std::vector<uint32_t>{0x40, 0x42, 0x44, 0x4A, 0x4C}));
}

TEST(GenRows, DenseRowAtTheSpanEndReadsTheImageBeyondIt) {
  GenModuleConfig cfg{"tail", "tail", 0, 0x100, 0, false, false, {{0x20, 0x40, GEN_SPAN_DENSE}}};
  std::vector<uint16_t> words(0x80, 0x4E71);
  words[0x3E / 2] = 0x6700;  // BEQ.W: its displacement word stands at $40
  words[0x40 / 2] = 0x0010;
  GenImage img = image_of(0, words);
  std::vector<GenRow> rows = gen_module_rows(cfg, &img, nullptr);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows.back().pc, 0x3Eu);
  EXPECT_EQ(rows.back().kind, GEN_ROW_BODY);
  EXPECT_EQ(rows.back().word_count, 2);
  EXPECT_EQ(rows.back().words[1], 0x0010);
}

TEST(GenRows, RowAtTheBaseDecodesTheFirstVectorWord) {
  // The game-2 module's configuration with a short span: the row at $000000
  // comes before the span's rows; a stack pointer's high word $00FF is no
  // instruction, so the row is illegal.
  GenModuleConfig cfg = *gen_module_find("kd2step");
  cfg.spans = {{0x200, 0x208, GEN_SPAN_DENSE}};
  std::vector<uint16_t> words(0x104, 0x4E71);
  words[0] = 0x00FF;
  words[1] = 0xFE00;
  GenImage img = image_of(0, words);
  std::vector<GenRow> rows = gen_module_rows(cfg, &img, nullptr);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].pc, 0u);
  EXPECT_EQ(rows[0].kind, GEN_ROW_ILLEGAL);
  EXPECT_EQ(rows[0].words[0], 0x00FF);
  EXPECT_EQ(rows[1].pc, 0x200u);
}

TEST(GenRows, DifferingRowsOfASecondImage) {
  GenModuleConfig cfg;
  cfg.prefix = cfg.name = "diff";
  cfg.code_base = 0;
  cfg.code_size = 0x100;
  cfg.image_size = 0;
  cfg.row_at_zero = false;
  cfg.diff_module = true;
  cfg.spans = {{0x20, 0x100, GEN_SPAN_DENSE}};
  std::vector<uint16_t> words(0x80, 0x4E71);
  GenImage ref = image_of(0, words);
  words[0x20 / 2] = 0x0640;  // ADDI.W #imm,D0: two words
  words[0x22 / 2] = 0x1234;
  GenImage ref2 = image_of(0, words);
  words[0x22 / 2] = 0x5678;  // the variant changes the immediate only
  GenImage var = image_of(0, words);
  std::vector<GenRow> rows = gen_module_rows(cfg, &var, &ref2);
  ASSERT_EQ(rows.size(), 2u);  // the ADDI at $20 and the word $5678 read at $22
  EXPECT_EQ(rows[0].pc, 0x20u);
  EXPECT_EQ(rows[0].words[1], 0x5678);
  EXPECT_EQ(rows[1].pc, 0x22u);
  EXPECT_TRUE(gen_module_rows(cfg, &ref, &ref).empty());
}

TEST(GenRows, IdenticalImagesHaveNoDifferingRowsAtARunEnd) {
  // A two-word instruction at the end of a run's span is an illegal row in the
  // reference; the second image, byte for byte the same, must give the same row.
  GenModuleConfig cfg{"diff", "diff", 0, 0x100, 0, false, true,
                      {{0x20, 0x40, GEN_SPAN_DENSE}, {0x40, 0x50, GEN_SPAN_RUNS}}};
  std::vector<uint16_t> words(0x80, 0x4E71);
  words[0x4E / 2] = 0x6700;  // BEQ.W: its displacement word at $50 is past the run
  words[0x50 / 2] = 0x0010;
  GenImage ref = image_of(0, words);
  GenImage same = image_of(0, words);
  EXPECT_TRUE(gen_module_rows(cfg, &same, &ref).empty());
}

TEST(GenRows, IdenticalWordsShareABodyUnlessAddressDependent) {
  std::vector<GenListEntry> list = {
      {0x1000, {0x5240}}, {0x2000, {0x5240}}, {0x3000, {0x6706}}, {0x4000, {0x6706}}, {0x5000, {0x5240}}};
  std::vector<GenRow> rows = gen_list_rows(list);
  gen_share_bodies(rows);
  EXPECT_EQ(rows[0].function, 0);
  EXPECT_EQ(rows[1].function, 0);
  EXPECT_EQ(rows[2].function, 2);
  EXPECT_EQ(rows[3].function, 3);  // a branch's target depends on its address
  EXPECT_EQ(rows[4].function, 0);
}

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(GenOutput, RowIGoesToFileIMod32AndSharedBodiesOnce) {
  std::string dir = ::testing::TempDir() + "/gen_split";
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  std::vector<uint16_t> words;
  for (int i = 0; i < 100; i++) words.push_back(i % 10 == 3 ? 0x5240 : (uint16_t)(0x6700 | (i & 0x7E)));
  GenModuleConfig cfg{"split", "split", 0, 200, 0, false, false, {{0, 200, GEN_SPAN_DENSE}}};
  GenImage img = image_of(0, words);
  std::vector<GenRow> rows = gen_module_rows(cfg, &img, nullptr);
  gen_share_bodies(rows);
  GenOutput out{dir, "split", "split", 0, 200, 0, 32, true, 1, false, {}};
  ASSERT_EQ(gen_write_module(out, rows), 1);
  std::vector<std::string> parts;
  for (int p = 0; p < 32; p++) {
    char name[64];
    snprintf(name, sizeof name, "/split_part%02d.cpp", p);
    parts.push_back(slurp(dir + name));
  }
  std::vector<std::string> names = gen_function_names("split", rows);
  for (size_t i = 0; i < rows.size(); i++) {
    if (rows[i].kind != GEN_ROW_BODY) continue;
    if (rows[i].function != (int)i) {
      EXPECT_TRUE(names[i].empty());
      continue;
    }
    std::string def = "void " + names[i] + "(StepCpu* cpu) {";
    for (int p = 0; p < 32; p++)
      EXPECT_EQ(parts[(size_t)p].find(def) != std::string::npos, (size_t)p == i % 32) << names[i] << " part " << p;
  }
  std::string data = slurp(dir + "/split_data.cpp");
  EXPECT_NE(data.find("const StepModule split_module = {\"split\", 0x000000u, 0x0000C8u"), std::string::npos);
  EXPECT_NE(data.find("{0x000006u, {0x5240}, 1, 4, split_at_000006}"), std::string::npos);
  EXPECT_NE(data.find("{0x00001Au, {0x5240}, 1, 4, split_at_000006}"), std::string::npos);
}

// Slices: each part's functions in consecutive groups of near-equal size, each
// group inside its own guard, every function once; a part without the macro
// keeps them all.
TEST(GenOutput, SlicesGroupEachPartsFunctionsUnderTheirGuards) {
  std::string dir = ::testing::TempDir() + "/gen_slices";
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  std::vector<uint16_t> words;
  for (int i = 0; i < 200; i++) words.push_back((uint16_t)(0x5040 | ((i % 8) << 9) | (i / 8 % 8)));  // ADDQ.W #q,Dn
  GenModuleConfig cfg{"sl", "sl", 0, 400, 0, false, false, {{0, 400, GEN_SPAN_DENSE}}};
  GenImage img = image_of(0, words);
  std::vector<GenRow> rows = gen_module_rows(cfg, &img, nullptr);
  gen_share_bodies(rows);
  GenOutput out{dir, "sl", "sl", 0, 400, 0, 4, true, 3, false, {}};
  ASSERT_EQ(gen_write_module(out, rows), 1);
  std::vector<std::string> names = gen_function_names("sl", rows);
  for (int p = 0; p < 4; p++) {
    std::string text = slurp(dir + "/sl_part0" + std::to_string(p) + ".cpp");
    std::vector<size_t> per_slice;
    size_t at = 0;
    for (int k = 1; k <= 3; k++) {
      std::string open = "#if !defined(VASK_STEP_SLICE) || VASK_STEP_SLICE == " + std::to_string(k) + "  // of 3\n";
      std::string close = "#endif  // slice " + std::to_string(k) + " of 3\n";
      size_t a = text.find(open, at), b = text.find(close, at);
      ASSERT_NE(a, std::string::npos) << p << " " << k;
      ASSERT_NE(b, std::string::npos) << p << " " << k;
      ASSERT_LT(a, b);
      size_t count = 0;
      for (size_t f = text.find("\nvoid ", a); f != std::string::npos && f < b; f = text.find("\nvoid ", f + 1)) count++;
      per_slice.push_back(count);
      at = b + close.size();
    }
    EXPECT_LE(*std::max_element(per_slice.begin(), per_slice.end()) - *std::min_element(per_slice.begin(), per_slice.end()), 1u);
    for (size_t i = 0; i < rows.size(); i++) {
      if (names[i].empty()) continue;
      std::string def = "void " + names[i] + "(StepCpu* cpu) {";
      size_t first = text.find(def);
      EXPECT_EQ(first != std::string::npos, i % 4 == (size_t)p) << names[i];
      if (first != std::string::npos) {
        EXPECT_EQ(text.find(def, first + 1), std::string::npos) << names[i];
      }
    }
  }
}

// The comment above each step function reads as a disassembler's listing line.
TEST(GenOutput, FunctionCommentIsTheInstructionAsAListingShowsIt) {
  const struct {
    std::vector<uint16_t> words;
    const char* text;
  } kCases[] = {
      {{0x3298}, "MOVE.W (A0)+,(A1)"},
      {{0x217C, 0x1234, 0x5678, 0x0010}, "MOVE.L #$12345678,($10,A0)"},
      {{0x1031, 0x10FE}, "MOVE.B (-$2,A1,D1.W),D0"},
      {{0x3038, 0xF628}, "MOVE.W ($F628).W,D0"},
      {{0x23C1, 0x00FF, 0xF022}, "MOVE.L D1,($00FFF022).L"},
      {{0x3240}, "MOVEA.W D0,A1"},
      {{0x7EFF}, "MOVEQ #-1,D7"},
      {{0x45FA, 0xFFFE}, "LEA ($001000,PC),A2"},
      {{0x303B, 0x8804}, "MOVE.W ($001006,PC,A0.L),D0"},
      {{0x6706}, "BEQ.S $001008"},
      {{0x6600, 0x0010}, "BNE.W $001012"},
      {{0x60FF}, "BRA.S $001001"},
      {{0x6100, 0xFFFE}, "BSR.W $001000"},
      {{0x51C8, 0xFFFC}, "DBF D0,$000FFE"},
      {{0x57C1}, "SEQ D1"},
      {{0x5A9A}, "ADDQ.L #5,(A2)+"},
      {{0x5348}, "SUBQ.W #1,A0"},
      {{0x0C58, 0x4E75}, "CMPI.W #$4E75,(A0)+"},
      {{0x0000, 0x0080}, "ORI.B #$80,D0"},
      {{0x027C, 0xF8FF}, "ANDI #$F8FF,SR"},
      {{0x003C, 0x0012}, "ORI #$12,CCR"},
      {{0xD579, 0x00FF, 0x1000}, "ADD.W D2,($00FF1000).L"},
      {{0x9041}, "SUB.W D1,D0"},
      {{0xB553}, "EOR.W D2,(A3)"},
      {{0xB098}, "CMP.L (A0)+,D0"},
      {{0xD3D0}, "ADDA.L (A0),A1"},
      {{0xD581}, "ADDX.L D1,D2"},
      {{0x9509}, "SUBX.B -(A1),-(A2)"},
      {{0xC308}, "ABCD -(A0),-(A1)"},
      {{0xB308}, "CMPM.B (A0)+,(A1)+"},
      {{0xCFF8, 0x1234}, "MULS.W ($1234).W,D7"},
      {{0x80FC, 0x0003}, "DIVU.W #$0003,D0"},
      {{0x43BC, 0x0064}, "CHK.W #$0064,D1"},
      {{0xE149}, "LSL.W #8,D1"},
      {{0xE569}, "LSL.W D2,D1"},
      {{0xE0D0}, "ASR.W (A0)"},
      {{0x0D70, 0x269E}, "BCHG D6,(-$62,A0,D2.W)"},
      {{0x08F9, 0x0007, 0x00FF, 0x0000}, "BSET #7,($00FF0000).L"},
      {{0x053C, 0x0055}, "BTST D2,#$55"},
      {{0x03CA, 0x0004}, "MOVEP.L D1,($4,A2)"},
      {{0x0308, 0x0002}, "MOVEP.W ($2,A0),D1"},
      {{0x48E7, 0xFFFE}, "MOVEM.L D0-D7/A0-A6,-(A7)"},
      {{0x4CDF, 0x0303}, "MOVEM.L (A7)+,D0-D1/A0-A1"},
      {{0x4A90}, "TST.L (A0)"},
      {{0x4278, 0x1234}, "CLR.W ($1234).W"},
      {{0x48C1}, "EXT.L D1"},
      {{0x4841}, "SWAP D1"},
      {{0x4AD0}, "TAS (A0)"},
      {{0x4804}, "NBCD D4"},
      {{0xC58B}, "EXG D2,A3"},
      {{0x4E56, 0xFFF0}, "LINK A6,#-16"},
      {{0x4E5D}, "UNLK A5"},
      {{0x4E6B}, "MOVE USP,A3"},
      {{0x40C1}, "MOVE SR,D1"},
      {{0x44FC, 0x0004}, "MOVE #$0004,CCR"},
      {{0x4E4F}, "TRAP #15"},
      {{0x4E72, 0x2700}, "STOP #$2700"},
      {{0x4EB9, 0x00FF, 0x0070}, "JSR ($00FF0070).L"},
      {{0x4ED0}, "JMP (A0)"},
      {{0x4879, 0x00FF, 0x0000}, "PEA ($00FF0000).L"},
      {{0x4E75}, "RTS"},
  };
  for (const auto& c : kCases) {
    GenRow r = translate(c.words);
    ASSERT_NE(r.kind, GEN_ROW_ILLEGAL) << c.text;
    EXPECT_EQ(r.text, c.text);
  }
  // As it stands in the step file: address, words, the line, the row cycles.
  std::string dir = ::testing::TempDir() + "/gen_listing";
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  std::vector<GenRow> rows = gen_list_rows({{0x001000, {0x5240}}});
  gen_share_bodies(rows);
  GenOutput out{dir, "listing", "listing", 0, 0, 0, 1, false, 1, false, {}};
  ASSERT_EQ(gen_write_module(out, rows), 1);
  EXPECT_NE(slurp(dir + "/listing_part00.cpp").find("\n// $001000  5240  ADDQ.W #1,D0  (4 cycles)\n"
                                                    "void listing_at_001000(StepCpu* cpu) {\n"),
            std::string::npos);
}

TEST(GenOutput, NamesCarryPrefixAndSixHexDigits) {
  std::vector<GenRow> rows = gen_list_rows({{0xFFE294, {0x5240}}, {0xFFE294, {0x5241}}});
  gen_share_bodies(rows);
  std::vector<std::string> names = gen_function_names("kd2overlay", rows);
  EXPECT_EQ(names[0], "kd2overlay_at_FFE294");
  EXPECT_EQ(names[1], "kd2overlay_at_FFE294_2");  // a row list may repeat an address
}

TEST(GenRowList, RefusesBadLines) {
  const char* bad[] = {"1001 4E71\n", "1000\n", "1000 XYZ\n", "1000 10000\n",
                       "1000 1 2 3 4 5 6 7 8 9 A B C\n", "1000000 4E71\n"};
  for (const char* text : bad) {
    std::string path = ::testing::TempDir() + "/rows_bad.txt";
    FILE* f = fopen(path.c_str(), "w");
    fputs(text, f);
    fclose(f);
    std::vector<GenListEntry> list;
    EXPECT_EQ(gen_list_read(path.c_str(), &list), 0) << text;
  }
  std::string path = ::testing::TempDir() + "/rows_good.txt";
  FILE* f = fopen(path.c_str(), "w");
  fputs("# comment\n\n1000 4E71  # NOP\n001002 6700 0010\n", f);
  fclose(f);
  std::vector<GenListEntry> list;
  ASSERT_EQ(gen_list_read(path.c_str(), &list), 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].pc, 0x1002u);
  EXPECT_EQ(list[1].words, (std::vector<uint16_t>{0x6700, 0x0010}));
}

TEST(GenModules, TableOfBothGames) {
  struct Want {
    const char* prefix;
    uint32_t base, size, dense_rows;
    std::vector<std::pair<uint32_t, uint32_t>> dense, runs;
  } wants[] = {{"kd2step", 0, 0x280000, 200448, {{0x200, 0x62000}}, {}},
               {"kd2overlay", 0xFFE294, 0xD46, 1699, {{0xFFE294, 0xFFEFDA}}, {}},
               {"kd1step", 0, 0x100000, 98048, {{0x200, 0x30000}}, {{0x30000, 0x3518C}}},
               {"kd1jp", 0, 0x100000, 98048, {{0x200, 0x30000}}, {{0x30000, 0x3518C}}}};
  for (const Want& w : wants) {
    const GenModuleConfig* m = gen_module_find(w.prefix);
    ASSERT_NE(m, nullptr) << w.prefix;
    EXPECT_EQ(m->name, w.prefix);
    EXPECT_EQ(m->code_base, w.base);
    EXPECT_EQ(m->code_size, w.size);
    uint32_t dense = 0;
    std::vector<std::pair<uint32_t, uint32_t>> dense_spans, run_spans;
    for (const GenSpan& s : m->spans) {
      if (s.kind == GEN_SPAN_DENSE) dense += (s.end - s.begin) / 2;
      (s.kind == GEN_SPAN_DENSE ? dense_spans : run_spans).emplace_back(s.begin, s.end);
    }
    EXPECT_EQ(dense, w.dense_rows) << w.prefix;
    EXPECT_EQ(dense_spans, w.dense) << w.prefix;
    EXPECT_EQ(run_spans, w.runs) << w.prefix;
  }
  EXPECT_TRUE(gen_module_find("kd2step")->row_at_zero);  // 200,449 rows with the one at $000000
  EXPECT_EQ(gen_module_find("nothing"), nullptr);
}

}  // namespace
