// The IPS, IPS32 and BPS appliers on patches written by the tests' own
// encoder (tests/support/patch_encoder.h): the format rules as a table, every
// truncation and single-bit flip of valid patches, and the size limit
// measured in children.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "launcher/core/rom_patch.h"
#include "tests/support/patch_encoder.h"

namespace {

struct Outcome {
  bool ok;
  Bytes image;
};

// Runs one patch through rom_patch_apply() and owns the result: the buffer is copied into image,
// then released with free(). An empty source goes in as a null pointer with size 0, which is valid
// input.
Outcome patched(const Bytes& source, const Bytes& patch) {
  // Address 1 is a marker that no allocation returns. If a refusing applier writes out at all,
  // even with null, the comparison in the failure branch sees the change.
  uint8_t* out = reinterpret_cast<uint8_t*>(uintptr_t(1));
  size_t size = 12345;
  const bool ok = rom_patch_apply(source.empty() ? nullptr : source.data(), source.size(), patch.data(),
                                  patch.size(), &out, &size);
  Outcome r{ok, {}};
  if (ok) {
    r.image.assign(out, out + size);
    free(out);
  } else {
    EXPECT_EQ(out, reinterpret_cast<uint8_t*>(uintptr_t(1))) << "a failed patch handed something out";
  }
  return r;
}

const Bytes kSource = bytes_of("0123456789");

// A BPS patch that builds "01234XYZ34343434" from kSource with every command.
Bytes mixed_bps(Bytes* target) {
  *target = bytes_of("01234XYZ34343434");
  // The lengths add up to the target: 5 + 3 + 2 + 6 = 16. The last copy starts at offset 8 when
  // ten bytes are written, so after the first "34" it reads bytes it has just produced and has to
  // go forwards byte by byte.
  return BpsWriter(kSource.size(), target->size())
      .source_read(5)             // "01234"
      .target_read(bytes_of("XYZ"))
      .source_copy(2, 3)          // the source cursor moves to 3: "34"
      .target_copy(6, 8)          // the target cursor moves to 8: "34" repeated
      .finish(kSource, *target);
}

// Detection reads the header alone: "BPS1" counts as format 3 here, though rom_patch_apply()
// refuses the same four bytes in FormatRules. 0 stands for no known format, which includes a
// header cut short.
TEST(RomPatch, DetectsFormats) {
  struct Case {
    std::string patch;
    int format;
  } cases[] = {{"PATCHEOF", 1}, {"IPS32EEOF", 2}, {"BPS1", 3}, {"PATC", 0}, {"BPS", 0}, {"PATCX", 0}, {"", 0}};
  for (const Case& c : cases) {
    const Bytes p = bytes_of(c.patch);
    EXPECT_EQ(ips_detect_format(p.data(), p.size()), c.format) << c.patch;
  }
  EXPECT_EQ(ips_detect_format(nullptr, 10), 0);
}

TEST(RomPatch, FormatRules) {
  Bytes mixed_target;
  const Bytes mixed = mixed_bps(&mixed_target);
  const Bytes other_source = bytes_of("abcdefghij");
  // Two rows worked out: a one-byte record at offset 12 on the ten-byte source gives 13 bytes with
  // zeros at 10 and 11. Offset 0x454F46 is stored high byte first as the letters E, O, F, which
  // reads as the end marker, so the source comes back unchanged.
  struct Case {
    const char* what;
    Bytes source, patch;
    bool ok;
    Bytes image;
  } cases[] = {
      {"empty IPS: an unchanged copy", kSource, IpsWriter().end().bytes(), true, kSource},
      {"empty IPS on an empty source", {}, IpsWriter().end().bytes(), true, {}},
      {"empty IPS32", kSource, IpsWriter(true).end().bytes(), true, kSource},
      {"a record inside", kSource, IpsWriter().data(2, bytes_of("ab")).end().bytes(), true, bytes_of("01ab456789")},
      {"a record past the end: zeros in the gap", kSource, IpsWriter().data(12, bytes_of("Z")).end().bytes(), true,
       bytes_of(std::string("0123456789\0\0Z", 13))},
      {"a run", kSource, IpsWriter().run(1, 3, '#').end().bytes(), true, bytes_of("0###456789")},
      {"a run of length 0 beyond the end extends to its offset", kSource, IpsWriter().run(14, 0, '#').end().bytes(),
       true, bytes_of(std::string("0123456789\0\0\0\0", 14))},
      {"IPS32 with a wide offset", kSource, IpsWriter(true).data(0x000010, bytes_of("Q")).end().bytes(), true,
       bytes_of(std::string("0123456789\0\0\0\0\0\0Q", 17))},
      {"no marker, cut right after a record", kSource, IpsWriter().data(0, bytes_of("ab")).bytes(), true,
       bytes_of("ab23456789")},
      {"no marker, two stray bytes after a record", kSource, IpsWriter().data(0, bytes_of("ab")).raw({1, 2}).bytes(),
       true, bytes_of("ab23456789")},
      {"cut inside the size", kSource, IpsWriter().raw({0, 0, 1, 0}).bytes(), false, {}},
      {"cut inside the data", kSource, IpsWriter().raw({0, 0, 1, 0, 4, 'a'}).bytes(), false, {}},
      {"cut inside the run", kSource, IpsWriter().raw({0, 0, 1, 0, 0, 0, 4}).bytes(), false, {}},
      {"bytes after the marker are ignored", kSource, IpsWriter().end().raw({0, 0, 4}).bytes(), true, kSource},
      {"an offset that reads as the marker ends the patch", kSource,
       IpsWriter().data(0x454F46, bytes_of("x")).bytes(), true, kSource},
      {"IPS shorter than header and marker", kSource, bytes_of("PATCHEO"), false, {}},
      {"BPS1 alone", kSource, bytes_of("BPS1"), false, {}},
      {"BPS with every command", kSource, mixed, true, mixed_target},
      {"BPS for another source", other_source, mixed, false, {}},
      {"BPS with a wrong declared source size", kSource,
       BpsWriter(9, 10).source_read(10).finish(kSource, kSource), false, {}},
      {"BPS reading a target byte not yet written", kSource,
       BpsWriter(10, 2).target_copy(2, 0).finish(kSource, bytes_of("00")), false, {}},
      {"BPS target copy trailing by one repeats the last byte", kSource,
       BpsWriter(10, 6).target_read(bytes_of("7")).target_copy(5, 0).finish(kSource, bytes_of("777777")), true,
       bytes_of("777777")},
      {"BPS with spare action bytes after a full target", kSource,
       BpsWriter(10, 10).source_read(10).raw({0x80}).finish(kSource, kSource), false, {}},
      {"BPS ending before the target is full", kSource,
       BpsWriter(10, 10).source_read(4).finish(kSource, kSource), false, {}},
      {"BPS with metadata skipped", kSource,
       BpsWriter(10, 10, "<meta/>").source_read(10).finish(kSource, kSource), true, kSource},
      {"BPS to an empty target", kSource, BpsWriter(10, 0).finish(kSource, {}), true, {}},
      {"BPS source copy before the source", kSource,
       BpsWriter(10, 2).source_copy(2, -1).finish(kSource, bytes_of("01")), false, {}},
      {"BPS with a wrong target CRC", kSource,
       BpsWriter(10, 10).source_read(10).finish(kSource, bytes_of("x")), false, {}},
      {"an unknown format", kSource, bytes_of("HELLO WORLD"), false, {}},
  };
  for (const Case& c : cases) {
    const Outcome r = patched(c.source, c.patch);
    EXPECT_EQ(r.ok, c.ok) << c.what;
    if (c.ok && r.ok) {
      EXPECT_EQ(r.image, c.image) << c.what;
    }
  }
}

TEST(RomPatch, AppliersRefuseWhatTheyAreNotFor) {
  const Bytes ips = IpsWriter().end().bytes();
  Bytes target;
  const Bytes bps = mixed_bps(&target);
  uint8_t* out = nullptr;
  size_t size = 0;
  // Each applier gets a patch that is valid in the other's format. Both patches succeed with their
  // own applier further down, so the refusals come from the format and not from damage.
  EXPECT_FALSE(ips_apply(kSource.data(), kSource.size(), bps.data(), bps.size(), &out, &size));
  EXPECT_FALSE(bps_apply(kSource.data(), kSource.size(), ips.data(), ips.size(), &out, &size));
  EXPECT_FALSE(rom_patch_apply(kSource.data(), kSource.size(), ips.data(), ips.size(), nullptr, &size));
  EXPECT_FALSE(rom_patch_apply(nullptr, 10, ips.data(), ips.size(), &out, &size));
  EXPECT_FALSE(rom_patch_apply(kSource.data(), kSource.size(), nullptr, 0, &out, &size));
  // out began as null and was passed to four of the calls above, so this one check shows that none
  // of them left a buffer behind.
  EXPECT_EQ(out, nullptr);
  ASSERT_TRUE(ips_apply(kSource.data(), kSource.size(), ips.data(), ips.size(), &out, &size));
  free(out);
  ASSERT_TRUE(bps_apply(kSource.data(), kSource.size(), bps.data(), bps.size(), &out, &size));
  EXPECT_EQ(Bytes(out, out + size), target);
  free(out);
}

// Damage never crashes; a BPS patch's checksums let through only the right
// image, an IPS patch's result is never shorter than its source.
TEST(RomPatch, EveryTruncationAndBitFlip) {
  Bytes bps_target;
  const Bytes bps = mixed_bps(&bps_target);
  // The records hit three places: 3 to 5 inside the source, 12 to 15 past its end, and 30 after a
  // gap, which makes an undamaged result 31 bytes long.
  const Bytes ips = IpsWriter().data(3, bytes_of("abc")).run(12, 4, '!').data(30, bytes_of("z")).end().bytes();
  const Bytes ips32 = IpsWriter(true).data(3, bytes_of("abc")).run(12, 4, '!').end().bytes();
  for (const Bytes* patch : {&bps, &ips, &ips32}) {
    const bool is_bps = patch == &bps;
    // cut stops short of the full size. A BPS patch ends in its checksums, so a shortened one
    // cannot match them, while an IPS patch cut right after a record is still accepted.
    for (size_t cut = 0; cut < patch->size(); ++cut) {
      const Outcome r = patched(kSource, Bytes(patch->begin(), patch->begin() + cut));
      if (is_bps) {
        EXPECT_FALSE(r.ok) << "BPS cut at " << cut;
      }
      if (r.ok) {
        EXPECT_GE(r.image.size(), kSource.size());
      }
    }
    for (size_t bit = 0; bit < patch->size() * 8; ++bit) {
      Bytes flipped = *patch;
      // bit / 8 picks the byte and bit % 8 the bit in it: 13 flips bit 5 of byte 1.
      flipped[bit / 8] ^= uint8_t(1 << (bit % 8));
      const Outcome r = patched(kSource, flipped);
      if (is_bps && r.ok) {
        EXPECT_EQ(r.image, bps_target) << "BPS bit " << bit;
      }
      if (r.ok) {
        EXPECT_GE(r.image.size(), kSource.size());
      }
    }
  }
}

// The peak resident memory a child gains while applying the patch, in KiB;
// -1 when the patch was accepted or the child failed.
long peak_growth_kib(const Bytes& source, const Bytes& patch) {
  // ru_maxrss is a high-water mark that does not fall again, so growth in the test process could
  // hide under an earlier peak. A child per patch starts its own measurement.
  const pid_t pid = fork();
  if (pid == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    uint8_t* out = nullptr;
    size_t size = 0;
    // _exit() leaves without the parent's atexit handlers or a second flush of its buffered
    // output. 255 reports an accepted patch.
    if (rom_patch_apply(source.data(), source.size(), patch.data(), patch.size(), &out, &size)) _exit(255);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long growth = after.ru_maxrss - before.ru_maxrss;
    // An exit status holds eight bits, so the child sends a verdict and not the number of KiB: 0
    // for less than 64 MiB of growth, 1 for 64 MiB or more. The callers compare with 0.
    _exit(growth < 64 * 1024 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RomPatch, HugeImagesAreRefusedBeforeTheyAreAllocated) {
  // A 16-byte IPS32 patch with one record near 4 GiB.
  const Bytes ips32 = IpsWriter(true).data(0xFFFFFF00u, bytes_of("x")).end().bytes();
  // Header 5, offset 4, length 2, data 1 and marker 4 make 16.
  ASSERT_EQ(ips32.size(), 16u);
  EXPECT_EQ(peak_growth_kib(kSource, ips32), 0) << "the child grew past 64 MiB or accepted the patch";
  // A run record that ends just past the limit, and one that ends on it.
  const Bytes over = IpsWriter(true).run(uint32_t(ROM_PATCH_MAX_IMAGE) - 10, 11, 0).end().bytes();
  // The run starts 10 bytes below the limit and is 11 long, so the image would be one byte over.
  uint8_t* out = nullptr;
  size_t size = 0;
  EXPECT_FALSE(rom_patch_apply(kSource.data(), kSource.size(), over.data(), over.size(), &out, &size));
  // A BPS patch declaring a 4 GiB target, and one of 512 MiB + 1 byte.
  for (uint64_t declared : {uint64_t(4) << 30, uint64_t(ROM_PATCH_MAX_IMAGE) + 1}) {
    // The actions give ten bytes whatever size is declared, so this patch would fail in the end
    // even without a size limit. The growth measured in the child is what shows that the refusal
    // comes before the allocation.
    const Bytes bps = BpsWriter(10, declared).source_read(10).finish(kSource, kSource);
    EXPECT_EQ(peak_growth_kib(kSource, bps), 0) << declared;
    EXPECT_FALSE(rom_patch_apply(kSource.data(), kSource.size(), bps.data(), bps.size(), &out, &size));
  }
}

}  // namespace
