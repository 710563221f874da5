// The co-simulation hash on the end-to-end cartridge, in one process: the
// ram, cpu and combined values against FNV-1a worked out here from the raw
// records, which sub-hash each change moves (and which it must not), the
// fault injector, and the SRAM bytes that count only inside a window. Beside
// it, the chip-trace stubs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/machine/machine.h"
#include "runtime/sound/audio_event.h"
#include "runtime/sound/sn76489.h"
#include "runtime/sound/ym2612.h"
#include "runtime/state/chip_trace.h"
#include "runtime/state/cosim_state.h"
#include "tests/cart/e2e_cart.h"

namespace {

// Labels in the same order as the fields of CosimStateHashes. parts() indexes both with one
// counter, so a field added, removed or moved there needs the same change here and in the loops
// that run to 10.
const char* const kNames[10] = {"cpu", "sched", "ram", "z80", "z80ram", "bus", "vdp", "fm", "psg", "evq"};

// Takes the running hash as an argument so that calls can be chained: hashing one block and
// passing the result in with the next gives the same value as hashing both blocks joined. With n
// of 0 the hash comes back unchanged, and the multiplication wraps modulo 2^64.
uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    // FNV-1a mixes the byte in before multiplying; the other order is a different hash and would
    // match none of the expected values.
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}
// Start value for every expected hash. The hashes under test have to begin from the same value,
// because the tests compare for equality.
constexpr uint64_t kBasis = 0x14650FB0739D0383ull;

// Views the record as an array of ten 64-bit values, which relies on cpu being the first field and
// the other nine following it without gaps.
const uint64_t* parts(const CosimStateHashes& h) { return &h.cpu; }

// Names of the sub-hashes that differ, joined by ",".
std::string differing(const CosimStateHashes& a, const CosimStateHashes& b) {
  std::string out;
  // Names come out in kNames order whatever changed first: if bus and vdp both differ the result
  // is "bus,vdp", and equal records give an empty string.
  for (int i = 0; i < 10; ++i)
    if (parts(a)[i] != parts(b)[i]) out += (out.empty() ? "" : ",") + std::string(kNames[i]);
  return out;
}

// The tests share one machine held in process globals, so each has to leave it as it found it; a
// change left behind would shift the baseline of the tests after it.
class Cosim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Keeps the machine from being started a second time if the suite is set up again in the same
    // process. It is set only after the frames have run, so a failed start does not count as
    // started.
    static bool started;
    if (started) return;
    ASSERT_EQ(e2e_start(VASK_E2E_IMAGE), 1);
    for (uint64_t f = 1; f <= 120; ++f) e2e_run_frame(e2e_pad_script(f));
    started = true;
  }
  // Drops any injection that an earlier test scheduled but never applied.
  void SetUp() override { cosim_state_reset(); }

  // The sub-hashes after change(), then undo() restores the machine.
  template <typename Change, typename Undo>
  std::string moved_by(Change change, Undo undo) {
    // The undo runs before anything is checked, so a failed expectation still leaves the machine
    // restored. An assertion that fails inside change() returns from that lambda only, and the
    // undo follows all the same.
    CosimStateHashes before, after;
    const uint64_t c0 = cosim_state_hash(&before);
    change();
    const uint64_t c1 = cosim_state_hash(&after);
    undo();
    // A third hash shows that the undo was complete, but only for state the hash covers; the PC,
    // for example, could stay changed unnoticed here.
    CosimStateHashes again;
    EXPECT_EQ(cosim_state_hash(&again), c0) << "undone";
    const std::string moved = differing(before, after);
    EXPECT_EQ(c0 != c1, !moved.empty()) << "the combined value follows the parts";
    return moved;
  }
};

TEST_F(Cosim, RepeatedCallsAgreeAndMatchRecordsWorkedOutHere) {
  CosimStateHashes a, b;
  const uint64_t first = cosim_state_hash(&a);
  // A null record is accepted and still yields the combined value.
  EXPECT_EQ(cosim_state_hash(nullptr), first);
  EXPECT_EQ(cosim_state_hash(&b), first);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

  // Combined: the 80 bytes of the record (this host is little-endian).
  EXPECT_EQ(first, fnv(kBasis, &a, sizeof a));
  EXPECT_EQ(a.ram, fnv(kBasis, g_ram, sizeof g_ram));
  EXPECT_EQ(a.z80ram, fnv(kBasis, g_machine.bus_io.z80_ram, sizeof g_machine.bus_io.z80_ram));
  // cpu: the register block up to SR, then USP; the two pad bytes and the PC left out.
  const uint8_t* cpu = reinterpret_cast<const uint8_t*>(&g_cpu);
  // Sixteen 4-byte registers and the 2-byte SR make 66 bytes. The pad takes offsets 66 and 67, the
  // PC 68 to 71, and USP starts at 72.
  EXPECT_EQ(a.cpu, fnv(fnv(kBasis, cpu, 66), cpu + 72, 4));
  // A sub-hash equal to the start value is what hashing no bytes would give, so this catches a
  // part that was never fed.
  for (int i = 0; i < 10; ++i) EXPECT_NE(parts(a)[i], kBasis) << kNames[i];
}

// Each change moves exactly the named sub-hash; the PC and host fields none.
TEST_F(Cosim, ChangesMoveOnlyTheirSubHash) {
  GenesisMachine& m = g_machine;
  // Scratch shared by all cases through reference captures. That works because moved_by finishes
  // the change and undo of one case before the next begins.
  uint32_t saved32 = 0;
  uint8_t saved8 = 0;
  void* saved_ptr = nullptr;
  std::vector<uint8_t> chip;
  // A chip register written through its port: of two different values one
  // differs from what the register holds. Undone by the chip's own section.
  const auto fm_write = [&] {
    // A call with no buffer returns the size needed; the second call fills it. The snapshot has to
    // precede the writes, since the undo loads it back.
    chip.resize(ym2612_rb_save(nullptr, 0));
    ASSERT_EQ(ym2612_rb_save(chip.data(), chip.size()), chip.size());
    const uint64_t before = ym2612_cosim_hash();
    ym2612_write(0, 0x30);  // channel 1, operator 1: detune and multiple
    ym2612_write(1, 0x71);
    // If the register already held 0x71, the first write moved nothing and 0x0F must. The address
    // chosen through port 0 still applies, so only the data is written again.
    if (ym2612_cosim_hash() == before) ym2612_write(1, 0x0F);
  };
  const auto psg_write_tone = [&] {
    chip.resize(psg_rb_save(nullptr, 0));
    ASSERT_EQ(psg_rb_save(chip.data(), chip.size()), chip.size());
    const uint64_t before = psg_cosim_hash();
    // 0x85 sets the low four bits to 5. If they were 5 already the hash stands still, and 0x8A
    // then sets them to 10.
    psg_write(0x85);  // tone 0, low four bits
    if (psg_cosim_hash() == before) psg_write(0x8A);
  };
  // An empty expect means the change must move no sub-hash at all.
  struct Case {
    const char* what;
    std::function<void()> change, undo;
    const char* expect;
  };
  // XOR with a constant is its own inverse, so most cases use the same operation to change and
  // undo. Pointers are saved and put back instead, and show that host addresses stay out of the
  // hash. Several array cases touch the last element, such as VRAM 0xFFFF or CRAM 63, to prove
  // that hashing reaches the end.
  const Case cases[] = {
      {"PC", [&] { saved32 = g_cpu.pc; g_cpu.pc ^= 0x000100; }, [&] { g_cpu.pc = saved32; }, ""},
      {"SR pad", [&] { g_cpu.sr_pad ^= 1; }, [&] { g_cpu.sr_pad ^= 1; }, ""},
      {"USP", [&] { g_cpu.usp ^= 4; }, [&] { g_cpu.usp ^= 4; }, "cpu"},
      {"SR", [&] { g_cpu.sr ^= 1; }, [&] { g_cpu.sr ^= 1; }, "cpu"},
      {"A7", [&] { g_cpu.a[7] ^= 2; }, [&] { g_cpu.a[7] ^= 2; }, "cpu"},
      {"audio cycle counter", [&] { g_audio_cycle_counter ^= 1; }, [&] { g_audio_cycle_counter ^= 1; }, "sched"},
      {"stamp rebase", [&] { g_68k_stamp_rebase ^= 1; }, [&] { g_68k_stamp_rebase ^= 1; }, "sched"},
      {"master count", [&] { m.master_count ^= 1; }, [&] { m.master_count ^= 1; }, "sched"},
      {"Z80 carry", [&] { m.z80_carry ^= 1; }, [&] { m.z80_carry ^= 1; }, "sched"},
      {"Z80 PC", [&] { m.z80.pc ^= 1; }, [&] { m.z80.pc ^= 1; }, "z80"},
      {"Z80 alternate A", [&] { m.z80.a_ ^= 1; }, [&] { m.z80.a_ ^= 1; }, "z80"},
      {"Z80 state", [&] { m.z80.state ^= Z80_STATE_IFF1; }, [&] { m.z80.state ^= Z80_STATE_IFF1; }, "z80"},
      {"Z80 user pointer", [&] { saved_ptr = m.z80.user; m.z80.user = &saved8; }, [&] { m.z80.user = saved_ptr; },
       ""},
      {"Z80 RAM", [&] { m.bus_io.z80_ram[0x1FFF] ^= 1; }, [&] { m.bus_io.z80_ram[0x1FFF] ^= 1; }, "z80ram"},
      {"bank", [&] { m.bus_io.bank ^= 1; }, [&] { m.bus_io.bank ^= 1; }, "bus"},
      {"timer A next", [&] { m.bus_io.ym_ta_next ^= 1ull << 40; }, [&] { m.bus_io.ym_ta_next ^= 1ull << 40; }, "bus"},
      {"pad 2", [&] { m.bus_io.pad_buttons[1] ^= 1; }, [&] { m.bus_io.pad_buttons[1] ^= 1; }, "bus"},
      {"TH edge time", [&] { m.bus_io.th_edge_time[0] ^= 1; }, [&] { m.bus_io.th_edge_time[0] ^= 1; }, "bus"},
      {"version", [&] { m.bus_io.version ^= 0x80; }, [&] { m.bus_io.version ^= 0x80; }, "bus"},
      {"SRAM enable", [&] { m.bus_io.sram_enabled ^= 1; }, [&] { m.bus_io.sram_enabled ^= 1; }, "bus"},
      {"bus padding", [&] { m.bus_io.padding4[0] ^= 1; }, [&] { m.bus_io.padding4[0] ^= 1; }, ""},
      {"VDP pointer", [&] { saved_ptr = m.bus_io.vdp; m.bus_io.vdp = nullptr; },
       [&] { m.bus_io.vdp = static_cast<GenesisVdp*>(saved_ptr); }, ""},
      {"VRAM", [&] { m.vdp.vram[0xFFFF] ^= 1; }, [&] { m.vdp.vram[0xFFFF] ^= 1; }, "vdp"},
      {"CRAM high byte", [&] { m.vdp.cram[63] ^= 0x0E00; }, [&] { m.vdp.cram[63] ^= 0x0E00; }, "vdp"},
      {"VSRAM", [&] { m.vdp.vsram[39] ^= 1; }, [&] { m.vdp.vsram[39] ^= 1; }, "vdp"},
      {"register 23", [&] { m.vdp.regs[23] ^= 1; }, [&] { m.vdp.regs[23] ^= 1; }, "vdp"},
      {"H counter", [&] { m.vdp.hint_counter ^= 1; }, [&] { m.vdp.hint_counter ^= 1; }, "vdp"},
      {"DMA fill", [&] { m.vdp.dma_fill_pending ^= 1; }, [&] { m.vdp.dma_fill_pending ^= 1; }, "vdp"},
      {"CRAM callback user", [&] { saved_ptr = m.vdp.cram_changed_user; m.vdp.cram_changed_user = &saved8; },
       [&] { m.vdp.cram_changed_user = saved_ptr; }, ""},
      {"a queued PSG write", [&] { audio_event_push(100, AUDIO_EVENT_PORT_PSG, 0x9F); },
       [&] { audio_event_queue_reset(); }, "evq"},
      {"FM register", fm_write, [&] { ASSERT_EQ(ym2612_rb_load(chip.data(), chip.size()), 1); }, "fm"},
      {"PSG tone register", psg_write_tone, [&] { ASSERT_EQ(psg_rb_load(chip.data(), chip.size()), 1); }, "psg"},
  };
  // The queued PSG case is undone by emptying the queue, which restores the earlier hash only if
  // the queue was empty to begin with.
  ASSERT_EQ(audio_event_queue_count(), 0u) << "the frame's writes were drained";
  for (const Case& c : cases) EXPECT_EQ(moved_by(c.change, c.undo), c.expect) << c.what;
}

TEST_F(Cosim, InjectedRamBitMovesRamAndAgainRestoresIt) {
  CosimStateHashes base, once, twice;
  const uint64_t c0 = cosim_state_hash(&base);
  const uint8_t byte = g_ram[0x1234];
  cosim_inject_ram(0x31234, 0x104);  // offset modulo 65536, the low byte of the value
  EXPECT_EQ(cosim_state_hash(nullptr), c0) << "scheduled, not applied";
  cosim_state_apply_pending_injection();
  EXPECT_EQ(g_ram[0x1234], byte ^ 0x04);
  const uint64_t c1 = cosim_state_hash(&once);
  EXPECT_NE(c1, c0);
  EXPECT_EQ(differing(base, once), "ram");
  // Injection is an XOR, so a request still pending would flip the bit back here and the hash
  // would return to c0.
  cosim_state_apply_pending_injection();
  EXPECT_EQ(cosim_state_hash(nullptr), c1) << "applying clears the pending injection";
  cosim_inject_ram(0x1234, 0x04);
  cosim_state_apply_pending_injection();
  EXPECT_EQ(cosim_state_hash(&twice), c0);
  EXPECT_EQ(differing(base, twice), "");
}

TEST_F(Cosim, RegisterInjection) {
  CosimStateHashes base, after;
  const uint64_t c0 = cosim_state_hash(&base);
  // Only 0 to 15 name a register; numbers on either side are ignored even with every mask bit set.
  for (int32_t reg : {16, 17, -1, -100}) {
    cosim_inject_reg(reg, 0xFFFFFFFF);
    cosim_state_apply_pending_injection();
    EXPECT_EQ(cosim_state_hash(nullptr), c0) << reg;
  }
  // Compared byte for byte at the end, which also covers the pad and PC that the hash leaves out.
  const M68kCpu cpu = g_cpu;
  struct Case {
    int32_t reg;
    const uint32_t* target;
  };
  // Both ends of each bank: 0 to 7 select D0 to D7, and 8 to 15 select A0 to A7.
  for (const Case& c : {Case{0, &g_cpu.d[0]}, Case{7, &g_cpu.d[7]}, Case{8, &g_cpu.a[0]}, Case{15, &g_cpu.a[7]}}) {
    const uint32_t before = *c.target;
    // Flips the highest and lowest bits, showing that the full 32-bit value is used, where a RAM
    // injection keeps only the low byte.
    cosim_inject_reg(c.reg, 0x80000001);
    cosim_state_apply_pending_injection();
    EXPECT_EQ(*c.target, before ^ 0x80000001) << c.reg;
    cosim_state_hash(&after);
    EXPECT_EQ(differing(base, after), "cpu") << c.reg;
    cosim_inject_reg(c.reg, 0x80000001);
    cosim_state_apply_pending_injection();
    EXPECT_EQ(cosim_state_hash(nullptr), c0) << c.reg;
  }
  EXPECT_EQ(std::memcmp(&cpu, &g_cpu, sizeof cpu), 0);

  // Both pending at once: RAM and register; reset drops both unapplied.
  cosim_inject_ram(0, 1);
  cosim_inject_reg(3, 1);
  cosim_state_reset();
  cosim_state_apply_pending_injection();
  EXPECT_EQ(cosim_state_hash(nullptr), c0);
}

// The cartridge maps an SRAM window; its bytes count only while the window
// has a size of 1..16384, and then only as many as it holds.
TEST_F(Cosim, SramBytesCountOnlyInsideAWindow) {
  GenesisBus& bus = g_machine.bus_io;
  const uint32_t size = bus.sram_size;
  // At least two bytes make the first and last byte of the window distinct, and a size below the
  // maximum leaves a byte past the window for flip(size).
  ASSERT_GE(size, 2u);
  ASSERT_LT(size, uint32_t(GBUS_SRAM_MAX));
  // The offset is captured by value because the returned lambda outlives the call to flip.
  auto flip = [&](uint32_t at) { return [&bus, at] { bus.sram[at] ^= 0x5A; }; };
  EXPECT_EQ(moved_by(flip(0), flip(0)), "bus");
  EXPECT_EQ(moved_by(flip(size - 1), flip(size - 1)), "bus");
  EXPECT_EQ(moved_by(flip(size), flip(size)), "") << "beyond the window";

  const uint64_t with_window = cosim_state_hash(nullptr);
  // moved_by takes its own baseline after the size has changed, so only the flipped byte can
  // account for a difference.
  bus.sram_size = 0;
  EXPECT_EQ(moved_by(flip(0), flip(0)), "") << "no window";
  bus.sram_size = GBUS_SRAM_MAX + 1;
  EXPECT_EQ(moved_by(flip(0), flip(0)), "") << "an oversized window";
  bus.sram_size = size;
  EXPECT_EQ(cosim_state_hash(nullptr), with_window);
}

// The trace ring is compiled out: the dump says so and writes nothing; the
// per-write hook leaves the context alone.
TEST(ChipTrace, StubsWriteNothing) {
  EXPECT_EQ(g_snd_trace, 1u);
  // The test run must set this variable; without it the test fails before any path is built.
  const char* dir = std::getenv("GENESIS_USER_DIR");
  ASSERT_NE(dir, nullptr);
  const std::string path = std::string(dir) + "/chip_ring.txt";
  ::testing::internal::CaptureStderr();
  chip_trace_dump(path.c_str());
  chip_trace_dump(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[CHIP] trace not compiled in: this build keeps no chip trace and writes no file\n"
            "[CHIP] trace not compiled in: this build keeps no chip trace and writes no file\n");
  struct stat st;
  // A nonzero result means the path does not exist, so a file of that name left by something else
  // would also fail this.
  EXPECT_NE(stat(path.c_str(), &st), 0);

  const uint32_t context[] = {g_snd_frame, uint32_t(g_snd_line), g_snd_mc, g_snd_pcz, g_snd_vint, g_snd_trace};
  snd_trace_chip(0, 1, 0x2B);
  snd_trace_chip(1, 0, 0x9F);
  // Same order as the first array, since the two are compared as raw bytes.
  const uint32_t after[] = {g_snd_frame, uint32_t(g_snd_line), g_snd_mc, g_snd_pcz, g_snd_vint, g_snd_trace};
  EXPECT_EQ(std::memcmp(context, after, sizeof context), 0);
}

}  // namespace
