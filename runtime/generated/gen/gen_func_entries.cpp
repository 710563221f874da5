// Routine entries and extents of the whole-function form.
//
// Entries are found from the image alone (the method is described in
// docs/generator.md, "Whole-function form"): the exception vectors,
// the constant targets of calls and jumps, the instruction after every line-F
// word, the targets of PC-relative jump tables, code addresses that an
// instruction loads into an address register or pushes, the listed hook sites
// and, to a fixed point, every address that the local flow of two routines
// reaches. Without a list, the hook-site rule picks the hook sites among the
// routines found. A routine holds what its entry reaches by local flow (fall-through,
// Bcc, BRA, DBcc) without passing another entry; each instruction belongs to
// one routine.
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/generated/gen/gen_func.h"

namespace {

enum : uint32_t {
  ADDR_MASK = 0xFFFFFF,
  VECTOR_FIRST = 1,      // the reset PC; vector 0 is the stack pointer
  VECTOR_END = 64,       // the header starts at $100
  TABLE_MAX = 256,       // entries read from one jump table
  PROBE_MAX = 2048,      // instructions a candidate address's flow may have
};

uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }

// The operand of an instruction's effective-address field, resolved as the
// families resolve it (constant addresses folded).
GenOperand operand_of(const GenFuncInsn& fi, int ea, int size, int ext_index) {
  GenBody b{};
  b.insn = &fi.insn;
  b.pc = fi.pc;
  b.next_pc = fi.next;
  return gen_operand(b, ea, size, ext_index);
}

// Local successors: fall-through and local branch target (when any).
struct Flow {
  bool falls;
  bool branches;
  uint32_t target;
};

Flow flow_of(const GenFuncInsn& fi) {
  Flow f{true, false, 0};
  if (fi.row.kind != GEN_ROW_BODY) return Flow{false, false, 0};  // traps
  switch (fi.insn.op) {
    case M68K_OP_BRA: return Flow{false, true, (uint32_t)fi.insn.target & ADDR_MASK};
    case M68K_OP_BCC:
    case M68K_OP_DBCC: return Flow{true, true, (uint32_t)fi.insn.target & ADDR_MASK};
    case M68K_OP_JMP:
    case M68K_OP_RTS:
    case M68K_OP_RTE:
    case M68K_OP_RTR: return Flow{false, false, 0};
    default: return f;
  }
}

class Finder {
 public:
  Finder(const GenFuncConfig& cfg, const GenImage* img, GenFuncProgram* prog) : cfg_(cfg), img_(img), prog_(prog) {}

  const GenFuncInsn& at(uint32_t pc) { return gen_func_insn(*prog_, img_, cfg_, pc); }
  bool code(uint32_t pc) const { return gen_func_is_code(cfg_, pc); }

  void add(uint32_t pc, uint32_t reason) {
    if (!code(pc)) return;
    auto it = prog_->entries.find(pc);
    if (it == prog_->entries.end()) {
      prog_->entries.emplace(pc, reason);
      added_ = true;
    } else {
      it->second |= reason;
    }
  }

  // A speculative entry (an address loaded into a register): taken when it is
  // code a routine already reaches, or when its own flow stays in the code,
  // meets no illegal instruction and ends within PROBE_MAX instructions (data
  // such as zero padding decodes as long runs of legal instructions).
  void add_candidate(uint32_t pc) {
    if (!code(pc) || prog_->entries.count(pc)) return;
    if (owner_.count(pc) || plausible(pc)) add(pc, GEN_ENTRY_ADDRESS);
  }

  bool plausible(uint32_t start) {
    std::vector<uint32_t> stack = {start};
    std::set<uint32_t> seen;
    while (!stack.empty()) {
      const uint32_t a = stack.back();
      stack.pop_back();
      if (seen.count(a) || prog_->entries.count(a) || owner_.count(a)) continue;
      if (seen.size() == PROBE_MAX) return false;
      seen.insert(a);
      const GenFuncInsn& fi = at(a);
      if (fi.row.kind != GEN_ROW_BODY || overlaps_code(fi)) return false;
      const Flow f = flow_of(fi);
      if (f.falls) {
        if (!code(fi.next)) return false;
        stack.push_back(fi.next);
      }
      if (f.branches && code(f.target)) stack.push_back(f.target);
    }
    return true;
  }

  // 1 when the instruction shares bytes with one a routine reaches without
  // starting where it starts: a decoding out of step with real code.
  bool overlaps_code(const GenFuncInsn& fi) const {
    auto after = owner_.upper_bound(fi.pc);
    if (after != owner_.end() && after->first < fi.pc + 2u * (uint32_t)fi.row.word_count) return true;
    if (after == owner_.begin()) return false;
    const uint32_t before = std::prev(after)->first;
    if (before == fi.pc) return false;
    const auto known = prog_->code.find(before);
    return known != prog_->code.end() && before + 2u * (uint32_t)known->second.row.word_count > fi.pc;
  }

  // Entries an instruction names: call and jump targets, the line-F follower,
  // jump tables, code addresses loaded into address registers.
  void note(const GenFuncInsn& fi) {
    if (fi.line_f()) {
      add(fi.next, GEN_ENTRY_LINE_F);
      return;
    }
    if (fi.row.kind != GEN_ROW_BODY) return;
    const M68kInsn& in = fi.insn;
    switch (in.op) {
      case M68K_OP_BSR: add((uint32_t)in.target & ADDR_MASK, GEN_ENTRY_CALL); break;
      case M68K_OP_JSR:
      case M68K_OP_JMP:
        if (in.has_target) {
          add((uint32_t)in.target & ADDR_MASK, in.op == M68K_OP_JSR ? GEN_ENTRY_CALL : GEN_ENTRY_JUMP);
        } else if (in.ea == 0x3B) {
          jump_table(fi);
        }
        break;
      case M68K_OP_LEA:
      case M68K_OP_PEA: {
        const GenOperand op = operand_of(fi, in.ea, M68K_SIZE_LONG, 1);
        if (op.mode == 7 && op.reg <= 2) candidates_.push_back(op.value & ADDR_MASK);
        break;
      }
      case M68K_OP_MOVEA:
        if (in.size == M68K_SIZE_LONG && in.ea == 0x3C) candidates_.push_back(in.imm & ADDR_MASK);
        break;
      default: break;
    }
  }

  // JMP/JSR d8(PC,Xn): a table of branches at the base, or a table of word
  // offsets from the base read by the instruction just before.
  void jump_table(const GenFuncInsn& fi) {
    const uint32_t base = operand_of(fi, fi.insn.ea, M68K_SIZE_LONG, 1).value & ADDR_MASK;
    if (!code(base)) return;
    const GenFuncInsn& first = at(base);
    const bool branch = first.row.kind == GEN_ROW_BODY &&
                        (first.insn.op == M68K_OP_BRA || (first.insn.op == M68K_OP_JMP && first.insn.has_target));
    if (branch) {
      const uint32_t stride = 2u * (uint32_t)first.row.word_count;
      for (uint32_t k = 0; k < TABLE_MAX; ++k) {
        const uint32_t a = base + k * stride;
        if (!code(a)) break;
        const GenFuncInsn& e = at(a);
        if (e.row.kind != GEN_ROW_BODY || e.insn.op != first.insn.op || 2u * (uint32_t)e.row.word_count != stride) break;
        add(a, GEN_ENTRY_TABLE);
      }
      return;
    }
    if (!offsets_read_before(fi, base)) return;
    uint32_t end = cfg_.limit;  // the table ends where its first case begins
    for (uint32_t k = 0; k < TABLE_MAX; ++k) {
      const uint32_t slot = base + 2 * k;
      if (slot >= end || !gen_image_has(img_, slot + 1)) break;
      const uint32_t t = (base + sext16(gen_image_word(img_, slot))) & ADDR_MASK;
      if (!code(t)) break;
      add(t, GEN_ENTRY_TABLE);
      if (t > base && t < end) end = t;
    }
  }

  // MOVE.W / MOVEA.W d8(PC,Xn) of the same base, ending where fi begins.
  bool offsets_read_before(const GenFuncInsn& fi, uint32_t base) {
    for (uint32_t back = 2; back <= 2u * M68K_INSN_MAX_WORDS; back += 2) {
      const uint32_t p = fi.pc - back;
      if (!code(p)) break;
      const GenFuncInsn& prev = at(p);
      if (prev.row.kind != GEN_ROW_BODY || prev.next != fi.pc) continue;
      if ((prev.insn.op != M68K_OP_MOVE && prev.insn.op != M68K_OP_MOVEA) || prev.insn.size != M68K_SIZE_WORD ||
          prev.insn.ea != 0x3B)
        continue;
      if ((operand_of(prev, prev.insn.ea, M68K_SIZE_WORD, 1).value & ADDR_MASK) == base) return true;
    }
    return false;
  }

  // One pass: every routine's extent from its entry; addresses two routines
  // reach, and the entries their instructions name, are added.
  void pass() {
    owner_.clear();
    candidates_.clear();
    std::vector<uint32_t> conflicts;
    std::vector<const GenFuncInsn*> reached;
    for (const auto& kv : prog_->entries) {
      const uint32_t entry = kv.first;
      std::vector<uint32_t> stack = {entry};
      while (!stack.empty()) {
        const uint32_t a = stack.back();
        stack.pop_back();
        if (a != entry && prog_->entries.count(a)) continue;  // a transfer to another routine
        auto own = owner_.find(a);
        if (own != owner_.end()) {
          if (own->second != entry) conflicts.push_back(a);
          continue;
        }
        owner_.emplace(a, entry);
        const GenFuncInsn& fi = at(a);
        reached.push_back(&fi);
        // A hook site's routine is that one instruction.
        if (prog_->hook_sites.count(a)) continue;
        const Flow f = flow_of(fi);
        if (f.falls && code(fi.next)) stack.push_back(fi.next);
        if (f.branches && code(f.target)) stack.push_back(f.target);
      }
    }
    added_ = false;
    for (uint32_t a : conflicts) add(a, GEN_ENTRY_BRANCH);
    for (const GenFuncInsn* fi : reached) note(*fi);
    // Speculative entries are judged against the code the other rules found
    // once those have nothing more to add.
    if (!added_)
      for (uint32_t c : candidates_) add_candidate(c);
  }

  void run() {
    do pass();
    while (added_);
    prog_->routines.clear();
    std::map<uint32_t, size_t> index;
    for (const auto& kv : prog_->entries) {
      index.emplace(kv.first, prog_->routines.size());
      prog_->routines.push_back(GenFuncRoutine{kv.first, {}});
    }
    for (const auto& kv : owner_) prog_->routines[index[kv.second]].insns.push_back(kv.first);
  }

 private:
  const GenFuncConfig& cfg_;
  const GenImage* img_;
  GenFuncProgram* prog_;
  std::map<uint32_t, uint32_t> owner_;  // instruction -> entry of its routine (ascending keys)
  std::vector<uint32_t> candidates_;
  bool added_ = false;
};

}  // namespace

bool gen_func_is_code(const GenFuncConfig& cfg, uint32_t pc) {
  if (pc & 1) return false;
  for (const GenSpan& s : cfg.code)
    if (pc >= s.begin && pc < s.end) return true;
  return false;
}

const GenFuncInsn& gen_func_insn(GenFuncProgram& prog, const GenImage* img, const GenFuncConfig& cfg, uint32_t pc) {
  auto it = prog.code.find(pc);
  if (it != prog.code.end()) return it->second;
  GenFuncInsn fi{};
  fi.pc = pc;
  fi.row = gen_translate(img, pc, cfg.limit);
  fi.row.body.clear();
  fi.row.body.shrink_to_fit();
  fi.next = (pc + 2u * (uint32_t)fi.row.word_count) & ADDR_MASK;
  if (fi.row.kind != GEN_ROW_ILLEGAL) {
    // The row's words, decoded as the row was: strictly, else permissively.
    if (!m68k_decode_68000(&img->view, pc, &fi.insn) || fi.insn.op == M68K_OP_ILLEGAL ||
        fi.insn.word_count != fi.row.word_count)
      m68k_decode(&img->view, pc, &fi.insn);
    if (fi.insn.word_count != fi.row.word_count || fi.insn.op != fi.row.op) fi.row.kind = GEN_ROW_UNIMPLEMENTED;
  }
  return prog.code.emplace(pc, std::move(fi)).first->second;
}

bool gen_func_hook_rule(GenFuncProgram& prog, const GenImage* img, const GenFuncConfig& cfg, uint32_t pc) {
  if (!prog.entries.count(pc) || !gen_func_is_code(cfg, pc)) return false;
  const GenFuncInsn& fi = gen_func_insn(prog, img, cfg, pc);
  if (!fi.line_f() || fi.row.words[0] == 0xFFFFu) return false;
  return gen_func_is_code(cfg, fi.next) && gen_func_insn(prog, img, cfg, fi.next).row.kind != GEN_ROW_ILLEGAL;
}

int gen_func_find_routines(const GenFuncConfig& cfg, const GenImage* img, const std::set<uint32_t>* listed,
                           GenFuncProgram* prog) {
  for (uint32_t v = 0; v < VECTOR_END; ++v) {
    const uint32_t a = 4 * v;
    prog->vector_table[v] = ((uint32_t)gen_image_word(img, a) << 16) | gen_image_word(img, a + 2);
  }
  if (listed) {
    for (uint32_t site : *listed) {
      if (!gen_func_is_code(cfg, site) || !gen_func_insn(*prog, img, cfg, site).line_f()) {
        fprintf(stderr, "gen: hook site $%06X is not a line-F instruction of the code\n", site);
        return 0;
      }
    }
    prog->hook_sites = *listed;
  }

  Finder finder(cfg, img, prog);
  for (uint32_t v = VECTOR_FIRST; v < VECTOR_END; ++v) finder.add(prog->vector_table[v] & ADDR_MASK, GEN_ENTRY_VECTOR);
  for (uint32_t site : prog->hook_sites) finder.add(site, GEN_ENTRY_HOOK);
  finder.run();
  // A line-F word does not fall through, so a routine that begins with one
  // holds that one instruction: choosing the sites afterwards changes no
  // extent.
  if (!listed && cfg.hook_rule)
    for (const GenFuncRoutine& r : prog->routines)
      if (gen_func_hook_rule(*prog, img, cfg, r.entry)) prog->hook_sites.insert(r.entry);
  return 1;
}

int gen_func_read_sites(const char* path, std::set<uint32_t>* sites) {
  FILE* f = fopen(path, "r");
  if (!f) {
    fprintf(stderr, "gen: cannot open hook-site list %s\n", path);
    return 0;
  }
  char buf[256];
  int line = 0, ok = 1;
  while (ok && fgets(buf, sizeof buf, f)) {
    line++;
    if (char* hash = strchr(buf, '#')) *hash = 0;
    char* p = buf;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == 0 || *p == '\n' || *p == '\r') continue;
    char* end = nullptr;
    unsigned long v = strtoul(p, &end, 16);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) end++;
    if (end == p || (end && *end) || v > ADDR_MASK || (v & 1)) {
      fprintf(stderr, "gen: %s:%d: want one even 24-bit hex address\n", path, line);
      ok = 0;
      break;
    }
    sites->insert((uint32_t)v);
  }
  fclose(f);
  return ok;
}
