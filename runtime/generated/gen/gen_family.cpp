// Registry of the per-family body emitters, indexed by M68kOp.
#include "runtime/generated/gen/gen_family.h"

#include <cstdio>
#include <cstdlib>

namespace {
struct FamilySlot {
  const char* family;
  GenFamilyFn fn;
};

// Function-local so that registrations from other files' static objects find
// it constructed whatever the initialisation order.
FamilySlot* slots() {
  static FamilySlot table[M68K_OP_COUNT];
  return table;
}
}  // namespace

GenFamilyReg::GenFamilyReg(const char* family, std::initializer_list<uint32_t> ops, GenFamilyFn fn) {
  FamilySlot* t = slots();
  for (uint32_t op : ops) {
    if (op >= M68K_OP_COUNT) {
      fprintf(stderr, "gen: family %s claims op %u out of range\n", family, op);
      abort();
    }
    if (t[op].fn) {
      fprintf(stderr, "gen: op %u claimed by %s and %s\n", op, t[op].family, family);
      abort();
    }
    t[op].family = family;
    t[op].fn = fn;
  }
}

GenFamilyFn gen_family_for(uint32_t op) { return op < M68K_OP_COUNT ? slots()[op].fn : nullptr; }

const char* gen_family_name(uint32_t op) {
  return op < M68K_OP_COUNT && slots()[op].family ? slots()[op].family : "";
}
