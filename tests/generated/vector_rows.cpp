// vask_vector_rows <vectors.bin.gz> <mask> <value> <rows.txt>: writes the row
// list of the selected tests (those whose opcode & mask == value), in file
// order: the instruction's address (pc - 4), its two prefetch words and the
// listed memory words that follow it (up to 11 words in all). A test whose
// instruction takes an address error lists none of the extension words the
// processor never fetched once it had faulted; they cannot change what it
// did, so its row takes them as zero (the test memory reads them as zero too).
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/generated/vector_file.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: vask_vector_rows <vectors.bin.gz> <mask> <value> <rows.txt>\n");
    return 2;
  }
  uint32_t mask = (uint32_t)strtoul(argv[2], nullptr, 16);
  uint32_t value = (uint32_t)strtoul(argv[3], nullptr, 16);
  std::vector<VecTest> tests;
  std::string error;
  if (!vec_read_file(argv[1], &tests, &error)) {
    fprintf(stderr, "vask_vector_rows: %s\n", error.c_str());
    return 1;
  }
  std::string text;
  char line[256];
  for (size_t i = 0; i < tests.size(); i++) {
    const VecTest& t = tests[i];
    if (!vec_selected(t, mask, value)) continue;
    std::map<uint32_t, uint16_t> mem(t.initial.memory.begin(), t.initial.memory.end());
    uint32_t pc = (t.initial.pc - 4) & 0xFFFFFFu;
    snprintf(line, sizeof line, "%06X %04X %04X", pc, t.initial.prefetch[0] & 0xFFFF, t.initial.prefetch[1] & 0xFFFF);
    text += line;
    const bool padded = vec_address_error(t) != 0;
    for (int k = 2; k < 11; k++) {
      auto it = mem.find((pc + 2u * (uint32_t)k) & 0xFFFFFFu);
      if (it == mem.end() && !padded) break;
      snprintf(line, sizeof line, " %04X", it == mem.end() ? 0u : it->second);
      text += line;
    }
    snprintf(line, sizeof line, "  # %zu\n", i);
    text += line;
  }
  FILE* f = fopen(argv[4], "w");
  if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
    fprintf(stderr, "vask_vector_rows: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
