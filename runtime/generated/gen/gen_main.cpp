// vask_gen: the step-code generator.
//
//   vask_gen --module <prefix> --image <file> [--reference <file>] --out <dir>
//       one of the games' modules (kd2step, kd2overlay, kd1step, kd1jp; kd1jp
//       needs the kd1step image as --reference).
//   vask_gen --prefix <p> --image <file> --base <hex> --size <hex>
//            [--dense <a>:<b>]... [--runs <a>:<b>]... [--zero-row] [--starts] --out <dir>
//       a module of one's own (the synthetic cartridge); --starts also writes
//       its instruction starts (<prefix>_starts, docs/generator.md).
//   vask_gen --prefix <p> --rows <file> [--parts <n>] --out <dir>
//       the row-list form: one row per listed address and words, in list order.
//   vask_gen --form func --module <kd2special|kd1> --image <file> [--hook-sites <file>] --out <dir>
//   vask_gen --form func --prefix <p> --image <file> --base 0 --size <hex>
//            --dense <a>:<b>... [--stack-top <hex>] [--hook-sites <file>] --out <dir>
//       the whole-function form of a game, or of a cartridge of one's own
//       (gen_func.h); a hook-site list replaces the generator's rule.
// Prefix and name must be C identifiers. Options: --name <text> (descriptor
// name; default the prefix), --parts <n>
// (source files; default 32), --slices <n> (compile slices per source file,
// 1-16; default 1, see gen_write_module), --quiet.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/files.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_decode.h"
#include "runtime/generated/gen/gen_core.h"
#include "runtime/generated/gen/gen_func.h"

namespace {

int usage() {
  fprintf(stderr,
          "usage: vask_gen --module <prefix> --image <file> [--reference <file>] --out <dir>\n"
          "       vask_gen --prefix <p> --image <file> --base <hex> --size <hex> [--dense a:b]... "
          "[--runs a:b]... [--zero-row] [--starts] --out <dir>\n"
          "       vask_gen --prefix <p> --rows <file> [--parts n] --out <dir>\n"
          "       vask_gen --form func --module <kd2special|kd1> --image <file> [--hook-sites <file>] --out <dir>\n"
          "       vask_gen --form func --prefix <p> --image <file> --base 0 --size <hex> --dense a:b... "
          "[--stack-top <hex>] [--hook-sites <file>] --out <dir>\n"
          "options: --name <text>, --parts <n> (1-256), --slices <n> (1-16), --quiet\n");
  return 2;
}

bool parse_hex(const char* s, uint32_t* out) {
  if (!isxdigit((unsigned char)s[0])) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long v = strtoul(s, &end, 16);
  if (*end || errno == ERANGE || v > 0xFFFFFFFFul) return false;
  *out = (uint32_t)v;
  return true;
}

// A decimal count in [low, high], digits only.
bool parse_count(const char* s, int low, int high, int* out) {
  if (!isdigit((unsigned char)s[0])) return false;
  errno = 0;
  char* end = nullptr;
  long v = strtol(s, &end, 10);
  if (*end || errno == ERANGE || v < low || v > high) return false;
  *out = (int)v;
  return true;
}

bool parse_span(const char* s, int kind, GenSpan* out) {
  std::string t = s;
  size_t colon = t.find(':');
  if (colon == std::string::npos) return false;
  uint32_t a, b;
  if (!parse_hex(t.substr(0, colon).c_str(), &a) || !parse_hex(t.substr(colon + 1).c_str(), &b)) return false;
  if ((a & 1) || b <= a) return false;
  *out = GenSpan{a, b, kind};
  return true;
}

// Prefix and name are pasted into generated source (function names, the
// descriptor's string): only C identifiers, so no text can leave its place.
bool c_identifier(const std::string& p) {
  if (p.empty() || !(isalpha((unsigned char)p[0]) || p[0] == '_')) return false;
  for (char c : p)
    if (!(isalnum((unsigned char)c) || c == '_')) return false;
  return true;
}

bool check_identifier(const char* what, const std::string& text) {
  if (c_identifier(text)) return true;
  fprintf(stderr, "gen: %s '%s' is not a C identifier (letters, digits and '_', not starting with a digit)\n",
          what, text.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string module, prefix, name, image, reference, rows_file, out_dir, form = "step", hook_sites;
  uint32_t base = 0, size = 0, stack_top = 0;
  bool have_base = false, have_size = false, zero_row = false, quiet = false, starts = false;
  int parts = 32, slices = 1;
  std::vector<GenSpan> spans;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto next = [&](const char** v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--zero-row") zero_row = true;
    else if (a == "--quiet") quiet = true;
    else if (a == "--starts") starts = true;
    else if (!next(&v)) return usage();
    else if (a == "--module") module = v;
    else if (a == "--prefix") prefix = v;
    else if (a == "--name") name = v;
    else if (a == "--image") image = v;
    else if (a == "--reference") reference = v;
    else if (a == "--rows") rows_file = v;
    else if (a == "--out") out_dir = v;
    else if (a == "--form") form = v;
    else if (a == "--hook-sites") hook_sites = v;
    else if (a == "--stack-top") {
      if (!parse_hex(v, &stack_top) || stack_top > 0xFFFFFFu) return usage();
    }
    else if (a == "--parts") {
      if (!parse_count(v, 1, 256, &parts)) return usage();
    } else if (a == "--slices") {
      if (!parse_count(v, 1, 16, &slices)) return usage();
    } else if (a == "--base") {
      if (!parse_hex(v, &base)) return usage();
      have_base = true;
    } else if (a == "--size") {
      if (!parse_hex(v, &size)) return usage();
      have_size = true;
    } else if (a == "--dense" || a == "--runs") {
      GenSpan s;
      if (!parse_span(v, a == "--dense" ? GEN_SPAN_DENSE : GEN_SPAN_RUNS, &s)) {
        fprintf(stderr, "gen: bad span %s (want even-start:end in hex)\n", v);
        return 2;
      }
      spans.push_back(s);
    } else return usage();
  }
  if (out_dir.empty()) return usage();
  // Every file is made inside it: a missing one is named as itself, not as
  // the first temporary file that could not be made there.
  if (!platform_folder_exists(out_dir.c_str())) {
    fprintf(stderr, "gen: --out %s: no such folder (--out must name a folder that exists)\n", out_dir.c_str());
    return 1;
  }
  if (!name.empty() && !check_identifier("module name", name)) return 2;
  if (form == "func") {
    if (!rows_file.empty() || !reference.empty() || image.empty()) return usage();
    if (module.empty() && (!c_identifier(prefix) || !have_base || !have_size || size == 0)) return usage();
    GenFuncOptions o{module, prefix, name, image, hook_sites, out_dir, base, size, spans, stack_top, parts, quiet};
    return gen_func_main(o);
  }
  if (form != "step" || !hook_sites.empty() || stack_top) return usage();
  if (starts && !rows_file.empty()) return usage();

  auto t0 = std::chrono::steady_clock::now();
  std::vector<GenRow> rows;
  GenOutput out{};
  out.dir = out_dir;
  out.parts = parts;
  out.slices = slices;

  if (!rows_file.empty()) {
    if (prefix.empty()) return usage();
    if (!check_identifier("prefix", prefix)) return 2;
    std::vector<GenListEntry> list;
    if (!gen_list_read(rows_file.c_str(), &list)) return 1;
    rows = gen_list_rows(list);
    bool ascending = true;
    for (size_t i = 1; i < rows.size(); i++)
      if (rows[i].pc <= rows[i - 1].pc) ascending = false;
    out.prefix = prefix;
    out.name = name.empty() ? prefix : name;
    out.code_base = 0;
    out.code_size = 0x1000000;
    out.module = ascending;
  } else {
    GenModuleConfig cfg;
    if (!module.empty()) {
      const GenModuleConfig* m = gen_module_find(module);
      if (!m) {
        fprintf(stderr, "gen: unknown module %s\n", module.c_str());
        return 2;
      }
      cfg = *m;
      parts = 32;
      out.parts = 32;
    } else {
      if (prefix.empty() || !have_base || !have_size || size == 0 || spans.empty()) return usage();
      if (!check_identifier("prefix", prefix)) return 2;
      cfg.prefix = prefix;
      cfg.name = name.empty() ? prefix : name;
      cfg.code_base = base;
      cfg.code_size = size;
      cfg.image_size = 0;
      cfg.row_at_zero = zero_row;
      cfg.diff_module = false;
      cfg.spans = spans;
    }
    if ((uint64_t)cfg.code_base + cfg.code_size > 0x1000000u) {
      fprintf(stderr, "gen: span $%06X + $%X passes the 24-bit space\n", cfg.code_base, cfg.code_size);
      return 2;
    }
    for (const GenSpan& s : cfg.spans)
      if (s.begin < cfg.code_base || s.end > cfg.code_base + cfg.code_size) {
        fprintf(stderr, "gen: span $%06X-$%06X lies outside the module\n", s.begin, s.end);
        return 2;
      }
    if (image.empty()) return usage();
    if (cfg.diff_module && reference.empty()) {
      fprintf(stderr, "gen: %s needs --reference <image of the main module>\n", cfg.prefix.c_str());
      return 2;
    }
    // Cartridge images go through the ROM reader; the work-RAM routine's image
    // is plain bytes at its base.
    GenImage img;
    bool cartridge = cfg.code_base == 0;
    if (cartridge ? !gen_image_load_rom(&img, image.c_str()) : !gen_image_load(&img, image.c_str(), cfg.code_base))
      return 1;
    // The ROM reader takes 8 MiB; the machine's ROM buffer holds 4.
    if (cartridge && img.bytes.size() > GLUE_ROM_SIZE) {
      fprintf(stderr, "gen: %s: ROM image of %zu bytes exceeds the 4 MiB ROM buffer; refusing it\n", image.c_str(),
              img.bytes.size());
      return 1;
    }
    if (cfg.image_size && img.bytes.size() != cfg.image_size) {
      fprintf(stderr, "gen: %s holds %zu bytes; %s needs an image of %u bytes\n", image.c_str(),
              img.bytes.size(), cfg.prefix.c_str(), cfg.image_size);
      return 1;
    }
    if (img.bytes.size() < cfg.code_size) {
      fprintf(stderr, "gen: %s holds %zu bytes, fewer than the module's $%X\n", image.c_str(),
              img.bytes.size(), cfg.code_size);
      return 1;
    }
    GenImage ref;
    if (cfg.diff_module) {
      if (!gen_image_load_rom(&ref, reference.c_str())) return 1;
      if (ref.bytes.size() != img.bytes.size()) {
        fprintf(stderr, "gen: reference %s differs in size from %s\n", reference.c_str(), image.c_str());
        return 1;
      }
    }
    rows = gen_module_rows(cfg, &img, cfg.diff_module ? &ref : nullptr);
    if (starts) {
      // The instruction starts of the dense spans, by the whole-function
      // form's rules (vectors, constant targets, jump tables, code addresses
      // put into registers, local flow): the state loader refuses a PC
      // between them.
      GenFuncConfig fc;
      fc.prefix = cfg.prefix;
      fc.name = cfg.name;
      fc.image_size = 0;
      for (const GenSpan& s : cfg.spans)
        if (s.kind == GEN_SPAN_DENSE) fc.code.push_back(s);
      fc.limit = cfg.code_base + cfg.code_size;
      fc.layout = {};
      GenFuncProgram prog;
      if (fc.code.empty() || !gen_func_find_routines(fc, &img, nullptr, &prog)) {
        fprintf(stderr, "gen: %s: no instruction starts (--starts needs dense spans of a cartridge image)\n",
                cfg.prefix.c_str());
        return 1;
      }
      std::set<uint32_t> found;
      for (const GenFuncRoutine& r : prog.routines) found.insert(r.insns.begin(), r.insns.end());
      // The rules leave out code reached only through computed jumps (the
      // cases of a register-indexed table, an address a skipped RTS returns
      // to): each gap after a start is decoded on, instruction after
      // instruction, until the next start, an illegal word or an
      // instruction that would cover a start.
      const std::vector<uint32_t> reached(found.begin(), found.end());
      for (uint32_t pc : reached) {
        M68kInsn in;
        if (!m68k_decode_68000(&img.view, pc, &in)) continue;
        for (uint32_t a = pc + in.length; !found.count(a) && gen_func_is_code(fc, a);) {
          if (!m68k_decode_68000(&img.view, a, &in) || !gen_insn_legal(in) || a + in.length > fc.limit) break;
          const auto covered = found.upper_bound(a);
          if (covered != found.end() && *covered < a + in.length) break;
          found.insert(a);
          a += in.length;
        }
      }
      out.starts.assign(found.begin(), found.end());
      out.starts_known = true;
    }
    out.prefix = cfg.prefix;
    out.name = cfg.name;
    out.code_base = cfg.code_base;
    out.code_size = cfg.code_size;
    out.rom_crc = gen_image_crc(&img, cfg.code_base, cfg.code_size);
    out.module = true;
  }

  gen_share_bodies(rows);
  if (!gen_write_module(out, rows)) return 1;

  if (!quiet) {
    size_t illegal = 0, unimpl = 0, shared = 0;
    unsigned by_op[M68K_OP_COUNT] = {};
    for (size_t i = 0; i < rows.size(); i++) {
      if (rows[i].kind == GEN_ROW_ILLEGAL) illegal++;
      if (rows[i].kind == GEN_ROW_UNIMPLEMENTED) {
        unimpl++;
        if (rows[i].op < M68K_OP_COUNT) by_op[rows[i].op]++;
      }
      if (rows[i].kind == GEN_ROW_BODY && rows[i].function != (int)i) shared++;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    printf("gen: %s: %zu rows (%zu illegal, %zu unimplemented, %zu sharing a body) in %.0f ms\n",
           out.prefix.c_str(), rows.size(), illegal, unimpl, shared, ms);
    if (unimpl) {
      printf("gen: %s: not translated yet, by op:", out.prefix.c_str());
      for (unsigned op = 0; op < M68K_OP_COUNT; op++)
        if (by_op[op]) printf(" %u:%u", op, by_op[op]);
      printf("\n");
    }
  }
  return 0;
}
