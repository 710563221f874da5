// Fingerprints of the machine state taken from the blob's sections: the
// twelve XXH64 part digests with their FNV-1a combination, the four replay
// partition hashes streamed straight from the providers, and the blob
// self-test that flips one byte per section.
//
// Sections: scratch; part digests; partition hashes; self-test.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define XXH_STATIC_LINKING_ONLY  // XXH64_state_t on the stack
#include <xxhash.h>

#include "runtime/cpu/glue.h"
#include "runtime/state/rb_state_internal.h"

namespace {

// ---- Scratch ----------------------------------------------------------------------

// One buffer for the digests' blob, one for the streamed sections; grown, never shrunk.
uint8_t* s_digest_scratch;
size_t s_digest_capacity;
uint8_t* s_hash_scratch;
size_t s_hash_capacity;

// realloc's result goes into a local first, so on failure the old buffer and capacity stay usable
// and the caller just gets false. A need of 0 succeeds even while the buffer is still null.
bool grow(uint8_t** buffer, size_t* capacity, size_t need) {
  if (*capacity >= need) return true;
  void* p = std::realloc(*buffer, need);
  if (!p) return false;
  *buffer = static_cast<uint8_t*>(p);
  *capacity = need;
  return true;
}

void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

bool same_digest(const RbDigest& a, const RbDigest& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// ---- Part digests -------------------------------------------------------------

// The section holds host addresses; the execution state is digested live.
void rb_digest_exec(uint32_t part, const uint8_t*, size_t, RbDigest* digest) {
  // Hands the part's current value on as the seed, as the other digest functions do.
  digest->parts[part] = glue_rb_exec_digest(digest->parts[part]);
}

// The machine row of k_sections has part 4, so p[0], p[1] and p[2] are parts 4, 5 and 6, and the
// next row, fm, starts at 7. The boundaries split one section so that a difference can be told by
// component.
void rb_digest_machine(uint32_t part, const uint8_t* bytes, size_t length, RbDigest* digest) {
  // A section too short for the split is not hashed; its three parts keep their seeds.
  if (length < RB_MACHINE_DIGEST_MIN) return;
  uint64_t* p = &digest->parts[part];
  p[0] = XXH64(bytes, RB_MACHINE_VDP_END, p[0]);
  p[1] = XXH64(bytes + RB_MACHINE_VDP_END, RB_MACHINE_BUS_END - RB_MACHINE_VDP_END, p[1]);
  p[2] = XXH64(bytes + RB_MACHINE_BUS_END, length - RB_MACHINE_BUS_END, p[2]);
}

void rb_digest_bytes(uint32_t part, const uint8_t* bytes, size_t length, RbDigest* digest) {
  digest->parts[part] = XXH64(bytes, length, digest->parts[part]);
}

uint64_t rb_digest_combine(const uint64_t parts[RB_PART_COUNT]) {
  uint64_t h = kRbBasis;
  for (uint32_t i = 0; i < RB_PART_COUNT; ++i)
    for (int b = 0; b < 8; ++b) {
      // Takes each part low byte first by shifting, so the result does not depend on how the host
      // stores a uint64_t.
      h ^= (parts[i] >> (8 * b)) & 0xFF;
      h *= kRbFnvPrime;
    }
  return h;
}

int rb_digest_blob(const void* blob, size_t size, RbDigest* out) {
  // Zeroed before the framing check: a malformed blob returns 0 with an all-zero digest, never a
  // half-filled one.
  std::memset(out, 0, sizeof *out);
  RbLayout layout;
  if (!rb_locate(blob, size, &layout)) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(blob);
  // Must come before the loop, because every digest function reads its part as the seed.
  for (uint64_t& p : out->parts) p = kRbBasis;
  for (uint32_t i = 0; i < RB_SECTION_COUNT; ++i)
    k_sections[i].digest(k_sections[i].part, in + layout.offset[i], layout.length[i], out);
  out->combined = rb_digest_combine(out->parts);
  return 1;
}

// Digests the running machine by saving it into a scratch buffer of its own, so no caller's blob
// is touched. When memory or the save fails, out stays all zero and nothing else reports it.
void genesis_rb_digest(RbDigest* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!grow(&s_digest_scratch, &s_digest_capacity, genesis_rb_bound())) return;
  // The untracked save does not call genesis_replay_snapshot_saved, so taking a digest does not
  // count as taking a snapshot.
  const size_t n = genesis_rb_save_untracked(s_digest_scratch, s_digest_capacity);
  if (n != 0) rb_digest_blob(s_digest_scratch, n, out);
}

const char* genesis_rb_digest_implementation(void) { return "XXH64-v0.8.3"; }

// ---- Partition hashes -----------------------------------------------------------

uint32_t genesis_rb_fold32(uint64_t value) { return uint32_t(value ^ (value >> 32)); }

namespace {

// Saves section i into the hash scratch; false when the provider fails or
// writes more than it said it could.
bool save_streamed(uint32_t i, size_t max, size_t* n) {
  *n = 0;
  // A provider with nothing to save is not called and succeeds with n = 0; a 0 returned by the
  // save itself means failure.
  if (max == 0) return true;
  const size_t r = k_sections[i].save(s_hash_scratch, max);
  if (r == 0 || r > max) return false;
  *n = r;
  return true;
}

// The stream must contain the same four bytes that the blob has in front of a section: n = 5 is
// fed as 05 00 00 00.
void feed_length(XXH64_state_t* state, size_t n) {
  uint8_t b[4];
  put_u32(b, uint32_t(n));
  XXH64_update(state, b, 4);
}

}  // namespace

// Computes the four hashes without building a blob. out is written only after every section has
// been saved, so a refusal leaves it as it was; the self-test checks this.
int genesis_rb_replay_hashes(ReplayPartitionHashes* out, size_t limit) {
  if (!out || limit < RB_REPLAY_MIN_LIMIT) return 0;
  size_t max[RB_SECTION_COUNT];
  size_t total = RB_REPLAY_MIN_LIMIT;
  size_t largest = 0;
  for (uint32_t i = 0; i < RB_SECTION_COUNT; ++i) {
    max[i] = k_sections[i].save(nullptr, 0);
    // total never exceeds limit, so the subtraction cannot wrap. With limit 1000 and total 900, a
    // maximum of 100 is accepted and 101 refused.
    if (max[i] > UINT32_MAX || max[i] > limit - total) return 0;
    total += max[i];
    // cpu and ram are hashed in place, exec not at all.
    if (i != RB_SEC_EXEC && i != RB_SEC_CPU && i != RB_SEC_RAM && max[i] > largest) largest = max[i];
  }
  // The streamed sections take turns in this buffer, so room for the largest is enough. Each must
  // be fed to its state before the next save_streamed overwrites it.
  if (!grow(&s_hash_scratch, &s_hash_capacity, largest)) return 0;

  XXH64_state_t state[RB_REPLAY_PARTITIONS];
  // The seed 0 must agree with the one replay_hash_matches_blob uses on the blob's bytes.
  for (XXH64_state_t& s : state) XXH64_reset(&s, 0);
  size_t n;
  // cpu/scheduler: the register file, then the sched section with its length.
  XXH64_update(&state[0], &g_cpu, RB_CPU_SECTION);
  if (!save_streamed(RB_SEC_SCHED, max[RB_SEC_SCHED], &n)) return 0;
  feed_length(&state[0], n);
  XXH64_update(&state[0], s_hash_scratch, n);
  // work RAM
  XXH64_update(&state[1], g_ram, RB_RAM_SECTION);
  // machine/audio/input: the machine bytes, then fm, psg, evq and input each with its length.
  if (!save_streamed(RB_SEC_MACHINE, max[RB_SEC_MACHINE], &n)) return 0;
  // No length is fed for the section that opens a partition, because the matching blob range
  // starts just after that section's length word.
  XXH64_update(&state[2], s_hash_scratch, n);
  // Relies on fm, psg, evq and input having consecutive indices in the order in which the blob
  // stores them.
  for (uint32_t i = RB_SEC_FM; i <= RB_SEC_INPUT; ++i) {
    if (!save_streamed(i, max[i], &n)) return 0;
    feed_length(&state[2], n);
    XXH64_update(&state[2], s_hash_scratch, n);
  }
  // game/mod state
  if (!save_streamed(RB_SEC_GAME, max[RB_SEC_GAME], &n)) return 0;
  XXH64_update(&state[3], s_hash_scratch, n);

  for (uint32_t k = 0; k < RB_REPLAY_PARTITIONS; ++k) out->part[k] = genesis_rb_fold32(XXH64_digest(&state[k]));
  return 1;
}

int genesis_rb_replay_parts(const void* blob, size_t size, const uint8_t* parts[RB_REPLAY_PARTITIONS],
                            size_t lengths[RB_REPLAY_PARTITIONS]) {
  RbLayout l;
  if (!parts || !lengths || !rb_locate(blob, size, &l)) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(blob);
  parts[0] = in + l.offset[RB_SEC_CPU];
  // Runs from the first cpu byte to the last sched byte, so it takes in the length word between
  // them. With cpu at 100 and a 50-byte sched at 200, the range is 150 bytes.
  lengths[0] = l.offset[RB_SEC_SCHED] + l.length[RB_SEC_SCHED] - l.offset[RB_SEC_CPU];
  parts[1] = in + l.offset[RB_SEC_RAM];
  lengths[1] = l.length[RB_SEC_RAM];
  parts[2] = in + l.offset[RB_SEC_MACHINE];
  // The length words of fm, psg, evq and input lie inside this range, which is why the live stream
  // feeds them too.
  lengths[2] = l.offset[RB_SEC_INPUT] + l.length[RB_SEC_INPUT] - l.offset[RB_SEC_MACHINE];
  parts[3] = in + l.offset[RB_SEC_GAME];
  lengths[3] = l.length[RB_SEC_GAME];
  return 1;
}

// Meaningful only while the machine is still in the state the blob was saved from, since the live
// side reads the running providers.
int replay_hash_matches_blob(const void* blob, size_t size, size_t limit) {
  const uint8_t* parts[RB_REPLAY_PARTITIONS];
  size_t lengths[RB_REPLAY_PARTITIONS];
  if (!genesis_rb_replay_parts(blob, size, parts, lengths)) return 0;
  ReplayPartitionHashes live;
  if (!genesis_rb_replay_hashes(&live, limit)) return 0;
  for (uint32_t k = 0; k < RB_REPLAY_PARTITIONS; ++k) {
    const uint32_t expected = genesis_rb_fold32(XXH64(parts[k], lengths[k], 0));
    if (live.part[k] != expected) {
      std::fprintf(stderr, "[rb_selftest] replay-stream part=%u actual=%08x expected=%08x\n", k, live.part[k],
                   expected);
      return 0;
    }
  }
  return 1;
}

// ---- Self-test --------------------------------------------------------------------

namespace {

const char* verdict(bool ok) { return ok ? "OK" : "FAIL"; }

// The byte of a section the self-test flips, or false when it has none it may
// change: exec holds host addresses; evq and fm flip past their leading fields.
bool flip_offset(uint32_t section, size_t length, size_t* offset) {
  switch (section) {
    case RB_SEC_EXEC: return false;
    case RB_SEC_EVQ: *offset = 4; return length > 8;
    // An fm section of 16 bytes is skipped; one of 17 is flipped at byte 8.
    case RB_SEC_FM: *offset = 8; return length > 16;
    case RB_SEC_PSG: *offset = 0; break;
    case RB_SEC_MACHINE: *offset = 256; break;
    default: *offset = length / 2; break;
  }
  // A machine section of 256 bytes or fewer has no byte at offset 256 and is skipped.
  return *offset < length;
}

bool part_owned(uint32_t section, uint32_t part) {
  if (section == RB_SEC_MACHINE) return part >= RB_PART_VDP && part <= RB_PART_Z80;
  return part == k_sections[section].part;
}

// One section: flip, load, digest, check the hashes, put the reference back.
// true when it passes.
bool flip_section(uint32_t i, const uint8_t* ref, size_t ref_size, const RbLayout& layout, uint8_t* work,
                  size_t capacity, const RbDigest& d0) {
  const char* name = k_sections[i].name;
  const size_t length = layout.length[i];
  size_t flip = 0;
  if (length == 0) {
    std::fprintf(stderr, "[rb_selftest] %-8s len=%-7zu skipped (%s)\n", name, length, "empty");
    return true;
  }
  if (!flip_offset(i, length, &flip)) {
    std::fprintf(stderr, "[rb_selftest] %-8s len=%-7zu skipped (%s)\n", name, length,
                 "no mutable byte: host addresses or empty");
    return true;
  }
  std::memcpy(work, ref, ref_size);
  // XOR with a non-zero mask is sure to change the byte. It lands in the payload and not in a
  // length word, so the framing still holds and the section's own load is what gets tested.
  work[layout.offset[i] + flip] ^= 0x5A;
  const int load = genesis_rb_load(work, ref_size);
  RbDigest d1;
  genesis_rb_digest(&d1);
  int replay = 0;
  if (load) {
    // The flipped blob has been loaded by now, so its buffer can take a fresh save of the changed
    // machine.
    const size_t n = genesis_rb_save_untracked(work, capacity);
    replay = n != 0 && replay_hash_matches_blob(work, n, capacity);
  }
  RbDigest d2;
  genesis_rb_digest(&d2);
  // d1 and d2 lie on either side of the replay check; if they are equal, saving and hashing did
  // not alter the machine.
  const int readonly = same_digest(d1, d2);
  int changed = 0, leaked = 0;
  for (uint32_t p = 0; p < RB_PART_COUNT; ++p) {
    if (d1.parts[p] == d0.parts[p]) continue;
    // A flip must show up in the section's own parts and nowhere else. A change in a foreign part
    // means that loading one section disturbed another.
    if (part_owned(i, p))
      changed = 1;
    else
      leaked = 1;
  }
  // Done even when the flipped blob was refused, so that the next section starts from the
  // reference state.
  const int back = genesis_rb_load(ref, ref_size);
  RbDigest d3;
  genesis_rb_digest(&d3);
  const int restored = back && same_digest(d3, d0);
  const bool ok = restored && load && changed && !leaked && d1.combined != d0.combined && replay && readonly;
  std::fprintf(stderr,
               "[rb_selftest] %-8s len=%-7zu flip@%-6zu load=%d changed=%d leaked=%d restored=%d replay=%d "
               "readonly=%d %s\n",
               name, length, flip, load, changed, leaked, restored, replay, readonly, verdict(ok));
  return ok;
}

}  // namespace

// Returns the number of failed checks, 0 for a pass. Without a snapshot it returns 1 and runs no
// check.
int genesis_rb_selftest(void) {
  const size_t bound = genesis_rb_bound();
  uint8_t* ref = static_cast<uint8_t*>(std::malloc(bound));
  uint8_t* work = static_cast<uint8_t*>(std::malloc(bound));
  const size_t ref_size = ref && work ? genesis_rb_save(ref, bound) : 0;
  RbLayout layout;
  if (ref_size == 0 || !rb_locate(ref, ref_size, &layout)) {
    std::fputs("[rb_selftest] FAIL: could not snapshot\n", stderr);
    std::free(ref);
    std::free(work);
    return 1;
  }
  int failures = 0;
  RbDigest d0, d;
  // The baseline for every later comparison, so it must be taken before anything is loaded.
  genesis_rb_digest(&d0);

  const int equal = replay_hash_matches_blob(ref, ref_size, bound);
  int bounded = 1;
  if (bound - 1 >= RB_REPLAY_MIN_LIMIT) {
    const ReplayPartitionHashes marks = {{1, 2, 3, 4}};
    ReplayPartitionHashes words = marks;
    // A limit one byte below the bound must be refused, with the marks left in place.
    const int r = genesis_rb_replay_hashes(&words, bound - 1);
    bounded = r == 0 && std::memcmp(&words, &marks, sizeof words) == 0;
  }
  genesis_rb_digest(&d);
  int unchanged = same_digest(d, d0);
  bool ok = equal && bounded && unchanged;
  std::fprintf(stderr, "[rb_selftest] replay-stream partitions=4 equal=%d bounded=%d unchanged=%d %s\n", equal,
               bounded, unchanged, verdict(ok));
  failures += ok ? 0 : 1;

  // Cutting one byte makes the last section run past the end of the blob, or its length word
  // incomplete, so rb_locate refuses it before any section is applied.
  const int rejected = genesis_rb_load(ref, ref_size - 1) == 0;
  genesis_rb_digest(&d);
  unchanged = same_digest(d, d0);
  ok = rejected && unchanged;
  std::fprintf(stderr, "[rb_selftest] truncated framing rejected=%d unchanged=%d %s\n", rejected, unchanged,
               verdict(ok));
  failures += ok ? 0 : 1;

  for (uint32_t i = 0; i < RB_SECTION_COUNT; ++i)
    if (!flip_section(i, ref, ref_size, layout, work, bound, d0)) failures += 1;

  std::free(ref);
  std::free(work);
  std::fprintf(stderr, "[rb_selftest] %s (%d failure(s))\n", failures == 0 ? "PASS" : "FAIL", failures);
  return failures;
}
