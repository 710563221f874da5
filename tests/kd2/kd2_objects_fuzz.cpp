// Random work RAM, ROM tables, scripts, streams, VRAM and sprite tables
// through the actor collection and its refresh, both decodes, pattern, the
// cache walk, the effect collection and the effect and marker rows. The
// images are exactly their stated size, so a build with the sanitizers finds
// any read outside one. Invariants: a collection is in drawing order (depth
// descending, then rank); a refresh after random records changed equals a
// new collection; pixel bytes stay within palette and colour; an effect or
// marker row writes only inside the row and its own columns. Arguments: the
// iteration count (CTest runs a short seeded one; run longer by hand) and the
// seed. Exit 1 on a broken invariant.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "games/kd2/kd2_objects_internal.h"
#include "tests/kd2/kd2_objects_fixture.h"

using namespace kd2obj;

namespace {

bool in_order(const Kd2ActorSet& set) {
  for (uint32_t i = 1; i < set.count; ++i) {
    const Kd2Actor &a = set.actors[i - 1], &b = set.actors[i];
    if (a.depth < b.depth || (a.depth == b.depth && set.rank[a.id] >= set.rank[b.id])) return false;
  }
  return set.count <= KD2_ACTOR_MAX;
}

bool same_sets(const Kd2ActorSet& a, const Kd2ActorSet& b) {
  if (a.count != b.count || a.undecoded != b.undecoded) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    const Kd2Actor &x = a.actors[i], &y = b.actors[i];
    if (x.id != y.id || x.x != y.x || x.y != y.y || x.depth != y.depth || x.part_count != y.part_count) return false;
    for (uint32_t p = 0; p < x.part_count && p < 2; ++p)
      if (memcmp(&x.parts[p], &y.parts[p], sizeof x.parts[p]) != 0) return false;
  }
  return true;
}

int broken(const char* what, long it) {
  fprintf(stderr, "[kd2-objects-fuzz] iteration %ld: %s\n", it, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? strtol(argv[1], nullptr, 10) : 40;
  std::mt19937 rng(argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 10)) : 20261219u);
  auto u = [&](uint32_t n) { return uint32_t(rng() % n); };
  std::vector<uint8_t> ram(65536), vram(65536);
  static Kd2ActorSet set, fresh;
  static Kd2Actor visible[16];
  Kd2Effect effects[KD2_EFFECT_MAX] = {};
  unsigned actors = 0, decoded = 0, patterns = 0, effect_total = 0, lists = 0;
  for (long it = 0; it < iterations; ++it) {
    Kd2ObjectRom rom;
    // Scripts of random operations (mostly the interpreter's own codes) in
    // every table slot, streams of valid or random bytes, and now and then a
    // table long or an index byte anywhere.
    constexpr uint8_t kOps[] = {0x01, 0x81, 0xFB, 0xF0, 0xF8, 0xF9, 0xFA, 0xFC, 0xFD, 0xFE, 0xFF};
    for (uint32_t k = 0; k < 24; ++k) {
      std::vector<uint8_t> script;
      for (uint32_t n = 0, len = 1 + u(20); n < len; ++n) {
        script.push_back(u(4) ? kOps[u(sizeof kOps)] : uint8_t(rng()));
        for (uint32_t b = 0, args = u(7); b < args; ++b) script.push_back(uint8_t(u(3) ? u(8) : rng()));
      }
      const uint32_t at = rom.script(script);
      rom.script_entry(u(2) ? Kd2ObjectRom::SCRIPTS_LOW : Kd2ObjectRom::TYPE_SCRIPTS, u(256), u(8), at);
    }
    if (u(2)) {
      const uint32_t frame = rom.script({0x01, uint8_t(rng()), 3, 0xFB, uint8_t(1 + u(4)), 0x01, 0x02, 0x01, 0x03, 9});
      for (uint32_t state = 0; state < 8; ++state)
        for (uint32_t selector = 0; selector < 256; selector += 2 + 2 * u(8))
          rom.script_entry(state < 4 ? Kd2ObjectRom::SCRIPTS_LOW : Kd2ObjectRom::TYPE_SCRIPTS, selector, state % 4,
                           frame);
    }
    for (uint32_t k = 0; k < 16; ++k) {
      std::vector<uint8_t> pixels(KD2_PART_BYTES);
      for (auto& b : pixels) b = u(3) ? uint8_t(u(4)) : uint8_t(rng());
      std::vector<uint8_t> s = kd2_encode_stream(pixels.data());
      if (u(2)) s.resize(u(uint32_t(s.size())) + 1);
      if (u(3) == 0)
        for (auto& b : s) b = u(8) ? b : uint8_t(rng());
      rom.code_stream(u(0x200), rom.raw_stream(s));
    }
    const uint32_t tables[] = {ROM_STREAMS_HIGH,         ROM_SCRIPTS_LOW,          ROM_STREAMS_TYPES,
                               ROM_SCRIPTS_TYPES,        Kd2ObjectRom::TYPE_STREAM_TABLES,
                               Kd2ObjectRom::TYPE_SCRIPT_TABLES};
    for (uint32_t t : tables)
      if (u(6) == 0) rom.put32(t, u(2) ? uint32_t(rng()) : uint32_t(rom.rom.size()) - u(8));
    for (uint32_t k = 0; k < 8; ++k) {
      rom.put8(ROM_STREAM_INDEX + u(256), u(3));
      rom.put8(ROM_SCRIPT_INDEX + u(256), u(3));
      rom.code_stream(u(0x200), u(2) ? uint32_t(rng()) : uint32_t(rom.rom.size()) - u(4));
    }
    // The last stream and script near the image's end.
    rom.code_stream(u(0x200), uint32_t(rom.rom.size()) - 1 - u(600));
    rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, u(256), u(4), uint32_t(rom.rom.size()) - 1 - u(6));

    // RAM: random, with the structures sometimes well formed.
    for (auto& b : ram) b = u(4) ? uint8_t(u(2) ? 0 : rng()) : uint8_t(rng());
    for (auto& b : vram) b = uint8_t(rng());
    Kd2ObjectRam r(ram);
    if (u(2)) r.camera(1 + u(33), 1 + u(33));
    for (uint32_t id = 1; id <= KD2_ACTOR_MAX; ++id) {
      uint8_t* rec = r.record(id);
      if (u(3)) rec[REC_TYPE] = uint8_t(u(3) ? 0 : 1 + u(95));
      rec[REC_STATE] = uint8_t(u(12));
      rec[REC_TIMER] = uint8_t(u(16));
      rec[REC_FLAGS] = uint8_t(rng());
    }
    ram[RAM_OVERLAY_K] = uint8_t(u(3));
    if (u(2)) {
      std::vector<Kd2ObjectRam::Node> nodes;
      for (uint32_t k = 0, n = u(73); k < n; ++k)
        nodes.push_back({uint8_t(u(4) ? 1 + u(254) : 0xFF), uint8_t(rng()), int16_t(rng())});
      r.draw_list(nodes);
      if (u(4) == 0) r.put16(RAM_DRAW_LIST + 4 + 8 * u(72), rng());
    }
    if (u(2)) {
      std::vector<Kd2ObjectRam::CacheNode> nodes;
      for (uint32_t k = 0, n = u(41); k < n; ++k)
        nodes.push_back({uint8_t(1 + u(254)), uint16_t(u(4) ? u(0x200) : rng()), uint16_t(rng()),
                         uint16_t(u(0x200)), uint16_t(rng()), uint8_t(u(7)), int8_t(rng()), int8_t(rng())});
      r.cache(nodes);
      if (u(4) == 0) r.put16(RAM_CACHE_NODES + 32 * u(40), u(2) ? 32 * u(40) : rng());
    }

    // Effect sprites the draw list's effect nodes can find.
    if (u(2)) {
      for (uint32_t c = 0; c < 256; ++c) ram[RAM_EFFECT_ATTRS + 8 * c] = uint8_t(u(2));
      for (uint32_t k = 0; k < 64; ++k) {
        const uint32_t e = 0xA800 + 8 * k;
        vram[e + 2] = 15;
        vram[e + 3] = uint8_t(u(8) ? k + 1 : u(90));
        const uint16_t attribute = u(2) ? 0xC1F5 : 0xC205;
        vram[e + 4] = uint8_t(attribute >> 8);
        vram[e + 5] = uint8_t(attribute);
      }
      ram[RAM_SWITCHES] &= 0xF7;
    }

    // A copy of the image cut short (the table longs end at $078818).
    const uint32_t short_size = u(2) ? 0x078818 + u(0x1000) : u(0x078818);
    std::vector<uint8_t> short_rom(rom.rom.begin(), rom.rom.begin() + short_size);
    for (int pass = 0; pass < 2; ++pass) {
      const Kd2WorldContext c = {pass ? short_rom.data() : rom.rom.data(),
                                 pass ? short_size : uint32_t(rom.rom.size()),
                                 ram.data(),
                                 uint32_t(ram.size()),
                                 vram.data(),
                                 uint32_t(vram.size())};
      const int listed = kd2_actors_collect(&c, &set);
      lists += uint32_t(listed);
      actors += set.count;
      if (!in_order(set)) return broken("the collection is out of drawing order", it);
      if (listed && pass == 0) {
        // Some records change (and are flagged); the refresh must equal a new
        // collection. The RAM is restored afterwards.
        const std::vector<uint8_t> before(ram);
        uint8_t changed[KD2_ACTOR_MAX + 1] = {};
        for (uint32_t k = 0, n = 1 + u(6); k < n; ++k) {
          const uint32_t id = 1 + u(KD2_ACTOR_MAX);
          changed[id] = 1;
          uint8_t* rec = r.record(id);
          rec[u(2) ? REC_FINE_X : u(2) ? REC_TYPE : REC_STATE] = uint8_t(rng());
        }
        if (kd2_actors_refresh(&c, &set, changed) != kd2_actors_collect(&c, &fresh) || !same_sets(set, fresh))
          return broken("a refresh differs from a new collection", it);
        ram = before;
      }
      for (uint32_t k = 0; k < 32; ++k) {
        Kd2Actor a;
        const uint32_t id = u(257);
        decoded += uint32_t(kd2_actor_decode(&c, id, &a)) + uint32_t(kd2_actor_decode_cached(&c, id, &a));
        uint8_t record[RECORD_BYTES];
        for (auto& b : record) b = uint8_t(rng());
        patterns += uint32_t(pattern(&c, record, rng(), &a.parts[0]));
        kd2_actor_native_sat_body(&c, uint16_t(rng()));
        uint8_t pixel = 0;
        kd2_actor_pixel(&a.parts[0], int32_t(u(40)) - 4, int32_t(u(40)) - 4, &pixel);
        if (pixel > 0x3F) return broken("a pixel byte beyond palette and colour", it);
      }
      kd2_actors_visible(&c, 398, 224, visible, 16);
      const uint32_t table = u(2) ? 0xA800 : u(2) ? 0xFD80 - 8 * u(64) : uint32_t(rng()) & 0x1FFFF;
      const uint32_t n = kd2_effects_collect(&c, table, effects, 1 + u(KD2_EFFECT_MAX));
      effect_total += n;
      effects_sort(effects, n);
      enum : int { GUARD = 32 };
      uint8_t spr[768 + GUARD], opq[768 + GUARD], pri[768 + GUARD];
      // Each layer byte outside [lo, hi) of the row must keep its mark.
      auto outside_kept = [&](int32_t width, int32_t lo, int32_t hi) {
        for (int32_t p = 0; p < 768 + GUARD; ++p) {
          if (p < width && p >= lo && p < hi) continue;
          if (spr[p] != 0xEE || opq[p] != 0xEE || pri[p] != 0xEE) return false;
        }
        return true;
      };
      auto mark = [&] {
        memset(spr, 0xEE, sizeof spr);
        memset(opq, 0xEE, sizeof opq);
        memset(pri, 0xEE, sizeof pri);
      };
      for (uint32_t k = 0; k < 8; ++k) {
        Kd2Effect e;
        memcpy(&e, effects, sizeof e);
        e.attribute = uint16_t(rng());
        e.size = uint8_t(rng());
        e.x = int32_t(u(1200)) - 400;
        e.y = int32_t(u(600)) - 200;
        const int32_t width = 1 + int32_t(u(768)), shift = int32_t(u(200)) - 100;
        mark();
        effect_row(vram.data(), &e, int32_t(u(400)) - 100, width, shift, spr, opq, pri);
        const int32_t span = 8 * (((e.size >> 2) & 3) + 1);
        if (!outside_kept(width, e.x + shift, e.x + shift + span))
          return broken("an effect row wrote outside the row or its columns", it);
        Kd2Marker markers[KD2_MARKER_MAX];
        const uint32_t m = kd2_world_markers(uint8_t(rng()), uint8_t(rng()), int32_t(u(1000)) - 300,
                                             int32_t(u(600)) - 200, markers);
        for (uint32_t i = 0; i < m; ++i) markers[i].attribute = uint16_t(rng());
        for (uint32_t i = 0; i < m; ++i) {
          mark();
          markers_row(vram.data(), &markers[i], 1, int32_t(u(400)) - 100, width, shift, spr, opq, pri);
          if (!outside_kept(width, markers[i].x + shift, markers[i].x + shift + 8))
            return broken("a marker row wrote outside the row or its columns", it);
        }
      }
    }
  }
  printf("[kd2-objects-fuzz] %ld iterations, %u well-formed lists, %u actors, %u decodes, %u patterns, %u effects\n",
         iterations, lists, actors, decoded, patterns, effect_total);
  return 0;
}
