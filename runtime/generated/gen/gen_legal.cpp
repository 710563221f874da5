// MC68000 legality of a decoded instruction: operation, size and addressing
// modes the processor allows. Everything else becomes an illegal row. The rule
// is the decoder's own (m68k_legal_68000), so there is one statement of it.
#include "runtime/generated/gen/gen_emit.h"

bool gen_insn_legal(const M68kInsn& in) {
  // ILLEGAL ($4AFC) is defined, but it is what an illegal row runs anyway.
  return in.op != M68K_OP_ILLEGAL && m68k_legal_68000(&in);
}
