// The whole-function form's configurations, files and driver: the function
// units, the functions header, and the dispatch, layout and cycle units.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "runtime/generated/gen/gen_func.h"

namespace {

enum : uint32_t { ADDR_MASK = 0xFFFFFF };

// A game's form: its step module's dense spans, limit and image size.
GenFuncConfig game_form(const char* prefix, const char* name, const char* step_module, uint32_t stack_top,
                        bool game2) {
  const GenModuleConfig* m = gen_module_find(step_module);
  GenFuncConfig c;
  c.prefix = prefix;
  c.name = name;
  c.image_size = m->image_size;
  for (const GenSpan& s : m->spans)
    if (s.kind == GEN_SPAN_DENSE) c.code.push_back(s);
  c.limit = m->code_base + m->code_size;
  c.layout = GenFuncLayout{stack_top, stack_top, stack_top};
  c.hook_rule = game2;
  c.poll_yields = game2;
  c.instrumented = game2 ? 0x000B88u : 0u;
  return c;
}

const std::vector<GenFuncConfig>& forms() {
  // Game 2's three stack tops are the top word of work RAM, game 1's 16
  // bytes below its end; every other layout field is 0 in both. Game 2's
  // form has hook stubs, poll-loop yields and the counter of the routine at
  // $000B88 (the runner reports it as loc_B88); game 1's has none of them.
  static const std::vector<GenFuncConfig> table = {
      game_form("kd2special", "kd2special", "kd2step", 0xFFFFFE, true),
      game_form("kd1", "kd1", "kd1step", 0xFFFFF0, false),
  };
  return table;
}

std::string hex6(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%06X", v & ADDR_MASK);
  return buf;
}

std::string header_text(const GenFuncConfig& cfg, const GenFuncProgram& prog) {
  std::string h = "// Functions of the whole-function code of " + cfg.name + " (generated; do not edit).\n";
  h += "#pragma once\n\n";
  for (const GenFuncRoutine& r : prog.routines) h += "void " + gen_func_name(r.entry) + "(void);\n";
  return h;
}

const char kTailNative[] =
    "\n"
    "// A tail transfer to a known function: the innermost frame runs it next.\n"
    "static inline void ferrox_tail_native(uint32_t target, FerroxFunction function) {\n"
    "  TailFrame* frame = g_ferrox_native_frame;\n"
    "  if (!frame) {\n"
    "    ferrox_tail_call(target);\n"
    "    return;\n"
    "  }\n"
    "  frame->function = function;\n"
    "  frame->pending = 1u;\n"
    "  frame->target = target;\n"
    "  g_native_direct_tails += 1;\n"
    "}\n";

std::string dispatch_text(const GenFuncConfig& cfg, const GenFuncProgram& prog) {
  const size_t n = prog.routines.size();
  std::string d = "// Dispatch table and hook sites of " + cfg.name + " (generated; do not edit).\n";
  d += "#include \"runtime/cpu/ferrox_dispatch.h\"\n#include \"" + cfg.prefix + "_functions.h\"\n\n";
  if (n == 0) d += "static void no_function(void) {}\n\n";
  d += "// Ascending entry addresses.\nconst DispatchEntry s_dispatch_table[] = {\n";
  for (const GenFuncRoutine& r : prog.routines) d += "    {0x" + hex6(r.entry) + "u, " + gen_func_name(r.entry) + "},\n";
  if (n == 0) d += "    {0u, no_function},  // no rows: placeholder, size 0\n";
  d += "};\n\n";
  const std::string count = std::to_string(n) + "u";
  d += "uint32_t game_dispatch_table_size(void) { return " + count + "; }\n";
  d += "uint32_t game_dispatch_table_addr(uint32_t row) { return row < " + count +
       " ? s_dispatch_table[row].entry : 0u; }\n\n";
  if (prog.hook_sites.empty()) {
    d += "// No hook sites.\nint game_instruction_hook_site(uint32_t) { return 0; }\n";
    return d;
  }
  d += "// Ascending.\nstatic const uint32_t s_game_hook_sites[] = {\n";
  for (uint32_t a : prog.hook_sites) d += "    0x" + hex6(a) + "u,\n";
  const std::string sites = std::to_string(prog.hook_sites.size()) + "u";
  d += "};\n\n";
  d += "int game_instruction_hook_site(uint32_t pc) {\n";
  d += "  uint32_t lo = 0, hi = " + sites + ";\n";
  d += "  while (lo < hi) {\n";
  d += "    const uint32_t mid = lo + (hi - lo) / 2;\n";
  d += "    if (s_game_hook_sites[mid] < pc) lo = mid + 1;\n";
  d += "    else hi = mid;\n";
  d += "  }\n";
  d += "  return lo < " + sites + " && s_game_hook_sites[lo] == pc ? 1 : 0;\n";
  d += "}\n";
  return d;
}

std::string cycles_text(const GenFuncConfig& cfg, const GenFuncProgram& prog) {
  std::string c = "// Cycles of every translated instruction of " + cfg.name + " (generated; do not edit).\n";
  c += "#include \"runtime/cpu/ferrox_dispatch.h\"\n\n";
  c += "// Ascending addresses.\nconst InsnCost g_game_insn_costs[] = {\n";
  size_t n = 0;
  std::vector<uint32_t> all;
  for (const GenFuncRoutine& r : prog.routines) all.insert(all.end(), r.insns.begin(), r.insns.end());
  std::sort(all.begin(), all.end());
  char line[48];
  for (uint32_t a : all) {
    snprintf(line, sizeof line, "    {0x%06Xu, %u},\n", a, prog.code.at(a).row.cycles);
    c += line;
    n++;
  }
  if (n == 0) c += "    {0u, 0},  // no rows: placeholder, count 0\n";
  c += "};\nconst uint64_t g_game_insn_cost_count = " + std::to_string(n) + ";\n";
  return c;
}

std::string layout_text(const GenFuncConfig& cfg) {
  const GenFuncLayout& l = cfg.layout;
  auto a = [](uint32_t v) { return "0x" + hex6(v) + "u"; };
  std::string t = "// Game layout of " + cfg.name + " (generated; do not edit): 0 means none.\n";
  t += "#include \"runtime/cpu/glue_layout.h\"\n\n";
  t += "const GameLayout g_game_layout = {\n";
  t += "    .game_mode_addr = 0u,\n";
  t += "    .frame_counter_addr = 0u,\n";
  t += "    .vblank_flag_addr = 0u,\n";
  t += "    .vblank_routine_addr = 0u,\n";
  t += "    .resume_stack_top = " + a(l.resume_stack_top) + ",\n";
  t += "    .second_stack_top = " + a(l.second_stack_top) + ",\n";
  t += "    .irq_stack_top = " + a(l.irq_stack_top) + ",\n";
  t += "    .first_object_addr = 0u,\n";
  t += "    .gameplay_modes = {},\n";
  t += "    .gameplay_mode_count = 0u,\n";
  t += "    .ws_enable = 0u,\n";
  t += "    .ws_width_addr = 0u,\n";
  t += "    .ws_cell_limit = 0u,\n";
  t += "    .ws_modes = {},\n";
  t += "    .ws_mode_count = 0u,\n";
  t += "    .ws_on_flag_addr = 0u,\n";
  t += "    .ws_off_word_addr = 0u,\n";
  t += "    .ws_switch_on_addr = 0u,\n";
  t += "};\n";
  return t;
}

// Routines in address order, cut into `parts` runs of about equal size.
std::vector<std::vector<size_t>> partition(const GenFuncProgram& prog, int parts) {
  std::vector<std::vector<size_t>> out((size_t)parts);
  size_t total = 0;
  for (const GenFuncRoutine& r : prog.routines) total += r.insns.size();
  size_t done = 0;
  for (size_t i = 0; i < prog.routines.size(); ++i) {
    size_t p = total ? done * (size_t)parts / total : 0;
    if (p >= (size_t)parts) p = (size_t)parts - 1;
    out[p].push_back(i);
    done += prog.routines[i].insns.size();
  }
  return out;
}

}  // namespace

const GenFuncConfig* gen_func_find(const std::string& prefix) {
  for (const GenFuncConfig& c : forms())
    if (c.prefix == prefix) return &c;
  return nullptr;
}

int gen_func_write(const GenFuncConfig& cfg, const GenFuncOutput& out, const GenFuncProgram& prog, bool quiet,
                   GenFuncCounts* counts_out) {
  const std::string stem = out.dir + "/" + cfg.prefix;
  if (!gen_write_if_changed(stem + "_functions.h", header_text(cfg, prog))) return 0;
  std::vector<uint32_t> unknown;
  GenFuncCounts counts{};
  const std::vector<std::vector<size_t>> parts = partition(prog, out.parts);
  char line[160];
  for (size_t p = 0; p < parts.size(); ++p) {
    snprintf(line, sizeof line, "// Whole-function code of %s, part %02zu of %d (generated; do not edit).\n",
             cfg.name.c_str(), p, out.parts);
    std::string f = line;
    f += "#include \"runtime/generated/func_gen.h\"\n#include \"" + cfg.prefix + "_functions.h\"\n";
    f += kTailNative;
    for (size_t i : parts[p]) f += gen_func_emit(cfg, prog, prog.routines[i], &unknown, &counts);
    snprintf(line, sizeof line, "_part%02zu.cpp", p);
    if (!gen_write_if_changed(stem + line, f)) return 0;
  }
  if (!gen_write_if_changed(stem + "_dispatch.cpp", dispatch_text(cfg, prog))) return 0;
  if (!gen_write_if_changed(stem + "_layout.cpp", layout_text(cfg))) return 0;
  if (!gen_write_if_changed(stem + "_cycles.cpp", cycles_text(cfg, prog))) return 0;
  if (!quiet && !unknown.empty()) {
    printf("gen: %s: %zu instructions no family translates (they trap), by op:", cfg.prefix.c_str(), unknown.size());
    std::map<uint32_t, unsigned> by_op;
    for (uint32_t op : unknown) by_op[op]++;
    for (const auto& kv : by_op) printf(" %u:%u", kv.first, kv.second);
    printf("\n");
  }
  if (counts_out) *counts_out = counts;
  return 1;
}

int gen_func_main(const GenFuncOptions& o) {
  const auto t0 = std::chrono::steady_clock::now();
  GenFuncConfig cfg;
  if (!o.module.empty()) {
    const GenFuncConfig* c = gen_func_find(o.module);
    if (!c) {
      fprintf(stderr, "gen: unknown whole-function module %s (kd2special, kd1)\n", o.module.c_str());
      return 2;
    }
    cfg = *c;
  } else {
    if (o.base != 0) {
      fprintf(stderr, "gen: the whole-function form reads a cartridge image at $000000 (--base 0)\n");
      return 2;
    }
    cfg.prefix = o.prefix;
    cfg.name = o.name.empty() ? o.prefix : o.name;
    cfg.image_size = 0;
    for (const GenSpan& s : o.spans)
      if (s.kind == GEN_SPAN_DENSE) cfg.code.push_back(s);
    if (cfg.code.empty()) {
      fprintf(stderr, "gen: the whole-function form needs its code as --dense spans\n");
      return 2;
    }
    if (o.size > 0x1000000u) {
      fprintf(stderr, "gen: size $%X passes the 24-bit space\n", o.size);
      return 2;
    }
    for (const GenSpan& s : cfg.code)
      if (s.end > o.size) {
        fprintf(stderr, "gen: span $%06X-$%06X lies outside the image's $%X bytes\n", s.begin, s.end, o.size);
        return 2;
      }
    cfg.limit = o.size;
    cfg.layout = GenFuncLayout{o.stack_top, o.stack_top, o.stack_top};
    cfg.hook_rule = true;
    cfg.poll_yields = true;
    cfg.instrumented = 0;
  }
  GenImage img;
  if (!gen_image_load_rom(&img, o.image.c_str())) return 1;
  if (cfg.image_size && img.bytes.size() != cfg.image_size) {
    fprintf(stderr, "gen: %s holds %zu bytes; %s needs an image of %u bytes\n", o.image.c_str(), img.bytes.size(),
            cfg.prefix.c_str(), cfg.image_size);
    return 1;
  }
  std::set<uint32_t> sites;
  const bool listed = !o.hook_sites.empty();
  if (listed && !gen_func_read_sites(o.hook_sites.c_str(), &sites)) return 1;
  GenFuncProgram prog;
  if (!gen_func_find_routines(cfg, &img, listed ? &sites : nullptr, &prog)) return 1;
  // The games' forms are always 32 units.
  const int parts = o.module.empty() ? o.parts : 32;
  GenFuncCounts counts{};
  if (!gen_func_write(cfg, GenFuncOutput{o.out_dir, parts}, prog, o.quiet, &counts)) return 1;
  if (!o.quiet) {
    size_t insns = 0;
    for (const GenFuncRoutine& r : prog.routines) insns += r.insns.size();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    printf("gen: %s: %zu functions, %zu instructions, %zu hook sites, %zu poll loops, %zu spans in %.0f ms\n",
           cfg.prefix.c_str(), prog.routines.size(), insns, counts.hook_stubs, counts.poll_loops, counts.spans, ms);
  }
  return 0;
}
