// Writes the synthetic game-2 program's battle data as assembly: the battle
// fixture (kd2_battle_fixture.*) with its HUD panel and actors in view, as
// the VDP registers, CRAM, VSRAM and VRAM spans, the work-RAM spans and the
// ROM tables the actors' scripts and patterns come from. The program copies
// the copies into the machine and idles in the battle; its wide frame is the
// one the producer builds from this same fixture in process.
//
// kd2_battle_data OUT.s
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/kd2/kd2_battle_scene.h"

namespace {

// Where the ROM tables may lie: the per-type bytes in a low window of their
// own (section .battle_low from LOW_FIRST), the rest above the program's
// text and below the copies (section .battle from ROM_FIRST).
enum : uint32_t { LOW_FIRST = 0x015000, LOW_END = 0x016000, ROM_FIRST = 0x078000, ROM_END = 0x180000 };

struct Span {
  uint32_t at, size;
};

// Runs of non-zero bytes in [first, end), joined across gaps shorter than
// join, each starting and ending on a multiple of align.
std::vector<Span> spans(const std::vector<uint8_t>& bytes, uint32_t first, uint32_t end, uint32_t join, uint32_t align) {
  std::vector<Span> out;
  uint32_t i = first;
  while (i < end) {
    if (!bytes[i]) {
      ++i;
      continue;
    }
    uint32_t start = i & ~(align - 1), last = i, gap = 0;
    for (++i; i < end && gap < join; ++i) {
      if (bytes[i]) {
        last = i;
        gap = 0;
      } else {
        ++gap;
      }
    }
    uint32_t stop = (last + align) & ~(align - 1);
    if (stop > end) stop = end;
    out.push_back({start, stop - start});
    i = stop;
  }
  return out;
}

void bytes_lines(FILE* f, const uint8_t* p, uint32_t n, bool words) {
  for (uint32_t i = 0; i < n; i += 16) {
    fprintf(f, "        %s ", words ? ".word" : ".byte");
    const uint32_t m = n - i < 16 ? n - i : 16;
    for (uint32_t k = 0; k < m; k += words ? 2 : 1) {
      if (words)
        fprintf(f, "%s0x%04X", k ? "," : "", unsigned(p[i + k]) << 8 | p[i + k + 1]);
      else
        fprintf(f, "%s0x%02X", k ? "," : "", p[i + k]);
    }
    fprintf(f, "\n");
  }
}

// n words (a multiple of 8), eight a line.
void word_lines(FILE* f, const uint16_t* words, int n) {
  for (int i = 0; i < n; i += 8) {
    fprintf(f, "        .word ");
    for (int k = 0; k < 8; ++k) fprintf(f, "%s0x%04X", k ? "," : "", words[i + k]);
    fprintf(f, "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: kd2_battle_data OUT.s\n");
    return 2;
  }
  Kd2BattleScene scene;
  const GenesisVdp* v = scene.battle.vdp.vdp;
  FILE* f = fopen(argv[1], "w");
  if (!f) {
    fprintf(stderr, "kd2_battle_data: cannot write %s\n", argv[1]);
    return 1;
  }
  fprintf(f, "| The synthetic battle's data, written by kd2_battle_data from the battle\n");
  fprintf(f, "| fixture: generated, not edited.\n");

  // The ROM tables at their own addresses.
  const std::vector<uint8_t>& rom = scene.rom.rom;
  for (const Span& s : spans(rom, 0, uint32_t(rom.size()), 32, 2)) {
    const bool low = s.at >= LOW_FIRST && s.at + s.size <= LOW_END, high = s.at >= ROM_FIRST && s.at + s.size <= ROM_END;
    if (!low && !high) {
      fprintf(stderr, "kd2_battle_data: ROM table at $%06X outside both windows\n", s.at);
      fclose(f);
      return 1;
    }
  }
  for (int high = 0; high < 2; ++high) {
    const uint32_t first = high ? ROM_FIRST : LOW_FIRST, end = high ? ROM_END : LOW_END;
    fprintf(f, "        .section %s,\"a\"\n", high ? ".battle" : ".battle_low");
    for (const Span& s : spans(rom, 0, uint32_t(rom.size()), 32, 2)) {
      if (s.at < first || s.at + s.size > end) continue;  // the other window's
      fprintf(f, "        .org    0x%06X - 0x%06X\n", s.at, unsigned(first));
      bytes_lines(f, rom.data() + s.at, s.size, false);
    }
  }
  fprintf(f, "        .org    0x%06X - 0x%06X\n", unsigned(ROM_END), unsigned(ROM_FIRST));

  fprintf(f, "battle_registers:\n");
  bytes_lines(f, v->regs, 24, false);
  fprintf(f, "battle_cram:\n");
  word_lines(f, v->cram, 64);
  fprintf(f, "battle_vsram:\n");
  word_lines(f, v->vsram, 40);
  // VRAM: address word, count of words less 1, the words; $FFFF ends.
  fprintf(f, "battle_vram:\n");
  const std::vector<uint8_t> vram(v->vram, v->vram + 65536);
  for (const Span& s : spans(vram, 0, 65536, 16, 2)) {
    fprintf(f, "        .word   0x%04X, 0x%04X\n", s.at, s.size / 2 - 1);
    bytes_lines(f, vram.data() + s.at, s.size, true);
  }
  fprintf(f, "        .word   0xFFFF\n");
  // Work RAM: offset word, count of words less 1, the words; $FFFF ends.
  // The program's own variables ($FF0000..$FF01FF) and the work-RAM
  // routine and stack ($FFE000 on) stay its own.
  fprintf(f, "battle_ram:\n");
  const std::vector<uint8_t>& ram = scene.battle.ram;
  for (const Span& s : spans(ram, 0, 65536, 16, 2)) {
    if (s.at < 0x200 || s.at + s.size > 0xE000) {
      fprintf(stderr, "kd2_battle_data: RAM span at $%04X outside $0200..$DFFF\n", s.at);
      fclose(f);
      return 1;
    }
    fprintf(f, "        .word   0x%04X, 0x%04X\n", s.at, s.size / 2 - 1);
    bytes_lines(f, ram.data() + s.at, s.size, true);
  }
  fprintf(f, "        .word   0xFFFF\n");
  const int ok = fclose(f) == 0;
  return ok ? 0 : 1;
}
