// The whole-function form's rules on hand-assembled images: the entry rules
// (vectors, call targets, a code address loaded into a register, the
// instruction after a line-F word, and what must not become a routine: an
// address loaded into a register that points at zero padding, an instruction
// inside another routine's flow), the hook-site rule against a given list, and
// which instructions the form treats as poll loops, spans, hook stubs and the
// instrumented routine.
#include <gtest/gtest.h>

#include <set>
#include <string>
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
void build(Program* p, const std::set<uint32_t>* hooks = nullptr) {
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
  const std::set<uint32_t> listed = {0x214};
  build(&p, &listed);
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
  const std::set<uint32_t> listed = {0x200};
  EXPECT_EQ(gen_func_find_routines(p.cfg, &p.img, &listed, &p.prog), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("hook site $000200 is not a line-F instruction"),
            std::string::npos);
}

// Routines named by exception vectors 2 on, one each:
//   $230  line F $F010, RTS                 a hook site by the rule
//   $250  line F $F020, ILLEGAL             not one: no instruction after it
//   $260  line F $FFFF, RTS                 not one: the fill of erased ROM
//   $400  TST.B $FF028A / BNE.S $400 / RTS  a poll loop
//   $410  MOVE.B $FF0000,D0 / TST.W $FF0018 / BEQ.S $410 / RTS   no poll loop: three instructions
//   $420  TST.W D0 / BNE.S $420 / RTS       no poll loop: a register
//   $500  MOVEQ #3,D0 / ADD.L D1,D0 / SWAP D0 / ADDQ.L #1,D0 / RTS   one span: 4 instructions, 24 cycles
//   $520  nine MOVEQ / RTS                  spans of 7 and 2
//   $540  MOVEQ / MOVE.W D0,$FF0000 / MOVEQ / MOVEQ / RTS           memory ends a run: one span of 2
//   $560  MOVEQ / MOVEQ / 1: MOVEQ / MOVEQ / DBF D7,1b / RTS        a branch target starts a new one
//   $580  MOVEQ / DIVU D1,D0 / MOVEQ / RTS   a division that may trap is no span member
void build_forms(Program* p, const GenFuncConfig& form, const std::set<uint32_t>* hooks = nullptr) {
  p->img.base = 0;
  p->img.bytes.assign(0x8000, 0);
  const uint32_t entries[] = {0x230, 0x250, 0x260, 0x400, 0x410, 0x420, 0x500, 0x520, 0x540, 0x560, 0x580};
  put(&p->img, 0x000, {0x00FF, 0x8000});
  uint32_t v = 2;
  for (uint32_t e : entries) put(&p->img, 4 * v++, {0x0000, (uint16_t)e});
  put(&p->img, 0x230, {0xF010, 0x4E75});
  put(&p->img, 0x250, {0xF020, 0x4AFC});
  put(&p->img, 0x260, {0xFFFF, 0x4E75});
  put(&p->img, 0x400, {0x4A39, 0x00FF, 0x028A, 0x66F8, 0x4E75});
  put(&p->img, 0x410, {0x1039, 0x00FF, 0x0000, 0x4A79, 0x00FF, 0x0018, 0x67F2, 0x4E75});
  put(&p->img, 0x420, {0x4A40, 0x66FC, 0x4E75});
  put(&p->img, 0x500, {0x7003, 0xD081, 0x4840, 0x5280, 0x4E75});
  put(&p->img, 0x520, {0x7001, 0x7202, 0x7403, 0x7604, 0x7805, 0x7A06, 0x7C07, 0x7E08, 0x7009, 0x4E75});
  put(&p->img, 0x540, {0x7001, 0x33C0, 0x00FF, 0x0000, 0x7202, 0x7403, 0x4E75});
  put(&p->img, 0x560, {0x7001, 0x7202, 0x7403, 0x7604, 0x51CF, 0xFFFA, 0x4E75});
  put(&p->img, 0x580, {0x7001, 0x80C1, 0x7402, 0x4E75});
  gen_image_bind(&p->img);
  p->cfg = form;
  p->cfg.prefix = "forms";
  p->cfg.name = "forms";
  p->cfg.code = {{0x200, 0x8000, GEN_SPAN_DENSE}};
  p->cfg.limit = 0x8000;
  ASSERT_EQ(gen_func_find_routines(p->cfg, &p->img, hooks, &p->prog), 1);
}

GenFuncConfig form(bool hook_rule, bool poll_yields, uint32_t instrumented) {
  GenFuncConfig c;
  c.image_size = 0;
  c.layout = GenFuncLayout{0, 0, 0};
  c.hook_rule = hook_rule;
  c.poll_yields = poll_yields;
  c.instrumented = instrumented;
  return c;
}

std::string text_of(const Program& p, uint32_t entry, GenFuncCounts* counts = nullptr) {
  for (const GenFuncRoutine& r : p.prog.routines)
    if (r.entry == entry) return gen_func_emit(p.cfg, p.prog, r, nullptr, counts);
  ADD_FAILURE() << "no routine at " << std::hex << entry;
  return "";
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(GenFuncRules, HookSitesByTheRuleOrByTheList) {
  const std::set<uint32_t> none, one = {0x250};
  struct Case {
    const char* what;
    bool rule;
    const std::set<uint32_t>* listed;
    std::set<uint32_t> sites;
  };
  const Case cases[] = {
      {"the rule", true, nullptr, {0x230}},
      {"a form without hook sites", false, nullptr, {}},
      {"an empty list", true, &none, {}},
      {"a list", true, &one, {0x250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program p;
    build_forms(&p, form(c.rule, true, 0), c.listed);
    EXPECT_EQ(p.prog.hook_sites, c.sites);
    // A hook stub asks the hook before it traps; any other line-F word traps.
    for (uint32_t at : {0x230u, 0x250u, 0x260u}) {
      GenFuncCounts counts{};
      const std::string text = text_of(p, at, &counts);
      char trap[64];
      snprintf(trap, sizeof trap, "m68k_illegal_trap(0x%06Xu, 0x", at);
      EXPECT_EQ(occurrences(text, trap), 1u) << text;
      EXPECT_EQ(occurrences(text, "genesis_game_instruction_hook"), c.sites.count(at)) << text;
      EXPECT_EQ(counts.hook_stubs, c.sites.count(at));
    }
  }
}

TEST(GenFuncRules, OnlyATstOfMemoryAndABranchBackToItIsAPollLoop) {
  for (bool yields : {true, false}) {
    Program p;
    build_forms(&p, form(true, yields, 0));
    EXPECT_EQ(occurrences(text_of(p, 0x400), "glue_yield_for_interrupt_poll();"), yields ? 1u : 0u);
    EXPECT_EQ(occurrences(text_of(p, 0x410), "glue_yield_for_interrupt_poll"), 0u);
    EXPECT_EQ(occurrences(text_of(p, 0x420), "glue_yield_for_interrupt_poll"), 0u);
  }
}

TEST(GenFuncRules, SpansAreRunsOfRegisterOnlyInstructions) {
  Program p;
  build_forms(&p, form(true, true, 0));
  struct Case {
    uint32_t entry;
    std::vector<std::string> spans;  // the arguments of each span's test, in order
  };
  const Case cases[] = {
      {0x500, {"4u, 24u"}},
      {0x520, {"7u, 28u", "2u, 8u"}},
      {0x540, {"2u, 8u"}},
      {0x560, {"2u, 8u", "2u, 8u"}},
      {0x580, {}},
  };
  for (const Case& c : cases) {
    GenFuncCounts counts{};
    const std::string text = text_of(p, c.entry, &counts);
    SCOPED_TRACE(text);
    EXPECT_EQ(counts.spans, c.spans.size());
    EXPECT_EQ(occurrences(text, "vfg_span_room("), c.spans.size());
    size_t at = 0;
    for (const std::string& args : c.spans) {
      at = text.find("vfg_span_room(" + args + ")", at);
      ASSERT_NE(at, std::string::npos) << args;
      EXPECT_NE(text.find("vfg_span_charge(" + args + ")", at), std::string::npos) << args;
      at++;
    }
  }
}

TEST(GenFuncRules, OnlyTheInstrumentedRoutineCountsItsEntries) {
  Program p;
  build_forms(&p, form(true, true, 0x500));
  for (const GenFuncRoutine& r : p.prog.routines)
    EXPECT_EQ(occurrences(text_of(p, r.entry), "g_native_instrument_count += 1;"), r.entry == 0x500 ? 1u : 0u)
        << std::hex << r.entry;
}

}  // namespace
