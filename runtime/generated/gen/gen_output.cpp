// Writer of a step module: <prefix>_part00 .. <prefix>_partNN with one
// function per row (row i in file i mod parts; shared bodies once, in the file
// of their first row) and <prefix>_data.cpp with the rows and the descriptor.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/files.h"
#include "platform/process.h"
#include "runtime/generated/gen/gen_core.h"

namespace {

// printf into a string of whatever length it takes: paths and names come
// from the command line.
std::string format(const char* f, ...) {
  va_list a;
  va_start(a, f);
  va_list b;
  va_copy(b, a);
  const int n = vsnprintf(nullptr, 0, f, a);
  va_end(a);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) vsnprintf(out.data(), out.size() + 1, f, b);
  va_end(b);
  return out;
}

std::string hex6(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%06X", v & 0xFFFFFFu);
  return buf;
}

std::string words_text(const GenRow& r) {
  std::string s;
  char buf[8];
  for (int i = 0; i < r.word_count; i++) {
    snprintf(buf, sizeof buf, "%s%04X", i ? " " : "", r.words[i]);
    s += buf;
  }
  return s;
}

}  // namespace

// Writes path unless it already holds exactly text (keeps rebuilds minimal).
// The text goes to a temporary of its own beside path (created exclusively,
// so two generators never share one), is synced, then moved over path: an
// interrupted build leaves the old file or the new one, and a failure leaves
// no temporary.
bool gen_write_if_changed(const std::string& path, const std::string& text) {
  if (FILE* f = fopen(path.c_str(), "rb")) {
    std::string old;
    char buf[65536];
    size_t n;
    while (old.size() <= text.size() && (n = fread(buf, 1, sizeof buf, f)) > 0) old.append(buf, n);
    fclose(f);
    if (old == text) return true;
  }
  std::string tmp;
  int fd = -1;
  for (unsigned attempt = 0; attempt < 16 && fd < 0; attempt++) {
    tmp = format("%s.tmp-%lu-%u", path.c_str(), (unsigned long)platform_process_id(), attempt);
    fd = platform_file_create_exclusive(tmp.c_str());
  }
  if (fd < 0) {
    fprintf(stderr, "gen: cannot write %s\n", tmp.c_str());
    return false;
  }
  bool ok = platform_file_write_all(fd, text.data(), text.size()) && platform_file_sync(fd);
  ok = platform_file_close(fd) && ok;
  if (!ok || !platform_file_replace(tmp.c_str(), path.c_str())) {
    fprintf(stderr, "gen: cannot write %s\n", path.c_str());
    platform_file_remove(tmp.c_str());
    return false;
  }
  return true;
}

std::vector<std::string> gen_function_names(const std::string& prefix, const std::vector<GenRow>& rows) {
  std::vector<std::string> names(rows.size());
  std::map<uint32_t, int> seen;
  for (size_t i = 0; i < rows.size(); i++) {
    if (rows[i].kind != GEN_ROW_BODY || rows[i].function != (int)i) continue;
    int n = ++seen[rows[i].pc];
    names[i] = prefix + "_at_" + hex6(rows[i].pc);
    if (n > 1) names[i] += "_" + std::to_string(n);
  }
  return names;
}

int gen_write_module(const GenOutput& out, const std::vector<GenRow>& rows) {
  const int parts = out.parts > 0 ? out.parts : 32;
  std::vector<std::string> names = gen_function_names(out.prefix, rows);
  auto step_of = [&](size_t i) -> std::string {
    const GenRow& r = rows[i];
    if (r.kind == GEN_ROW_ILLEGAL) return "m68k_step_illegal";
    if (r.kind == GEN_ROW_UNIMPLEMENTED) return "m68k_step_unimplemented";
    return names[(size_t)r.function];
  };

  std::vector<std::string> files((size_t)parts);
  for (int p = 0; p < parts; p++)
    files[(size_t)p] = format("// Step functions of %s, part %02d of %d (generated; do not edit).\n",
                              out.name.c_str(), p, parts) +
                       "#include \"runtime/generated/step_gen.h\"\n";
  // The functions of each part, in row order.
  std::vector<std::vector<size_t>> owned((size_t)parts);
  for (size_t i = 0; i < rows.size(); i++)
    if (rows[i].kind == GEN_ROW_BODY && rows[i].function == (int)i) owned[i % (size_t)parts].push_back(i);
  const size_t slices = out.slices > 1 ? (size_t)out.slices : 1;
  for (size_t p = 0; p < (size_t)parts; p++) {
    std::string& f = files[p];
    const std::vector<size_t>& fns = owned[p];
    for (size_t k = 0; k < slices; k++) {
      // Group k holds functions [n * k / slices, n * (k + 1) / slices).
      const size_t first = fns.size() * k / slices, end = fns.size() * (k + 1) / slices;
      if (slices > 1) f += format("\n#if !defined(VASK_STEP_SLICE) || VASK_STEP_SLICE == %zu  // of %zu\n", k + 1, slices);
      for (size_t j = first; j < end; j++) {
        const size_t i = fns[j];
        const GenRow& r = rows[i];
        f += "\n// $" + hex6(r.pc) + "  " + words_text(r) + "  " + r.text + "  (" + std::to_string(r.cycles) +
             " cycles)\n";
        f += "void " + names[i] + "(StepCpu* cpu) {\n";
        if (r.body.find("cpu") == std::string::npos) f += "  (void)cpu;\n";
        f += r.body;
        f += "}\n";
      }
      if (slices > 1) f += format("\n#endif  // slice %zu of %zu\n", k + 1, slices);
    }
  }
  for (int p = 0; p < parts; p++)
    if (!gen_write_if_changed(format("%s/%s_part%02d.cpp", out.dir.c_str(), out.prefix.c_str(), p), files[(size_t)p]))
      return 0;

  std::string d;
  d += "// Rows of " + out.name + " (generated; do not edit).\n";
  d += "#include \"runtime/cpu/step_cpu.h\"\n\n";
  // The step functions, declared through one function type, eight a line:
  // a game-sized module has half a million of them.
  d += "typedef void StepBody(StepCpu* cpu);\n";
  int declared = 0;
  for (size_t i = 0; i < rows.size(); i++) {
    if (names[i].empty()) continue;
    d += declared % 8 == 0 ? "StepBody " : ", ";
    d += names[i];
    if (++declared % 8 == 0) d += ";\n";
  }
  if (declared % 8) d += ";\n";
  d += "\nextern const StepOperation " + out.prefix + "_rows[];\n";
  d += "extern const uint64_t " + out.prefix + "_row_count;\n";
  d += "\nconst StepOperation " + out.prefix + "_rows[] = {\n";
  for (size_t i = 0; i < rows.size(); i++) {
    const GenRow& r = rows[i];
    char line[64];
    snprintf(line, sizeof line, "    {0x%06Xu, {", r.pc);
    d += line;
    for (int w = 0; w < r.word_count; w++) {  // the tail stays zero
      snprintf(line, sizeof line, "%s0x%04X", w ? ", " : "", r.words[w]);
      d += line;
    }
    snprintf(line, sizeof line, "}, %d, %u, ", r.word_count, r.cycles);
    d += line;
    d += step_of(i) + "},\n";
  }
  if (rows.empty()) d += "    {0, {0}, 0, 0, nullptr},  // no rows: placeholder, row_count 0\n";
  d += "};\n";
  d += "const uint64_t " + out.prefix + "_row_count = " + std::to_string(rows.size()) + ";\n";
  if (out.starts_known) {
    d += "\nextern const uint32_t " + out.prefix + "_starts[];\n";
    d += "extern const uint64_t " + out.prefix + "_start_count;\n";
    d += "const uint32_t " + out.prefix + "_starts[] = {";
    for (size_t i = 0; i < out.starts.size(); i++)
      d += format("%s0x%06Xu", i == 0 ? "\n    " : i % 8 ? ", " : ",\n    ", out.starts[i]);
    if (out.starts.empty()) d += "0";  // none: placeholder, start_count 0
    d += "\n};\n";
    d += "const uint64_t " + out.prefix + "_start_count = " + std::to_string(out.starts.size()) + ";\n";
  }
  if (out.module) {
    d += "\nextern const StepModule " + out.prefix + "_module;\n";
    d += "const StepModule " + out.prefix + "_module = {" +
         format("\"%s\", 0x%06Xu, 0x%06Xu, 0x%08Xu, ", out.name.c_str(), out.code_base, out.code_size, out.rom_crc) +
         out.prefix + "_rows, " + std::to_string(rows.size()) + "};\n";
  }
  return gen_write_if_changed(format("%s/%s_data.cpp", out.dir.c_str(), out.prefix.c_str()), d) ? 1 : 0;
}
