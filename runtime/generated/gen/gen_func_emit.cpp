// Function bodies of the whole-function form: one C++ function per routine.
//
// Each instruction is its effect (the step families' bodies emitted for
// whole-function code, or the control transfers below), then its accounting
// (vfg_charge with the row's cycles). Branches inside the routine are gotos;
// control that reaches another routine is a tail transfer through the
// innermost frame; calls are native calls under a frame of their own. A
// routine with a call or a counted stack operation keeps the split-stack
// count: `carried` from the routine's earlier pieces and `delta` of its own.
// Besides: hook stubs at hook sites, a yield on the back edge of a poll loop
// (a TST of memory and a conditional branch back to it), runs of 2 to
// SPAN_MAX register-only instructions emitted twice (per instruction, and as
// one batch charged at once when nothing in between could act), and the
// entry counter of the form's instrumented routine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/generated/gen/gen_family.h"
#include "runtime/generated/gen/gen_func.h"

namespace {

enum : uint32_t {
  ADDR_MASK = 0xFFFFFF,
  EA_POSTINC_A7 = 0x1F,  // (A7)+
  EA_PREDEC_A7 = 0x27,   // -(A7)
  EA_A7 = 0x0F,          // A7 itself
  EA_PC_INDEX = 0x3B,    // d8(PC,Xn)
  TRAP_VECTOR_BASE = 32,
  SPAN_MAX = 7,          // instructions in one span
  EA_MODE_MEMORY = 2,    // modes from (An) on address memory
};

std::string hex6(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%06X", v & ADDR_MASK);
  return buf;
}

std::string addr(uint32_t v) { return "0x" + hex6(v) + "u"; }
std::string label(uint32_t pc) { return "L_" + hex6(pc); }

int cond_of(const M68kInsn& in) { return (in.words[0] >> 8) & 15; }

// Bytes a counted stack operation moves: > 0 popped, < 0 pushed, 0 not counted.
int32_t counted_stack_bytes(const GenFuncInsn& fi) {
  if (fi.row.kind != GEN_ROW_BODY) return 0;
  const M68kInsn& in = fi.insn;
  const int32_t unit = (int32_t)gen_size_bytes(in.size);
  switch (in.op) {
    case M68K_OP_MOVE:
    case M68K_OP_MOVEA: {
      int32_t n = 0;
      const int32_t step = in.size == M68K_SIZE_BYTE ? 2 : unit;  // A7 stays even
      if (in.ea == EA_POSTINC_A7) n += step;
      if (in.op == M68K_OP_MOVE && in.dest_ea == EA_PREDEC_A7) n -= step;
      return n;
    }
    case M68K_OP_MOVEM: {
      int32_t regs = 0;
      for (int i = 0; i < 16; ++i) regs += (in.words[1] >> i) & 1;
      if (in.ea == EA_PREDEC_A7) return -regs * unit;
      if (in.ea == EA_POSTINC_A7) return regs * unit;
      return 0;
    }
    case M68K_OP_PEA: return -4;
    case M68K_OP_ADDQ: return in.ea == EA_A7 ? (int32_t)in.imm : 0;
    case M68K_OP_SUBQ: return in.ea == EA_A7 ? -(int32_t)in.imm : 0;
    default: return 0;
  }
}

bool is_call(const GenFuncInsn& fi) {
  if (fi.row.kind != GEN_ROW_BODY) return false;
  return fi.insn.op == M68K_OP_BSR || fi.insn.op == M68K_OP_JSR || fi.insn.op == M68K_OP_TRAP;
}

// Words of a body that leave the registers: memory, the execution core, the
// dispatch runtime, traps, returns and PC.
bool register_only(const std::string& body) {
  static const char* const kOutside[] = {"m68k_", "vfg_", "glue_", "ferrox_", "return", "g_cpu.pc", "g_rte", "exit",
                                         "abort"};
  for (const char* w : kOutside)
    if (body.find(w) != std::string::npos) return false;
  return true;
}

// Lines indented by n more blanks.
std::string indent(const std::string& text, size_t n) {
  const std::string pad(n, ' ');
  std::string s;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    s += pad + text.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return s;
}

class Emitter {
 public:
  Emitter(const GenFuncConfig& cfg, const GenFuncProgram& prog, const GenFuncRoutine& r,
          std::vector<uint32_t>* unknown, GenFuncCounts* counts)
      : cfg_(cfg), prog_(prog), r_(r), unknown_(unknown), counts_(counts) {
    for (uint32_t pc : r.insns) {
      const GenFuncInsn& fi = insn(pc);
      if (is_call(fi) || counted_stack_bytes(fi) != 0) split_ = true;
    }
  }

  std::string emit() {
    find_labels();
    std::string f;
    const GenFuncInsn& last = insn(r_.insns.back());
    char head[160];
    snprintf(head, sizeof head, "\n// $%06X: %zu instructions, $%06X-$%06X\n", r_.entry, r_.insns.size(),
             r_.insns.front(), (last.next - 1) & ADDR_MASK);
    f += head;
    f += "void " + gen_func_name(r_.entry) + "(void) {\n";
    if (cfg_.instrumented && r_.entry == cfg_.instrumented) f += "  g_native_instrument_count += 1;\n";
    if (prog_.hook_sites.count(r_.entry)) return f + hook_stub(insn(r_.entry)) + "}\n";
    if (split_) {
      f += "  [[maybe_unused]] const int32_t carried = (int32_t)g_split_sp_popped;\n";
      f += "  g_split_sp_popped = 0;\n";
      f += "  [[maybe_unused]] int32_t delta = 0;\n";
    }
    if (r_.insns.front() != r_.entry) f += "  goto " + label(r_.entry) + ";\n";
    for (size_t i = 0; i < r_.insns.size();) {
      const GenFuncInsn& fi = insn(r_.insns[i]);
      if (labels_.count(fi.pc)) f += label(fi.pc) + ":\n";
      const size_t n = span_length(i);
      if (n >= 2) {
        f += span(i, n);
        i += n;
        continue;
      }
      const uint32_t following = i + 1 < r_.insns.size() ? r_.insns[i + 1] : 0xFFFFFFFFu;
      f += listing(fi);
      f += instruction(fi, following);
      ++i;
    }
    f += "}\n";
    return f;
  }

 private:
  const GenFuncInsn& insn(uint32_t pc) const { return prog_.code.at(pc); }
  bool mine(uint32_t pc) const { return std::binary_search(r_.insns.begin(), r_.insns.end(), pc); }
  bool entry(uint32_t pc) const { return prog_.entries.count(pc) != 0; }
  uint32_t following_of(size_t i) const { return i + 1 < r_.insns.size() ? r_.insns[i + 1] : 0xFFFFFFFFu; }

  // "  // $000200  4E71\n"
  static std::string listing(const GenFuncInsn& fi) {
    std::string s = "  // $" + hex6(fi.pc) + " ";
    for (int w = 0; w < fi.row.word_count; ++w) {
      char buf[8];
      snprintf(buf, sizeof buf, " %04X", fi.row.words[w]);
      s += buf;
    }
    return s + "\n";
  }

  // A hook site: the game's instruction hook first; when it handled the
  // word, what follows is its business. Otherwise the word traps as any
  // line-F word does.
  std::string hook_stub(const GenFuncInsn& fi) {
    if (counts_) counts_->hook_stubs++;
    return listing(fi) + "  if (genesis_game_instruction_hook(" + addr(fi.pc) + ") != 0) return;\n" +
           charge(fi, "  ") + "  m68k_illegal_trap(" + addr(fi.pc) + ", " + hex4(fi.row.words[0]) + ");\n";
  }

  // The body of an instruction a span may hold (register-only, through its
  // family), or false.
  bool span_body(const GenFuncInsn& fi, std::string* body) {
    if (fi.row.kind != GEN_ROW_BODY || special(fi.insn)) return false;
    return family_body(fi, body) && register_only(*body);
  }

  // Instructions of the span starting at index i: consecutive register-only
  // instructions, each falling into the next, none but the first a branch
  // target. Below 2 there is none.
  size_t span_length(size_t i) {
    size_t n = 0;
    std::string body;
    while (i + n < r_.insns.size() && n < SPAN_MAX) {
      const GenFuncInsn& fi = insn(r_.insns[i + n]);
      if (n > 0 && (labels_.count(fi.pc) || insn(r_.insns[i + n - 1]).next != fi.pc)) break;
      if (!span_body(fi, &body)) break;
      ++n;
    }
    return n;
  }

  // The counted stack bytes of a span instruction (ADDQ/SUBQ on A7).
  static std::string stack_count(const GenFuncInsn& fi) {
    const int32_t moved = counted_stack_bytes(fi);
    if (moved > 0) return "  delta += " + std::to_string(moved) + ";\n";
    if (moved < 0) return "  delta -= " + std::to_string(-moved) + ";\n";
    return "";
  }

  // A span of n instructions from index i: the batch when vfg_span_room
  // finds that no per-instruction vblank check inside it could act, else
  // instruction by instruction.
  std::string span(size_t i, size_t n) {
    if (counts_) counts_->spans++;
    unsigned cycles = 0;
    std::string batch, single, s;
    for (size_t k = 0; k < n; ++k) {
      const GenFuncInsn& fi = insn(r_.insns[i + k]);
      std::string body;
      span_body(fi, &body);
      s += listing(fi);
      const std::string effect = (needs_block(body) ? block(unindent(body)) : body) + stack_count(fi);
      batch += effect;
      single += effect + charge(fi, "  ");
      cycles += fi.row.cycles;
    }
    const std::string args = std::to_string(n) + "u, " + std::to_string(cycles) + "u";
    s += "  if (vfg_span_room(" + args + ")) {\n";
    s += indent(batch, 2) + "    vfg_span_charge(" + args + ");\n";
    s += "  } else {\n" + indent(single, 2) + "  }\n";
    const GenFuncInsn& last = insn(r_.insns[i + n - 1]);
    return s + fall(last, following_of(i + n - 1));
  }

  // Instructions emitted by instruction() itself rather than by a family.
  static bool special(const M68kInsn& in) {
    switch (in.op) {
      case M68K_OP_BRA:
      case M68K_OP_BCC:
      case M68K_OP_DBCC:
      case M68K_OP_BSR:
      case M68K_OP_JSR:
      case M68K_OP_JMP:
      case M68K_OP_RTS:
      case M68K_OP_RTR:
      case M68K_OP_RTE:
      case M68K_OP_TRAP:
      case M68K_OP_ANDI_SR:
      case M68K_OP_ORI_SR:
      case M68K_OP_EORI_SR:
      case M68K_OP_STOP:
      case M68K_OP_RESET: return true;
      case M68K_OP_MOVE_SR: return !in.from_status;
      default: return false;
    }
  }

  // A Bcc back to the TST of memory just before it: a poll loop.
  bool poll_loop(const GenFuncInsn& fi) const {
    if (!cfg_.poll_yields) return false;
    const uint32_t t = (uint32_t)fi.insn.target & ADDR_MASK;
    if (!mine(t)) return false;
    const GenFuncInsn& tst = insn(t);
    return tst.row.kind == GEN_ROW_BODY && tst.insn.op == M68K_OP_TST && tst.next == fi.pc &&
           ((tst.insn.ea >> 3) & 7) >= EA_MODE_MEMORY;
  }

  // Where local flow leaves an instruction, and which need a label.
  void find_labels() {
    if (r_.insns.front() != r_.entry) labels_.insert(r_.entry);
    for (size_t i = 0; i < r_.insns.size(); ++i) {
      const GenFuncInsn& fi = insn(r_.insns[i]);
      const uint32_t following = i + 1 < r_.insns.size() ? r_.insns[i + 1] : 0xFFFFFFFFu;
      if (falls(fi) && mine(fi.next) && fi.next != following) labels_.insert(fi.next);
      uint32_t t;
      if (local_target(fi, &t) && mine(t)) labels_.insert(t);
    }
  }

  static bool falls(const GenFuncInsn& fi) {
    if (fi.row.kind != GEN_ROW_BODY) return false;
    switch (fi.insn.op) {
      case M68K_OP_BRA:
      case M68K_OP_JMP:
      case M68K_OP_RTS:
      case M68K_OP_RTE:
      case M68K_OP_RTR: return false;
      default: return true;
    }
  }

  // Branch targets and constant jump targets (the latter loop when they are
  // the routine's own entry).
  static bool local_target(const GenFuncInsn& fi, uint32_t* t) {
    if (fi.row.kind != GEN_ROW_BODY) return false;
    const uint32_t op = fi.insn.op;
    if (op == M68K_OP_BRA || op == M68K_OP_BCC || op == M68K_OP_DBCC ||
        (op == M68K_OP_JMP && fi.insn.has_target)) {
      *t = (uint32_t)fi.insn.target & ADDR_MASK;
      return true;
    }
    return false;
  }

  // Continue at t after the instruction's accounting: a goto inside the
  // routine, else a tail transfer (to a known function, or by address).
  std::string go(uint32_t t, const std::string& in) const {
    if (mine(t)) return in + "goto " + label(t) + ";\n";
    std::string s;
    if (split_) s += in + "g_split_sp_popped += (uint32_t)(carried + delta);\n";
    if (entry(t)) s += in + "ferrox_tail_native(" + addr(t) + ", " + gen_func_name(t) + ");\n";
    else s += in + "ferrox_tail_call(" + addr(t) + ");\n";
    return s + in + "return;\n";
  }

  static std::string charge(const GenFuncInsn& fi, const std::string& in) {
    return in + "vfg_charge(" + std::to_string(fi.row.cycles) + "u);\n";
  }

  // The family body of an instruction for whole-function code, indented.
  bool family_body(const GenFuncInsn& fi, std::string* out) {
    GenFamilyFn fn = gen_family_for(fi.insn.op);
    if (!fn) return false;
    GenBody b{};
    b.insn = &fi.insn;
    b.pc = fi.pc;
    b.next_pc = fi.next;
    gen_set_target(GEN_TARGET_FUNC);
    const bool ok = fn(b);
    gen_set_target(GEN_TARGET_STEP);
    if (!ok) return false;
    if (b.text.find("cpu->") != std::string::npos || b.text.find("m68k_step_") != std::string::npos) {
      fprintf(stderr, "gen: the body at $%06X names the step CPU in whole-function code:\n%s", fi.pc, b.text.c_str());
      abort();
    }
    *out = b.text;
    return true;
  }

  // Text emitted by an operand emitter for whole-function code (address
  // computations), and the expression it returned.
  static std::string address_of(const GenFuncInsn& fi, std::string* setup) {
    GenBody b{};
    b.insn = &fi.insn;
    b.pc = fi.pc;
    b.next_pc = fi.next;
    gen_set_target(GEN_TARGET_FUNC);
    const GenOperand op = gen_operand(b, fi.insn.ea, M68K_SIZE_LONG, 1);
    const std::string e = gen_address(b, op);
    gen_set_target(GEN_TARGET_STEP);
    *setup = b.text;
    return e;
  }

  // Lines written at indentation 0, as a block of the function body.
  static std::string block(const std::string& lines) {
    std::string s = "  {\n";
    size_t at = 0;
    while (at < lines.size()) {
      size_t end = lines.find('\n', at);
      if (end == std::string::npos) end = lines.size();
      s += "    " + lines.substr(at, end - at) + "\n";
      at = end + 1;
    }
    return s + "  }\n";
  }

  // Illegal, line-A and line-F words (and an instruction no family
  // translates): charged, then the fatal trap.
  std::string trap(const GenFuncInsn& fi) {
    if (fi.row.kind == GEN_ROW_UNIMPLEMENTED && unknown_) unknown_->push_back(fi.row.op);
    return charge(fi, "  ") + "  m68k_illegal_trap(" + addr(fi.pc) + ", " + hex4(fi.row.words[0]) + ");\n";
  }

  std::string instruction(const GenFuncInsn& fi, uint32_t following) {
    if (fi.row.kind != GEN_ROW_BODY) return trap(fi);
    const M68kInsn& in = fi.insn;
    std::string s;
    switch (in.op) {
      case M68K_OP_BRA:
        return charge(fi, "  ") + go((uint32_t)in.target & ADDR_MASK, "  ");
      case M68K_OP_BCC: {
        std::string b = "const bool taken = " + gen_cond_func(cond_of(in)) + ";\n";
        b += charge(fi, "");
        b += "if (taken) {\n";
        if (poll_loop(fi)) {
          // The flag changes only when an interrupt is delivered: hand the
          // rest of the line to the scheduler before polling again.
          if (counts_) counts_->poll_loops++;
          b += "  glue_yield_for_interrupt_poll();\n";
        }
        b += go((uint32_t)in.target & ADDR_MASK, "  ") + "}\n";
        return block(b) + fall(fi, following);
      }
      case M68K_OP_DBCC: {
        const int c = cond_of(in);
        const std::string d = "g_cpu.d[" + std::to_string(in.words[0] & 7) + "]";
        std::string b;
        if (c == 0) return charge(fi, "  ") + fall(fi, following);  // DBT: never counts
        b += "bool taken = false;\n";
        std::string count = "const uint32_t n = (" + d + " - 1u) & 0xFFFFu;\nvsg_set16(" + d +
                            ", n);\ntaken = n != 0xFFFFu;\n";
        if (c == 1) {
          b += count;
        } else {
          b += "if (!" + gen_cond_func(c) + ") {\n";
          size_t at = 0;
          while (at < count.size()) {
            size_t end = count.find('\n', at);
            b += "  " + count.substr(at, end - at) + "\n";
            at = end + 1;
          }
          b += "}\n";
        }
        b += charge(fi, "");
        b += "if (taken) {\n" + go((uint32_t)in.target & ADDR_MASK, "  ") + "}\n";
        return block(b) + fall(fi, following);
      }
      case M68K_OP_BSR:
      case M68K_OP_JSR:
        return call(fi) + fall(fi, following);
      case M68K_OP_JMP: return jump(fi);
      case M68K_OP_RTS:
        s = split_ ? "  vfg_rts_unwind(carried + delta);\n" : "  vfg_rts_unwind_carried();\n";
        return s + charge(fi, "  ") + "  return;\n";
      case M68K_OP_RTR:
        // The CCR and the return address come off the stack; control returns
        // to the calling site, which finds A7 past its return address.
        s = "  vfg_rtr_pop();\n";
        s += split_ ? "  vfg_rts_unwind(carried + delta);\n" : "  vfg_rts_unwind_carried();\n";
        return s + charge(fi, "  ") + "  return;\n";
      case M68K_OP_RTE:
        return "  vfg_rte_pop();\n" + charge(fi, "  ") + "  *g_rte_pending_ptr = 1u;\n  return;\n";
      case M68K_OP_TRAP: {
        const uint32_t h = prog_.vector_table[TRAP_VECTOR_BASE + (in.imm & 15u)] & ADDR_MASK;
        const std::string fn = entry(h) ? gen_func_name(h) : "nullptr";
        s = "  {\n    const uint32_t saved2 = g_split_sp_popped;\n    g_split_sp_popped = 0;\n";
        s += "    vfg_trap_call(" + fn + ", " + addr(h) + ", " + addr(fi.next) + ");\n";
        s += "    g_split_sp_popped = saved2;\n  }\n";
        return s + charge(fi, "  ") + fall(fi, following);
      }
      case M68K_OP_MOVE_SR:
        if (in.from_status) break;
        {
          GenBody b{};
          b.insn = &in;
          b.pc = fi.pc;
          b.next_pc = fi.next;
          gen_set_target(GEN_TARGET_FUNC);
          const std::string v = gen_read(b, gen_operand(b, in.ea, M68K_SIZE_WORD, 1));
          gen_set_target(GEN_TARGET_STEP);
          std::string body = b.text;
          body += "  g_cpu.sr = (uint16_t)(" + v + " & 0xA71Fu);\n  glue_sr_written();\n";
          return block(unindent(body)) + charge(fi, "  ") + fall(fi, following);
        }
      case M68K_OP_ANDI_SR:
        s = "  g_cpu.sr = (uint16_t)(g_cpu.sr & " + hex4(in.imm) + ");\n  glue_sr_written();\n";
        return s + charge(fi, "  ") + fall(fi, following);
      case M68K_OP_ORI_SR:
        // It can only raise the mask: nothing becomes deliverable.
        s = "  g_cpu.sr = (uint16_t)((g_cpu.sr | " + hex4(in.imm) + ") & 0xA71Fu);\n";
        return s + charge(fi, "  ") + fall(fi, following);
      case M68K_OP_EORI_SR:
        s = "  g_cpu.sr = (uint16_t)((g_cpu.sr ^ " + hex4(in.imm) + ") & 0xA71Fu);\n  glue_sr_written();\n";
        return s + charge(fi, "  ") + fall(fi, following);
      case M68K_OP_STOP:
        // The new SR, then the wait: the rest of the line goes to the
        // scheduler, which delivers what is due before the code goes on.
        s = "  g_cpu.sr = (uint16_t)(" + hex4(in.imm) + " & 0xA71Fu);\n  glue_sr_written();\n";
        s += "  glue_yield_for_interrupt_poll();\n";
        return s + charge(fi, "  ") + fall(fi, following);
      case M68K_OP_RESET:  // no devices to reset
        return charge(fi, "  ") + fall(fi, following);
      default: break;
    }
    std::string body;
    if (!family_body(fi, &body)) {
      GenFuncInsn copy = fi;
      copy.row.kind = GEN_ROW_UNIMPLEMENTED;
      return trap(copy);
    }
    s = needs_block(body) ? block(unindent(body)) : body;
    const int32_t moved = counted_stack_bytes(fi);
    if (moved > 0) s += "  delta += " + std::to_string(moved) + ";\n";
    if (moved < 0) s += "  delta -= " + std::to_string(-moved) + ";\n";
    return s + charge(fi, "  ") + fall(fi, following);
  }

  // After an instruction that continues: nothing when the next emitted
  // instruction is its successor, else a goto or a transfer.
  std::string fall(const GenFuncInsn& fi, uint32_t following) const {
    if (fi.next == following) return "";
    return go(fi.next, "  ");
  }

  // Direct JSR/BSR (a constant target) and computed JSR.
  std::string call(const GenFuncInsn& fi) {
    const M68kInsn& in = fi.insn;
    const std::string site = addr(fi.pc), ret = addr(fi.next);
    std::string b = "static uint8_t reported;\n";
    std::string cond;
    if (in.op == M68K_OP_BSR || in.has_target) {
      const uint32_t t = (uint32_t)in.target & ADDR_MASK;
      const std::string fn = entry(t) ? gen_func_name(t) : "nullptr";
      cond = "vfg_jsr(" + fn + ", " + addr(t) + ", " + ret + ", " + site + ", &reported)";
    } else {
      std::string setup;
      const std::string t = address_of(fi, &setup);
      b += unindent(setup);
      b += "const uint32_t target = " + t + ";\n";
      cond = "vfg_jsr_computed(target, " + ret + ", " + site + ", &reported)";
    }
    b += "if (" + cond + ") {\n" + charge(fi, "  ") + "  return;\n}\n";
    return block(b) + charge(fi, "  ");
  }

  std::string jump(const GenFuncInsn& fi) {
    const M68kInsn& in = fi.insn;
    if (in.has_target) return charge(fi, "  ") + go((uint32_t)in.target & ADDR_MASK, "  ");
    std::string setup;
    const std::string t = address_of(fi, &setup);
    std::string b = unindent(setup) + "const uint32_t target = " + t + ";\n" + charge(fi, "");
    if (split_) b += "g_split_sp_popped += (uint32_t)(carried + delta);\n";
    // A PC-relative table: run by address until it returns, which ends this
    // routine too; any other computed target is a transfer by address.
    b += in.ea == EA_PC_INDEX ? "hybrid_jmp_interpret(target);\n" : "ferrox_tail_call(target);\n";
    b += "return;\n";
    return block(b);
  }

  static std::string hex4(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%04Xu", v & 0xFFFFu);
    return buf;
  }

  // Condition c on g_cpu.sr.
  static std::string gen_cond_func(int c) {
    gen_set_target(GEN_TARGET_FUNC);
    std::string s = gen_cond(c);
    gen_set_target(GEN_TARGET_STEP);
    return s;
  }

  // Emitter text is indented by 2; blocks add their own indentation.
  static std::string unindent(const std::string& text) {
    std::string s;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (line.compare(0, 2, "  ") == 0) line.erase(0, 2);
      s += line + "\n";
      at = end + 1;
    }
    return s;
  }

  static bool needs_block(const std::string& body) {
    static const char* const kDecl[] = {"  uint", "  int", "  const ", "  bool ", "  static "};
    size_t at = 0;
    while (at < body.size()) {
      for (const char* d : kDecl)
        if (body.compare(at, strlen(d), d) == 0) return true;
      size_t end = body.find('\n', at);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return false;
  }

  const GenFuncConfig& cfg_;
  const GenFuncProgram& prog_;
  const GenFuncRoutine& r_;
  std::vector<uint32_t>* unknown_;
  GenFuncCounts* counts_;
  bool split_ = false;
  std::set<uint32_t> labels_;
};

}  // namespace

std::string gen_func_name(uint32_t entry) { return "func_" + hex6(entry); }

std::string gen_func_emit(const GenFuncConfig& cfg, const GenFuncProgram& prog, const GenFuncRoutine& routine,
                          std::vector<uint32_t>* unknown, GenFuncCounts* counts) {
  Emitter e(cfg, prog, routine, unknown, counts);
  return e.emit();
}
