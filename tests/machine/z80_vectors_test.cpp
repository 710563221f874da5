// Runs every file of the public per-instruction Z80 vectors through z80_step:
// final registers, flags, WZ, interrupt state, memory, port writes and the
// T-state count. Where this interpreter departs from the hardware on purpose,
// a vector that differs is compared again, in full, with the values the
// departure's own rule gives in the fields it changes (flag bits 5 and 3 as
// the Z80 Part computes them, the block I/O flags and WZ, IFF1, IM); it is
// listed with the reason when those match and fails otherwise.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/machine/z80.h"
#include "tests/support/json_lite.h"
#include "tests/support/testdata.h"
#include "tests/support/vectors_needed.h"

namespace {

// ---- file access ----

bool read_gz(const std::string& path, std::string* out) {
  // zlib also passes a file that is not gzip through unchanged, so plain JSON text would be read
  // by the same loop.
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[1 << 16];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out->append(buf, size_t(n));
  // gzread returns 0 at the end of the data and a negative value on error, so the last n tells the
  // two apart. On failure the output still holds what was decoded before it.
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

std::vector<std::string> list_vector_files(const std::string& dir) {
  std::vector<std::string> names;
  // With the error_code form a folder that cannot be opened gives an empty list instead of an
  // exception; EveryFile then stops at its check for an empty list.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    // The suffix is 8 characters long, so a file named only ".json.gz" is left out. deviation_for
    // cuts off those 8 characters unchecked and relies on this filter.
    if (n.size() > 8 && n.compare(n.size() - 8, 8, ".json.gz") == 0) names.push_back(n);
  }
  // Directory order is unspecified; sorting keeps the report in the same order from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// ---- groups and deviations ----

enum Group { G_MAIN, G_CB, G_ED, G_DD, G_FD, G_DDCB, G_FDCB, G_COUNT };
// Indexed by Group, so the names must stay in the order of the enumerators.
const char* const kGroupName[G_COUNT] = {"unprefixed", "CB", "ED", "DD", "FD", "DDCB", "FDCB"};

// rfind with position 0 is a starts-with test. The two dd_cb and fd_cb tests must come first,
// because those names also start with "dd_" and "fd_" and would land in the wrong group.
Group group_of(const std::string& name) {
  if (name.rfind("dd_cb", 0) == 0) return G_DDCB;
  if (name.rfind("fd_cb", 0) == 0) return G_FDCB;
  if (name.rfind("cb_", 0) == 0) return G_CB;
  if (name.rfind("ed_", 0) == 0) return G_ED;
  if (name.rfind("dd_", 0) == 0) return G_DD;
  if (name.rfind("fd_", 0) == 0) return G_FD;
  return G_MAIN;
}

// ---- registers ----

struct Regs {
  // Plain ints hold both 8-bit and 16-bit registers, so diff can compare them all in one way. The
  // names ending in an underscore are the alternate pairs, high byte first: A' = 12 and F' = AB
  // make af_ = 12AB.
  int pc, sp, a, f, b, c, d, e, h, l, i, r, ix, iy, af_, bc_, de_, hl_, wz, im, iff1, iff2;
};

// What a departure's rule reads: the state before the step and the byte
// at (HL) then.
struct Before {
  Regs r;
  // Read before z80_step, which can change both HL and memory; the block rules need the byte the
  // instruction started from.
  uint8_t at_hl;
};

// F bits.
enum : int { F_S = 0x80, F_Z = 0x40, F_Y = 0x20, F_H = 0x10, F_X = 0x08, F_N = 0x02 };

// A deliberate departure from the chip: `expect` writes into the vector's
// final state the values the Z80 Part gives in the fields the departure
// changes; the run is then compared with that state in full.
struct Deviation {
  // `want` arrives as a copy of the vector's final state. A rule may read final values from it,
  // such as B, PC or H, and overwrites only the fields its departure covers; whatever it leaves
  // alone is still held to the vector.
  void (*expect)(const Before& in, Regs* want);
  const char* reason;
};

// Flag bits 5 and 3 taken from v.
void set_xy(Regs* w, int v) { w->f = (w->f & ~(F_Y | F_X)) | (v & (F_Y | F_X)); }
// The block transfer and compare rule: bit 5 from bit 1 of n, bit 3 from bit 3.
void set_xy_block(Regs* w, int n) { set_xy(w, ((n & 0x02) << 4) | (n & F_X)); }
// Block input and output: Z when B reached 0, N set, every other flag kept.
void block_io_flags(const Before& in, Regs* w) {
  // w->b is the final B, already decremented. With F = 41 before, the result is 43 when B reached
  // 0 and 03 otherwise: carry is kept, N is set and Z follows B.
  w->f = (in.r.f & ~(F_Z | F_N)) | (w->b == 0 ? F_Z : 0) | F_N;
}
// Built from the vector's final B and C, so B is the value after the decrement.
int bc_after(const Regs* w) { return (w->b << 8) | w->c; }
// A block instruction that has to go round again leaves PC on its own first byte, so an unchanged
// PC means it has not finished.
bool repeats(const Before& in, const Regs* w) { return w->pc == in.r.pc; }

void xy_from_a(const Before&, Regs* w) { set_xy(w, w->a); }
// Takes the two bits from F before the step; the other flags stay as the vector gives them.
void xy_kept(const Before& in, Regs* w) { set_xy(w, in.r.f); }
void iff1_kept(const Before& in, Regs* w) { w->iff1 = in.r.iff1; }
void im_kept(const Before& in, Regs* w) { w->im = in.r.im; }
void block_in_inc(const Before& in, Regs* w) {
  block_io_flags(in, w);
  // The mask keeps WZ at 16 bits when the sum wraps: BC = FFFF gives 0000.
  w->wz = (bc_after(w) + 1) & 0xFFFF;
}
void block_in_dec(const Before& in, Regs* w) {
  block_io_flags(in, w);
  // BC = 0001 gives FFFF: the negative difference wraps as a 16-bit register does.
  w->wz = (bc_after(w) - 2) & 0xFFFF;
}
// WZ is left alone here, so for OUTI the vector's own WZ must match.
void block_out_flags(const Before& in, Regs* w) { block_io_flags(in, w); }
// The sum is cut to 8 bits before the bits are picked. A = 01 and a byte of 01 give 02, whose bit
// 1 sets flag bit 5 while flag bit 3 stays clear.
void xy_transfer(const Before& in, Regs* w) { set_xy_block(w, (in.r.a + in.at_hl) & 0xFF); }
// H comes from the vector's final flags, so it is the half borrow of this very compare. A = 20 and
// a byte of 08 borrow, giving 20 - 08 - 1 = 17, which sets flag bit 5 only; without the borrow
// term 18 would set bit 3 only.
void xy_compare(const Before& in, Regs* w) { set_xy_block(w, (in.r.a - in.at_hl - ((w->f & F_H) ? 1 : 0)) & 0xFF); }
void cpir(const Before& in, Regs* w) {
  xy_compare(in, w);
  // While repeating, WZ is the instruction's address plus 1: PC = 1000 gives 1001. When it stops,
  // WZ is its value before the step plus 2.
  w->wz = (repeats(in, w) ? in.r.pc + 1 : in.r.wz + 2) & 0xFFFF;
}
void cpdr(const Before& in, Regs* w) {
  xy_compare(in, w);
  w->wz = (repeats(in, w) ? in.r.wz - 1 : in.r.wz) & 0xFFFF;
}
void wz_ix(const Before& in, Regs* w) { w->wz = in.r.ix; }
void wz_iy(const Before& in, Regs* w) { w->wz = in.r.iy; }

// Keyed by the opcode part of the file name; DD/FD forms of an unprefixed
// opcode without an index form inherit its entry.
const std::map<std::string, Deviation>& deviations() {
  // A function-local static is built once even when several threads arrive together. The workers
  // look entries up at the same time, which needs the table to stay unchanged after that.
  static const std::map<std::string, Deviation> table = [] {
    std::map<std::string, Deviation> t;
    t["37"] = {xy_from_a, "SCF copies A into flag bits 5 and 3"};
    t["3f"] = {xy_from_a, "CCF copies A into flag bits 5 and 3"};
    t["ed_4d"] = {iff1_kept, "RETI leaves IFF1 as it was"};
    t["ed_4e"] = {im_kept, "ED 4E is an undefined opcode here (no IM 0)"};
    t["ed_6e"] = {im_kept, "ED 6E is an undefined opcode here (no IM 0)"};
    t["ed_57"] = {xy_kept, "LD A,I leaves flag bits 5 and 3"};
    t["ed_5f"] = {xy_kept, "LD A,R leaves flag bits 5 and 3"};
    // The register number sits in bits 3 to 5 of the opcode, so the eight forms are 8 apart.
    for (const char* op : {"40", "48", "50", "58", "60", "68", "70", "78"})
      t[std::string("ed_") + op] = {xy_kept, "IN r,(C) leaves flag bits 5 and 3"};
    t["ed_a2"] = {block_in_inc, "INI sets only Z and N; WZ from B after the decrement, + 1"};
    t["ed_b2"] = {block_in_inc, "INIR sets only Z and N; WZ from B after the decrement, + 1"};
    t["ed_aa"] = {block_in_dec, "IND sets only Z and N; WZ from B after the decrement, - 2"};
    t["ed_ba"] = {block_in_dec, "INDR sets only Z and N; WZ from B after the decrement, - 2"};
    t["ed_a3"] = {block_out_flags, "OUTI sets only Z and N"};
    // Shares the INI rule because flags and WZ follow the same formula, though the data goes the
    // other way.
    t["ed_b3"] = {block_in_inc, "OTIR sets only Z and N; WZ from B after the decrement, + 1, repeating too"};
    t["ed_ab"] = {block_in_dec, "OUTD sets only Z and N; WZ is BC - 2"};
    t["ed_bb"] = {block_in_dec, "OTDR sets only Z and N; WZ is BC - 2"};
    // Repeating block steps keep the single-step rule for flag bits 5 and 3
    // (A + byte, or A - byte - H), where the chip takes them from PC.
    t["ed_b0"] = {xy_transfer, "repeating LDIR takes flag bits 5 and 3 from A + byte"};
    t["ed_b8"] = {xy_transfer, "repeating LDDR takes flag bits 5 and 3 from A + byte"};
    t["ed_b1"] = {cpir, "CPIR WZ + 2 when it stops; repeating, flag bits 5 and 3 as CPI"};
    t["ed_b9"] = {cpdr, "CPDR WZ - 1 while repeating, unchanged when it stops; flag bits 5 and 3 as CPD"};
    t["dd_e9"] = {wz_ix, "JP (IX) loads WZ with the target"};
    t["fd_e9"] = {wz_iy, "JP (IY) loads WZ with the target"};
    return t;
  }();
  return table;
}

// "ed_b0.json.gz" gives the key "ed_b0". The pointer refers into the static table, so it stays
// valid for the whole run; null means every vector of the file must match exactly.
const Deviation* deviation_for(const std::string& file) {
  std::string key = file.substr(0, file.size() - 8);
  const auto& t = deviations();
  auto it = t.find(key);
  if (it != t.end()) return &it->second;
  // Five characters are a prefix and one opcode, so "dd_37" falls back to "37". The exact key was
  // tried first, which lets "dd_e9" keep its own entry, and longer DDCB and FDCB names never fall
  // back.
  if ((key.rfind("dd_", 0) == 0 || key.rfind("fd_", 0) == 0) && key.size() == 5) {
    it = t.find(key.substr(3));
    if (it != t.end()) return &it->second;
  }
  return nullptr;
}

// ---- the fake machine ----

struct VecBus {
  uint8_t ram[65536];
  uint8_t in_vals[16];
  int n_in = 0, in_pos = 0;
  uint8_t out_port[16], out_val[16];
  int n_out = 0;
};

// A 16-bit address cannot leave the 65536-byte array, so neither memory callback needs a bounds
// check.
uint8_t vb_read(void* u, uint16_t a) { return static_cast<VecBus*>(u)->ram[a]; }
void vb_write(void* u, uint16_t a, uint8_t v) { static_cast<VecBus*>(u)->ram[a] = v; }
uint8_t vb_in(Z80Cpu* z, uint8_t) {
  VecBus* b = static_cast<VecBus*>(z->user);
  // Values are handed out in the order the vector lists its reads; once they are used up, a
  // further read gives FF.
  return b->in_pos < b->n_in ? b->in_vals[b->in_pos++] : 0xFF;
}
void vb_out(Z80Cpu* z, uint8_t port, uint8_t v) {
  VecBus* b = static_cast<VecBus*>(z->user);
  if (b->n_out < 16) {
    b->out_port[b->n_out] = port;
    b->out_val[b->n_out] = v;
  }
  b->n_out++;
}

Regs regs_of(const JsonDoc& j, uint32_t s) {
  Regs g;
  g.pc = int(j.get_int(s, "pc"));
  g.sp = int(j.get_int(s, "sp"));
  g.a = int(j.get_int(s, "a"));
  g.f = int(j.get_int(s, "f"));
  g.b = int(j.get_int(s, "b"));
  g.c = int(j.get_int(s, "c"));
  g.d = int(j.get_int(s, "d"));
  g.e = int(j.get_int(s, "e"));
  g.h = int(j.get_int(s, "h"));
  g.l = int(j.get_int(s, "l"));
  g.i = int(j.get_int(s, "i"));
  g.r = int(j.get_int(s, "r"));
  g.ix = int(j.get_int(s, "ix"));
  g.iy = int(j.get_int(s, "iy"));
  g.af_ = int(j.get_int(s, "af_"));
  g.bc_ = int(j.get_int(s, "bc_"));
  g.de_ = int(j.get_int(s, "de_"));
  g.hl_ = int(j.get_int(s, "hl_"));
  g.wz = int(j.get_int(s, "wz"));
  g.im = int(j.get_int(s, "im"));
  g.iff1 = int(j.get_int(s, "iff1"));
  g.iff2 = int(j.get_int(s, "iff2"));
  return g;
}

Regs regs_of(const Z80Cpu& z) {
  Regs g;
  // F goes through z80_get_f here and z80_set_f in run_file, unlike the other registers, which are
  // plain fields.
  g.pc = z.pc; g.sp = z.sp; g.a = z.a; g.f = z80_get_f(&z);
  g.b = z.b; g.c = z.c; g.d = z.d; g.e = z.e; g.h = z.h; g.l = z.l;
  g.i = z.i; g.r = z.r; g.ix = z.ix; g.iy = z.iy;
  g.af_ = (z.a_ << 8) | z.f_;
  g.bc_ = (z.b_ << 8) | z.c_;
  g.de_ = (z.d_ << 8) | z.e_;
  g.hl_ = (z.h_ << 8) | z.l_;
  g.wz = z.wz; g.im = z.interrupt_mode;
  // The masked bit is turned into 1 or 0, since the state bit's own value need not equal the 1
  // that the vectors use.
  g.iff1 = (z.state & Z80_STATE_IFF1) ? 1 : 0;
  g.iff2 = (z.state & Z80_STATE_IFF2) ? 1 : 0;
  return g;
}

// Differences between the expected and actual state; empty when they agree.
std::string diff(const Regs& want, const Regs& got) {
  // Each difference is added in hex with the actual value first, as in " f=28(want 0)". An empty
  // string is what run_file takes as agreement.
  std::string out;
  char buf[96];
  auto cmp = [&](const char* name, int w, int g) {
    if (w != g) {
      std::snprintf(buf, sizeof buf, " %s=%X(want %X)", name, g, w);
      out += buf;
    }
  };
  cmp("pc", want.pc, got.pc); cmp("sp", want.sp, got.sp); cmp("a", want.a, got.a);
  cmp("f", want.f, got.f);
  cmp("b", want.b, got.b); cmp("c", want.c, got.c); cmp("d", want.d, got.d);
  cmp("e", want.e, got.e); cmp("h", want.h, got.h); cmp("l", want.l, got.l);
  cmp("i", want.i, got.i); cmp("r", want.r, got.r); cmp("ix", want.ix, got.ix);
  cmp("iy", want.iy, got.iy); cmp("af'", want.af_, got.af_); cmp("bc'", want.bc_, got.bc_);
  cmp("de'", want.de_, got.de_); cmp("hl'", want.hl_, got.hl_);
  cmp("wz", want.wz, got.wz); cmp("im", want.im, got.im);
  cmp("iff1", want.iff1, got.iff1); cmp("iff2", want.iff2, got.iff2);
  return out;
}

struct FileResult {
  // Each vector run adds to exactly one of the three counters, so their sum is the number of steps
  // taken; EveryFile relies on that for the expected messages.
  int passed = 0, failed = 0, deviated = 0;
  std::vector<std::string> deviated_names;
  std::vector<std::string> failures;  // first few, with details
  std::string error;
};

// Each vector gets a fresh CPU but shares the caller's bus, so a bus must not be used by two
// threads at once. A file that cannot be read or parsed sets only `error` and leaves the counters
// at 0.
void run_file(const std::string& dir, const std::string& file, VecBus* bus, FileResult* res) {
  std::string text;
  if (!read_gz(dir + "/" + file, &text)) {
    res->error = "cannot read " + file;
    return;
  }
  JsonDoc j;
  std::string err;
  if (!j.parse(text, &err)) {
    res->error = file + ": " + err;
    return;
  }
  const Deviation* dev = deviation_for(file);
  // Node index 0 stands for "none", which ends this loop and the ones below.
  for (uint32_t t = j.at(j.root()).first; t; t = j.at(t).next) {
    uint32_t ini = j.get(t, "initial"), fin = j.get(t, "final");
    Regs w0 = regs_of(j, ini);

    Z80Cpu z;
    // Must come before the fields are filled in. The cycle counter is not set below, so the later
    // comparison counts on the start value given here.
    z80_init(&z);
    z.read = vb_read;
    z.write = vb_write;
    z.port_in = vb_in;
    z.port_out = vb_out;
    z.user = bus;
    z.pc = uint16_t(w0.pc); z.sp = uint16_t(w0.sp); z.a = uint8_t(w0.a);
    z80_set_f(&z, uint8_t(w0.f));
    z.b = uint8_t(w0.b); z.c = uint8_t(w0.c); z.d = uint8_t(w0.d); z.e = uint8_t(w0.e);
    z.h = uint8_t(w0.h); z.l = uint8_t(w0.l); z.i = uint8_t(w0.i); z.r = uint8_t(w0.r);
    z.ix = uint16_t(w0.ix); z.iy = uint16_t(w0.iy);
    // The narrowing casts split a pair: 12AB gives 12 from the shift and AB from the low byte.
    z.a_ = uint8_t(w0.af_ >> 8); z.f_ = uint8_t(w0.af_);
    z.b_ = uint8_t(w0.bc_ >> 8); z.c_ = uint8_t(w0.bc_);
    z.d_ = uint8_t(w0.de_ >> 8); z.e_ = uint8_t(w0.de_);
    z.h_ = uint8_t(w0.hl_ >> 8); z.l_ = uint8_t(w0.hl_);
    z.wz = uint16_t(w0.wz);
    z.interrupt_mode = uint8_t(w0.im);
    z.state = uint8_t((w0.iff1 ? Z80_STATE_IFF1 : 0) | (w0.iff2 ? Z80_STATE_IFF2 : 0));

    // Only the listed bytes matter; the rest of RAM keeps earlier contents.
    uint32_t ram0 = j.get(ini, "ram");
    for (uint32_t p = j.at(ram0).first; p; p = j.at(p).next)
      bus->ram[j.at(j.child(p, 0)).integer & 0xFFFF] = uint8_t(j.at(j.child(p, 1)).integer);
    // The port counters belong to one vector; left over, they would feed old input values and
    // count old writes.
    bus->n_in = bus->in_pos = bus->n_out = 0;
    std::vector<std::pair<int, int>> want_out;
    // get returns 0 for a missing key, so a vector without "ports" expects no port traffic.
    if (uint32_t ports = j.get(t, "ports")) {
      for (uint32_t p = j.at(ports).first; p; p = j.at(p).next) {
        int addr = int(j.at(j.child(p, 0)).integer);
        int val = int(j.at(j.child(p, 1)).integer);
        // An entry is address, value and direction. Reads become input for vb_in, and anything
        // else is a write the step has to make.
        if (j.at(j.child(p, 2)).text == "r") {
          if (bus->n_in < 16) bus->in_vals[bus->n_in++] = uint8_t(val);
        } else {
          // vb_out receives an 8-bit port, so only the low half of the address can be compared:
          // 12FE becomes FE.
          want_out.push_back({addr & 0xFF, val});
        }
      }
    }

    // Has to stand after the RAM bytes are loaded and before the step, or at_hl would not be the
    // byte the instruction sees.
    const Before before = {w0, bus->ram[(w0.h << 8 | w0.l) & 0xFFFF]};
    z80_step(&z);

    std::string d_full, d_part;
    Regs want = regs_of(j, fin), got = regs_of(z);
    std::string mem;
    uint32_t ram1 = j.get(fin, "ram");
    for (uint32_t p = j.at(ram1).first; p; p = j.at(p).next) {
      int a = int(j.at(j.child(p, 0)).integer);
      int v = int(j.at(j.child(p, 1)).integer);
      if (bus->ram[a & 0xFFFF] != v) {
        char buf[48];
        std::snprintf(buf, sizeof buf, " [%04X]=%02X(want %02X)", a, bus->ram[a & 0xFFFF], v);
        mem += buf;
      }
    }
    // The vector lists one entry per T-state, so the length of the array is the expected count.
    uint32_t want_cycles = j.at(j.get(t, "cycles")).count;
    if (z.cycles != want_cycles) {
      char buf[48];
      std::snprintf(buf, sizeof buf, " cycles=%u(want %u)", z.cycles, want_cycles);
      mem += buf;
    }
    // The numbers are compared first; the loop below pairs the writes by position and needs both
    // lists to be equally long.
    if (bus->n_out != int(want_out.size())) {
      mem += " port writes=" + std::to_string(bus->n_out) + "(want " +
             std::to_string(want_out.size()) + ")";
    } else {
      for (size_t k = 0; k < want_out.size(); ++k)
        if (bus->out_port[k] != want_out[k].first || bus->out_val[k] != want_out[k].second)
          mem += " port write " + std::to_string(k) + " differs";
    }
    d_full = diff(want, got) + mem;
    std::string name(j.at(j.get(t, "name")).text);
    // An exact match passes even for an opcode with a listed departure, so `deviated` counts only
    // vectors that really differ.
    if (d_full.empty()) {
      res->passed++;
      continue;
    }
    if (dev) {
      Regs part = want;
      dev->expect(before, &part);
      // The rule adjusts registers only and `mem` is added again, so a wrong memory byte, cycle
      // count or port write fails a listed opcode too.
      d_part = diff(part, got) + mem;
      if (d_part.empty()) {
        res->deviated++;
        res->deviated_names.push_back(name);
        continue;
      }
    }
    res->failed++;
    // Only the first three keep their text, to limit the output; `failed` still counts them all.
    if (res->failures.size() < 3)
      res->failures.push_back(name + ":" + d_full + (dev ? " | against the departure's values:" + d_part : ""));
  }
}

}  // namespace

TEST(Z80Vectors, EveryFile) {
  std::string dir = vask_testdata_path("z80");
  if (dir.empty()) {
    vask_vectors_missing("z80_vectors_test", vask_testdata_dir() + "/z80");
    GTEST_SKIP() << "no z80 vectors";
  }
  std::vector<std::string> files = list_vector_files(dir);
  // A folder that exists but holds no vector files fails here instead of passing with nothing
  // tested.
  ASSERT_FALSE(files.empty());

  // ED 4E, 6E, 77 and 7F print their message; they run here with stderr
  // captured so the text can be checked. The rest runs on worker threads.
  std::vector<std::string> noisy, quiet;
  for (const auto& f : files)
    (f == "ed_4e.json.gz" || f == "ed_6e.json.gz" || f == "ed_77.json.gz" || f == "ed_7f.json.gz"
         ? noisy : quiet).push_back(f);

  // Sized before the threads start, so no element moves and each worker can fill its own file's
  // entry without a lock.
  std::vector<FileResult> results(files.size());
  std::map<std::string, size_t> index;
  // operator[] inserts a missing key, which would be a data race in the workers. With every name
  // entered beforehand, their lookups change nothing.
  for (size_t k = 0; k < files.size(); ++k) index[files[k]] = k;

  std::atomic<size_t> next{0};
  // hardware_concurrency may return 0 when the number is unknown. The bounds turn 0 into 1 and 64
  // into 16.
  unsigned nthreads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < nthreads; ++t) {
    pool.emplace_back([&] {
      // One bus per worker, because a step writes into its RAM and port lists.
      auto bus = std::make_unique<VecBus>();
      std::memset(bus->ram, 0, sizeof bus->ram);
      // The atomic increment gives each index to one worker only; a worker that draws a number
      // past the end stops.
      for (size_t k; (k = next++) < quiet.size();)
        run_file(dir, quiet[k], bus.get(), &results[index[quiet[k]]]);
    });
  }
  // Everything below needs the workers finished: the results are read without a lock, and the
  // stderr capture affects the whole process.
  for (auto& th : pool) th.join();

  auto bus = std::make_unique<VecBus>();
  std::memset(bus->ram, 0, sizeof bus->ram);
  for (const auto& f : noisy) {
    FileResult& r = results[index[f]];
    testing::internal::CaptureStderr();
    run_file(dir, f, bus.get(), &r);
    std::string text = testing::internal::GetCapturedStderr();
    // "ed_4e.json.gz" gives "4e", then "4E", as the message prints it.
    std::string hex = f.substr(3, 2);
    for (auto& ch : hex) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    std::string line = "unknown ED opcode: " + hex + "\n";
    // One message is expected per step, in whatever way the vector was judged. A file that could
    // not be read has a sum of 0 and expects no text.
    size_t tests = size_t(r.passed + r.failed + r.deviated);
    std::string expect;
    for (size_t k = 0; k < tests; ++k) expect += line;
    EXPECT_EQ(text, expect) << f;
  }

  int passed[G_COUNT] = {}, failed[G_COUNT] = {}, deviated[G_COUNT] = {};
  for (size_t k = 0; k < files.size(); ++k) {
    const FileResult& r = results[k];
    Group g = group_of(files[k]);
    EXPECT_TRUE(r.error.empty()) << r.error;
    passed[g] += r.passed;
    // An unreadable file counts as one failure, so its group cannot end with a clean total.
    failed[g] += r.failed + (r.error.empty() ? 0 : 1);
    deviated[g] += r.deviated;
    for (const auto& fl : r.failures) ADD_FAILURE() << files[k] << " " << fl;
    if (r.deviated) {
      std::string names;
      for (size_t n = 0; n < r.deviated_names.size() && n < 6; ++n)
        names += (n ? ", " : "") + r.deviated_names[n];
      if (r.deviated_names.size() > 6) names += ", ...";
      // The lookup cannot be null here, because `deviated` rises only in files that have an entry.
      std::printf("%s: %d vectors differ by design (%s): %s\n", files[k].c_str(), r.deviated,
                  deviation_for(files[k])->reason, names.c_str());
    }
  }
  for (int g = 0; g < G_COUNT; ++g) {
    if (deviated[g]) std::printf("%s: %d listed deviations\n", kGroupName[g], deviated[g]);
    std::printf("%s: %d passed, %d failed\n", kGroupName[g], passed[g], failed[g]);
    // Catches failures beyond the three per file that were reported in detail.
    EXPECT_EQ(failed[g], 0) << kGroupName[g];
  }
}

// The reader the suite stands on: structure, numbers, and refusal of broken text.
TEST(JsonLite, ParsesTheVectorShapesAndRefusesBrokenText) {
  JsonDoc j;
  std::string err;
  // Holds the shapes run_file walks (nested pairs, a name, an empty port list) and, beyond those,
  // a negative number, literals and an exponent: 1.5e1 must read as the integer 15.
  std::string text = R"([{"name":"ED B0 0001","initial":{"pc":65535,"ram":[[1,-2],[3,4]]},
                        "ports":[], "x": true, "y": null, "z": 1.5e1}])";
  ASSERT_TRUE(j.parse(text, &err)) << err;
  uint32_t t = j.child(j.root(), 0);
  EXPECT_EQ(j.at(j.get(t, "name")).text, "ED B0 0001");
  uint32_t ini = j.get(t, "initial");
  EXPECT_EQ(j.get_int(ini, "pc"), 65535);
  uint32_t ram = j.get(ini, "ram");
  EXPECT_EQ(j.at(ram).count, 2u);
  EXPECT_EQ(j.at(j.child(j.child(ram, 0), 1)).integer, -2);
  EXPECT_EQ(j.at(j.get(t, "ports")).count, 0u);
  EXPECT_TRUE(j.at(j.get(t, "x")).boolean);
  EXPECT_EQ(j.at(j.get(t, "y")).kind, JsonKind::Null);
  EXPECT_EQ(j.get_int(t, "z"), 15);
  // run_file depends on this 0, both for the optional "ports" and as the end of its loops.
  EXPECT_EQ(j.get(t, "missing"), 0u);

  // In order: an unclosed array, a missing colon, text after the value, an unclosed string, a
  // minus without digits, a misspelt literal and empty input. Each must be refused with a message
  // that names the offset.
  for (const char* bad : {"[1,2", "{\"a\" 1}", "[1] x", "\"open", "[-]", "{\"a\":tru}", ""}) {
    JsonDoc b;
    std::string e;
    EXPECT_FALSE(b.parse(bad, &e)) << bad;
    EXPECT_NE(e.find(" at offset "), std::string::npos) << bad;
  }
}
