// The step modules of both games: names, bases, sizes and the spans that get
// rows. These are facts of the game programs; the images come from the user.
#include "runtime/generated/gen/gen_core.h"

const std::vector<GenModuleConfig>& gen_module_table() {
  static const std::vector<GenModuleConfig> table = {
      // Game 2, the whole ROM image: the vector table's first word and every
      // even address of the code span.
      {"kd2step", "kd2step", 0x000000, 0x280000, 0x280000, true, false,
       {{0x000200, 0x062000, GEN_SPAN_DENSE}}},
      // Game 2's routine that the game copies into work RAM.
      {"kd2overlay", "kd2overlay", 0xFFE294, 0x000D46, 0x000D46, false, false,
       {{0xFFE294, 0xFFEFDA, GEN_SPAN_DENSE}}},
      // Game 1: dense code, then forward decoding runs up to $03518C.
      {"kd1step", "kd1step", 0x000000, 0x100000, 0x100000, false, false,
       {{0x000200, 0x030000, GEN_SPAN_DENSE}, {0x030000, 0x03518C, GEN_SPAN_RUNS}}},
      // Game 1's Japanese release: rows where it differs from kd1step's image.
      {"kd1jp", "kd1jp", 0x000000, 0x100000, 0x100000, false, true,
       {{0x000200, 0x030000, GEN_SPAN_DENSE}, {0x030000, 0x03518C, GEN_SPAN_RUNS}}},
  };
  return table;
}

const GenModuleConfig* gen_module_find(const std::string& prefix) {
  for (const GenModuleConfig& m : gen_module_table())
    if (m.prefix == prefix) return &m;
  return nullptr;
}
