// Synthetic dense test image for the generator benchmarks: a seeded mix of
// instruction-like words (every opcode line, random register and mode fields)
// and random data, with a cartridge header so that it passes the ROM checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> gen_bench_image(uint32_t size) {
  std::vector<uint8_t> img(size, 0);
  uint32_t x = 0x12345678u;
  auto next = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  static const uint16_t kTemplates[] = {0x3000, 0x2000, 0x1000, 0x7000, 0x5000, 0x6000, 0x4E75,
                                        0x4A40, 0x4280, 0xD040, 0x9040, 0xB040, 0xC040, 0xE148,
                                        0x0640, 0x0800, 0x41E8, 0x4EB9, 0x48E7, 0x51C8};
  for (uint32_t a = 0; a + 1 < size; a += 2) {
    uint32_t r = next();
    uint16_t w;
    if (r & 1) w = (uint16_t)(r >> 8);
    else w = (uint16_t)(kTemplates[(r >> 1) % (sizeof kTemplates / 2)] | ((r >> 16) & 0x0FFF));
    img[a] = (uint8_t)(w >> 8);
    img[a + 1] = (uint8_t)w;
  }
  const char sega[] = "SEGA GENESIS    ";
  for (int i = 0; i < 16; i++) img[0x100 + i] = (uint8_t)sega[i];
  return img;
}

// Synthetic dense code for the whole-function form's benchmark: from $200 to
// the end, routines of 10 to 63 instructions shaped like game code (register
// and memory operations, short forward Bcc and DBF loops inside the routine,
// calls by JSR abs.L to other routines, a MOVEM save and restore, RTS), with
// a cartridge header. Each routine calls the next by BSR.W, so that all are
// reached from the reset vector, which names the first.
inline std::vector<uint8_t> gen_bench_code_image(uint32_t size) {
  std::vector<uint8_t> img(size, 0);
  uint32_t x = 0x2468ACE1u;
  auto next = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  auto put = [&img](uint32_t at, uint16_t w) {
    img[at] = (uint8_t)(w >> 8);
    img[at + 1] = (uint8_t)w;
  };
  enum Kind { PLAIN, BCC, DBF, NEXT, CALL };
  struct Insn {
    uint16_t w[3];
    int n;
    Kind kind;
  };
  std::vector<uint32_t> starts;
  std::vector<std::vector<Insn>> bodies;
  uint32_t at = 0x200;
  for (;;) {
    std::vector<Insn> body;
    body.push_back(Insn{{0x48E7, 0x3F3C, 0}, 2, PLAIN});  // movem.l d2-d7/a2-a5,-(sp)
    const int count = 8 + (int)(next() % 53);
    for (int i = 0; i < count; ++i) {
      const uint32_t r = next();
      const uint16_t dx = (uint16_t)(r & 7), dy = (uint16_t)((r >> 3) & 7), an = (uint16_t)((r >> 6) & 3);
      const uint16_t q = (uint16_t)((r >> 12) & 7), ext = (uint16_t)((r >> 16) & 0xFFFE);
      switch ((r >> 9) % 20) {
        case 0: body.push_back(Insn{{(uint16_t)(0x7000 | dy << 9 | (r >> 20 & 0xFF)), 0, 0}, 1, PLAIN}); break;
        case 1: body.push_back(Insn{{(uint16_t)(0xD080 | dy << 9 | dx), 0, 0}, 1, PLAIN}); break;  // add.l
        case 2: body.push_back(Insn{{(uint16_t)(0x9040 | dy << 9 | dx), 0, 0}, 1, PLAIN}); break;  // sub.w
        case 3: body.push_back(Insn{{(uint16_t)(0xC040 | dy << 9 | dx), 0, 0}, 1, PLAIN}); break;  // and.w
        case 4: body.push_back(Insn{{(uint16_t)(0x8080 | dy << 9 | dx), 0, 0}, 1, PLAIN}); break;  // or.l
        case 5: body.push_back(Insn{{(uint16_t)(0xB140 | dx << 9 | dy), 0, 0}, 1, PLAIN}); break;  // eor.w
        case 6: body.push_back(Insn{{(uint16_t)(0xE148 | q << 9 | dy), 0, 0}, 1, PLAIN}); break;   // lsl.w #q
        case 7: body.push_back(Insn{{(uint16_t)(0x4840 | dy), 0, 0}, 1, PLAIN}); break;            // swap
        case 8: body.push_back(Insn{{(uint16_t)(0xB040 | dy << 9 | dx), 0, 0}, 1, PLAIN}); break;  // cmp.w
        case 9: body.push_back(Insn{{(uint16_t)(0x3080 | an << 9 | dx), 0, 0}, 1, PLAIN}); break;  // move.w dx,(an)
        case 10: body.push_back(Insn{{(uint16_t)(0x2018 | dy << 9 | an), 0, 0}, 1, PLAIN}); break; // move.l (an)+,dy
        case 11: body.push_back(Insn{{(uint16_t)(0x3028 | dy << 9 | an), (uint16_t)(ext & 0x7FE), 0}, 2, PLAIN}); break;
        case 12: body.push_back(Insn{{(uint16_t)(0x5079 | q << 9), 0x00FF, ext}, 3, PLAIN}); break;  // addq.w #q,abs.l
        case 13: body.push_back(Insn{{(uint16_t)(0x41F9 | an << 9), 0x00FF, ext}, 3, PLAIN}); break; // lea abs.l,an
        case 14:
        case 15: body.push_back(Insn{{(uint16_t)(0x6000 | (2 + (r >> 20) % 14) << 8), 0, 0}, 1, BCC}); break;
        case 16: body.push_back(Insn{{(uint16_t)(0x51C8 | dy), 0, 0}, 2, DBF}); break;
        case 17:
        case 18: body.push_back(Insn{{0x4EB9, 0, 0}, 3, CALL}); break;
        default: body.push_back(Insn{{(uint16_t)(0x4A80 | dy), 0, 0}, 1, PLAIN}); break;  // tst.l
      }
    }
    body.push_back(Insn{{0x6100, 0, 0}, 2, NEXT});        // bsr.w the next routine
    body.push_back(Insn{{0x4CDF, 0x3CFC, 0}, 2, PLAIN});  // movem.l (sp)+,d2-d7/a2-a5
    body.push_back(Insn{{0x4E75, 0, 0}, 1, PLAIN});       // rts
    uint32_t len = 0;
    for (const Insn& i : body) len += 2u * (uint32_t)i.n;
    if (at + len > size) break;
    starts.push_back(at);
    bodies.push_back(std::move(body));
    at += len;
  }
  for (size_t k = 0; k < bodies.size(); ++k) {
    std::vector<Insn>& body = bodies[k];
    std::vector<uint32_t> pcs;
    uint32_t pc = starts[k];
    for (const Insn& i : body) {
      pcs.push_back(pc);
      pc += 2u * (uint32_t)i.n;
    }
    for (size_t i = 0; i < body.size(); ++i) {
      Insn& in = body[i];
      const uint32_t here = pcs[i];
      switch (in.kind) {
        case BCC: {  // forward over at most four instructions
          const size_t to = std::min(body.size() - 1, i + 1 + next() % 4);
          const uint32_t d = pcs[to] - (here + 2);
          in.w[0] = d > 0 && d < 128 ? (uint16_t)((in.w[0] & 0xFF00) | d) : 0x4E71;  // else a NOP
          break;
        }
        case DBF: {  // back to an earlier instruction past the MOVEM
          const size_t to = i > 1 ? 1 + next() % (i - 1) : i;
          in.w[1] = (uint16_t)(pcs[to] - (here + 2));
          break;
        }
        case NEXT: in.w[1] = (uint16_t)((k + 1 < starts.size() ? starts[k + 1] : starts[0]) - (here + 2)); break;
        case CALL: {
          const uint32_t t = starts[next() % starts.size()];
          in.w[1] = (uint16_t)(t >> 16);
          in.w[2] = (uint16_t)t;
          break;
        }
        default: break;
      }
      for (int w = 0; w < in.n; ++w) put(here + 2u * (uint32_t)w, in.w[w]);
    }
  }
  const uint32_t reset = starts.empty() ? 0x200 : starts[0];
  put(0, 0x00FF);
  put(2, 0xFFFE);
  put(4, (uint16_t)(reset >> 16));
  put(6, (uint16_t)reset);
  const char sega[] = "SEGA GENESIS    ";
  for (int i = 0; i < 16; i++) img[0x100 + i] = (uint8_t)sega[i];
  return img;
}
