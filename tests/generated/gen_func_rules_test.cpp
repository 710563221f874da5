// The whole-function form's entry rules on a hand-assembled image: vectors,
// call targets, a code address loaded into a register, the instruction after
// a line-F word, and what must not become a routine (an address loaded into
// a register that points at zero padding, an instruction inside another
// routine's flow).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "runtime/generated/gen/gen_func.h"

namespace {

void put(GenImage* img, uint32_t at, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) {
    img->bytes[at] = (uint8_t)(w >> 8);
    img->bytes[at + 1] = (uint8_t)w;
    at += 2;
  }
}

struct Program {
  GenImage img;
  GenFuncConfig cfg;
  GenFuncProgram prog;
};

// $200: LEA $210(PC),A1 / JSR (A1) / LEA $300(PC),A0 / BSR.W $21C / RTS
// $210: MOVEQ #1,D0 / RTS            (reached only through A1)
// $21C: MOVEQ #2,D0 / BRA.W $214
// $214: line F, then $216: RTS
// $240: RTE                          (TRAP #0's handler)
// $300 on: zero padding
void build(Program* p, const std::set<uint32_t>& hooks = {}) {
  p->img.base = 0;
  p->img.bytes.assign(0x8000, 0);
  put(&p->img, 0x000, {0x00FF, 0x8000, 0x0000, 0x0200});
  put(&p->img, 0x080, {0x0000, 0x0240});
  put(&p->img, 0x200, {0x43FA, 0x000E, 0x4E91, 0x41FA, 0x00FA, 0x6100, 0x0010, 0x4E75});
  put(&p->img, 0x210, {0x7001, 0x4E75});
  put(&p->img, 0x214, {0xF123, 0x4E75});
  put(&p->img, 0x21C, {0x7002, 0x6000, 0xFFF4});
  put(&p->img, 0x240, {0x4E73});
  gen_image_bind(&p->img);
  p->cfg.prefix = "rules";
  p->cfg.name = "rules";
  p->cfg.image_size = 0;
  p->cfg.code = {{0x200, 0x8000, GEN_SPAN_DENSE}};
  p->cfg.limit = 0x8000;
  p->cfg.layout = GenFuncLayout{0, 0, 0};
  ASSERT_EQ(gen_func_find_routines(p->cfg, &p->img, hooks, &p->prog), 1);
}

TEST(GenFuncRules, EntriesFromTheImage) {
  Program p;
  build(&p);
  std::set<uint32_t> entries;
  for (const auto& kv : p.prog.entries) entries.insert(kv.first);
  EXPECT_EQ(entries, (std::set<uint32_t>{0x200, 0x210, 0x216, 0x21C, 0x240}));
  EXPECT_EQ(p.prog.entries.at(0x200), (uint32_t)GEN_ENTRY_VECTOR);
  EXPECT_EQ(p.prog.entries.at(0x21C), (uint32_t)GEN_ENTRY_CALL);
  EXPECT_EQ(p.prog.entries.at(0x210), (uint32_t)GEN_ENTRY_ADDRESS);
  EXPECT_EQ(p.prog.entries.at(0x216), (uint32_t)GEN_ENTRY_LINE_F);
  EXPECT_EQ(p.prog.entries.at(0x240), (uint32_t)GEN_ENTRY_VECTOR);
  // The line-F word belongs to the routine that branches to it.
  for (const GenFuncRoutine& r : p.prog.routines) {
    if (r.entry == 0x21C) {
      EXPECT_EQ(r.insns, (std::vector<uint32_t>{0x214, 0x21C, 0x21E}));
    }
  }
}

TEST(GenFuncRules, AListedHookSiteIsARoutineOfItsOwn) {
  Program p;
  build(&p, {0x214});
  ASSERT_TRUE(p.prog.entries.count(0x214));
  EXPECT_EQ(p.prog.entries.at(0x214), (uint32_t)GEN_ENTRY_HOOK);
  for (const GenFuncRoutine& r : p.prog.routines) {
    if (r.entry == 0x214) {
      EXPECT_EQ(r.insns, (std::vector<uint32_t>{0x214}));
    }
    if (r.entry == 0x21C) {
      EXPECT_EQ(r.insns, (std::vector<uint32_t>{0x21C, 0x21E}));
    }
  }
}

TEST(GenFuncRules, AHookSiteMustBeALineFWord) {
  Program p;
  p.img.base = 0;
  p.img.bytes.assign(0x1000, 0);
  gen_image_bind(&p.img);
  p.cfg.code = {{0x200, 0x1000, GEN_SPAN_DENSE}};
  p.cfg.limit = 0x1000;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(gen_func_find_routines(p.cfg, &p.img, {0x200}, &p.prog), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("hook site $000200 is not a line-F instruction"),
            std::string::npos);
}

}  // namespace
