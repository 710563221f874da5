// MC68000 legality of a decoded instruction: operation, size and addressing
// modes the processor allows. Everything else becomes an illegal row. The rule
// is the strict decoder's own: the record's words are decoded again through
// m68k_decode_68000, so there is one statement of it for both.
#include "runtime/generated/gen/gen_emit.h"

bool gen_insn_legal(const M68kInsn& in) {
  // The record's words at address 0 of an image of their own: the decode reads
  // the same words as the one that filled the record.
  uint8_t bytes[2 * M68K_INSN_MAX_WORDS];
  for (int i = 0; i < M68K_INSN_MAX_WORDS; i++) {
    bytes[2 * i] = (uint8_t)(in.words[i] >> 8);
    bytes[2 * i + 1] = (uint8_t)in.words[i];
  }
  RomImage words{};
  words.data = bytes;
  words.size = sizeof bytes;
  M68kInsn strict;
  if (!m68k_decode_68000(&words, 0, &strict)) return false;
  // ILLEGAL ($4AFC) is defined, but it is what an illegal row runs anyway.
  return strict.op != M68K_OP_ILLEGAL;
}
