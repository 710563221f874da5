// Rows: decoding, legality, cycles, the family bodies, which addresses of a
// module get rows (dense spans, forward decoding runs, differences from a
// reference image) and the sharing of identical bodies.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "runtime/cpu/m68k_decode.h"
#include "runtime/generated/gen/gen_core.h"
#include "runtime/generated/gen/gen_family.h"

static GenRow illegal_row(const GenImage* img, uint32_t pc) {
  GenRow row{};
  row.pc = pc;
  row.words[0] = gen_image_word(img, pc);
  row.word_count = 1;
  row.cycles = 34;
  row.kind = GEN_ROW_ILLEGAL;
  row.op = M68K_OP_ILLEGAL;
  return row;
}

GenRow gen_translate(const GenImage* img, uint32_t pc, uint32_t limit) {
  M68kInsn in;
  if (!m68k_decode_68000(&img->view, pc, &in)) return illegal_row(img, pc);
  if (!gen_insn_legal(in)) return illegal_row(img, pc);
  if (in.word_count < 1 || in.word_count > M68K_INSN_MAX_WORDS) return illegal_row(img, pc);
  // An instruction that runs past the span or the image cannot be matched
  // against memory as generated.
  uint32_t end = pc + 2u * (uint32_t)in.word_count;
  if (end > limit) return illegal_row(img, pc);
  for (uint32_t a = pc; a < end; a++)
    if (!gen_image_has(img, a)) return illegal_row(img, pc);

  GenRow row{};
  row.pc = pc;
  row.word_count = in.word_count;
  for (int i = 0; i < in.word_count; i++) row.words[i] = in.words[i];
  row.cycles = gen_row_cycles(in);
  row.op = in.op;
  row.text = gen_disassemble(in);
  row.kind = GEN_ROW_UNIMPLEMENTED;
  GenFamilyFn fn = gen_family_for(in.op);
  if (fn) {
    GenBody b{};
    b.insn = &in;
    b.pc = pc;
    b.next_pc = end & 0xFFFFFFu;
    if (fn(b)) {
      row.kind = GEN_ROW_BODY;
      row.body = std::move(b.text);
      row.address_dependent = b.address_dependent;
    }
  }
  return row;
}

static bool has_target(const GenImage* img, uint32_t pc, uint32_t* target) {
  M68kInsn in;
  if (!m68k_decode_68000(&img->view, pc, &in) || !gen_insn_legal(in) || !in.has_target) return false;
  *target = (uint32_t)in.target & 0xFFFFFFu;
  return true;
}

// Where an instruction at pc must end: the module's end (dense rows and the
// row at the base), or in a forward run the end of the run's span.
static uint32_t row_limit(const GenModuleConfig& cfg, uint32_t pc) {
  const uint32_t limit = cfg.code_base + cfg.code_size;
  if (cfg.row_at_zero && pc == cfg.code_base) return limit;
  for (const GenSpan& s : cfg.spans)
    if (s.kind == GEN_SPAN_DENSE && pc >= s.begin && pc < s.end) return limit;
  for (const GenSpan& s : cfg.spans)
    if (s.kind == GEN_SPAN_RUNS && pc >= s.begin && pc < s.end) return std::min(limit, s.end);
  return limit;
}

std::vector<GenRow> gen_module_rows(const GenModuleConfig& cfg, const GenImage* img,
                                    const GenImage* reference) {
  const uint32_t limit = cfg.code_base + cfg.code_size;
  if (cfg.diff_module) {
    // At every address where the reference image has a row, a row of this
    // image whenever its instruction words differ there (decoded under the
    // same limit, so that equal bytes give equal rows).
    GenModuleConfig base = cfg;
    base.diff_module = false;
    std::vector<GenRow> ref = gen_module_rows(base, reference, nullptr);
    std::vector<GenRow> rows;
    for (const GenRow& r : ref) {
      GenRow mine = gen_translate(img, r.pc, row_limit(cfg, r.pc));
      bool same = mine.word_count == r.word_count &&
                  std::equal(mine.words, mine.words + mine.word_count, r.words);
      if (!same) rows.push_back(std::move(mine));
    }
    return rows;
  }

  std::map<uint32_t, GenRow> rows;
  if (cfg.row_at_zero) rows.emplace(cfg.code_base, gen_translate(img, cfg.code_base, limit));
  for (const GenSpan& s : cfg.spans)
    if (s.kind == GEN_SPAN_DENSE)
      for (uint32_t a = s.begin; a < s.end; a += 2) rows.emplace(a, gen_translate(img, a, limit));

  // Forward decoding runs: from the span start and from every constant branch
  // or call target that lands in the span; a run ends after an illegal row,
  // at the span end, or where it meets an address that already has a row.
  for (const GenSpan& s : cfg.spans) {
    if (s.kind != GEN_SPAN_RUNS) continue;
    std::set<uint32_t> starts = {s.begin};
    auto note_target = [&](uint32_t pc) {
      uint32_t t;
      if (has_target(img, pc, &t) && (t & 1) == 0 && t >= s.begin && t < s.end) starts.insert(t);
    };
    for (const auto& kv : rows)
      if (kv.second.kind != GEN_ROW_ILLEGAL) note_target(kv.first);
    while (!starts.empty()) {
      uint32_t a = *starts.begin();
      starts.erase(starts.begin());
      while (a < s.end && !rows.count(a)) {
        GenRow row = gen_translate(img, a, row_limit(cfg, a));
        bool stop = row.kind == GEN_ROW_ILLEGAL;
        uint32_t next = a + 2u * (uint32_t)row.word_count;
        if (!stop) {
          uint32_t t;
          if (has_target(img, a, &t) && (t & 1) == 0 && t >= s.begin && t < s.end && !rows.count(t))
            starts.insert(t);
        }
        rows.emplace(a, std::move(row));
        if (stop) break;
        a = next;
      }
    }
  }

  std::vector<GenRow> out;
  out.reserve(rows.size());
  for (auto& kv : rows) out.push_back(std::move(kv.second));
  return out;
}

std::vector<GenRow> gen_list_rows(const std::vector<GenListEntry>& list) {
  std::vector<GenRow> rows;
  rows.reserve(list.size());
  for (const GenListEntry& e : list) {
    GenImage img;
    img.base = 0;
    for (size_t i = 0; i < e.words.size(); i++) {
      uint32_t a = (e.pc + 2u * (uint32_t)i) & 0xFFFFFFu;
      img.sparse[a] = (uint8_t)(e.words[i] >> 8);
      img.sparse[a + 1] = (uint8_t)e.words[i];
    }
    gen_image_bind(&img);
    rows.push_back(gen_translate(&img, e.pc, 0x1000000u));
  }
  return rows;
}

int gen_list_read(const char* path, std::vector<GenListEntry>* list) {
  FILE* f = fopen(path, "r");
  if (!f) {
    fprintf(stderr, "gen: cannot open row list %s\n", path);
    return 0;
  }
  char buf[GEN_LIST_LINE_MAX + 2];
  int line = 0;
  int ok = 1;
  size_t total = 0;
  int c = 0;
  while (ok && c != EOF) {
    // One line, its length and its bytes checked as they come.
    size_t n = 0;
    bool nul = false;
    while ((c = getc(f)) != EOF && c != '\n') {
      if (c == 0) {
        nul = true;
        break;
      }
      if (n <= GEN_LIST_LINE_MAX) buf[n] = (char)c;
      n++;
      if (++total > GEN_LIST_FILE_MAX) break;
    }
    if (c == EOF && n == 0) break;
    line++;
    if (total > GEN_LIST_FILE_MAX) {
      fprintf(stderr, "gen: %s: more than %zu bytes; not a row list\n", path, (size_t)GEN_LIST_FILE_MAX);
      ok = 0;
      break;
    }
    if (nul) {
      fprintf(stderr, "gen: %s:%d: a NUL byte; not a row list\n", path, line);
      ok = 0;
      break;
    }
    if (n > GEN_LIST_LINE_MAX) {
      fprintf(stderr, "gen: %s:%d: longer than %zu characters\n", path, line, (size_t)GEN_LIST_LINE_MAX);
      ok = 0;
      break;
    }
    buf[n] = 0;
    if (char* hash = strchr(buf, '#')) *hash = 0;
    GenListEntry e{};
    char* p = buf;
    int fields = 0;
    for (;;) {
      while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
      if (!*p) break;
      char* end = nullptr;
      unsigned long v = strtoul(p, &end, 16);
      if (end == p || (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n')) {
        fprintf(stderr, "gen: %s:%d: not a hex number\n", path, line);
        ok = 0;
        break;
      }
      if (fields == 0) {
        if (v > 0xFFFFFFul || (v & 1)) {
          fprintf(stderr, "gen: %s:%d: address must be even and 24-bit\n", path, line);
          ok = 0;
          break;
        }
        e.pc = (uint32_t)v;
      } else {
        if (v > 0xFFFFul || fields > 11) {
          fprintf(stderr, "gen: %s:%d: at most 11 words of 16 bits\n", path, line);
          ok = 0;
          break;
        }
        e.words.push_back((uint16_t)v);
      }
      fields++;
      p = end;
    }
    if (!ok || fields == 0) continue;
    if (fields == 1) {
      fprintf(stderr, "gen: %s:%d: an address needs at least one word\n", path, line);
      ok = 0;
      break;
    }
    list->push_back(std::move(e));
  }
  if (ok && ferror(f)) {
    fprintf(stderr, "gen: cannot read row list %s\n", path);
    ok = 0;
  }
  fclose(f);
  return ok;
}

void gen_share_bodies(std::vector<GenRow>& rows) {
  std::map<std::vector<uint16_t>, int> first;
  for (size_t i = 0; i < rows.size(); i++) {
    GenRow& r = rows[i];
    r.function = (int)i;
    if (r.kind != GEN_ROW_BODY || r.address_dependent) continue;
    std::vector<uint16_t> key(r.words, r.words + r.word_count);
    auto it = first.find(key);
    if (it == first.end()) first.emplace(std::move(key), (int)i);
    else r.function = it->second;
  }
}
