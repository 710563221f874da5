// Reader of the public 68000 vector files.
#include "tests/generated/vector_file.h"

#include <zlib.h>

#include <cstring>

namespace {

// Little-endian reader over the decompressed file, which it does not own. A read past the end
// returns 0, leaves pos where it was and sets bad, which stays set, so a caller can read a run of
// fields and test once at the end.
struct Cursor {
  const std::vector<uint8_t>* buf;
  size_t pos;
  bool bad;
  uint32_t u32() {
    if (pos + 4 > buf->size()) {
      bad = true;
      return 0;
    }
    const uint8_t* p = buf->data() + pos;
    pos += 4;
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
  }
  uint16_t u16() {
    if (pos + 2 > buf->size()) {
      bad = true;
      return 0;
    }
    const uint8_t* p = buf->data() + pos;
    pos += 2;
    return (uint16_t)(p[0] | (p[1] << 8));
  }
  uint8_t u8() {
    if (pos + 1 > buf->size()) {
      bad = true;
      return 0;
    }
    return (*buf)[pos++];
  }
};

// The length word counts the block from its own first byte, so start is taken before it is read.
// Only seven address registers are stored, since A7 is given as USP and SSP.
bool read_state(Cursor& c, VecState* s) {
  size_t start = c.pos;
  uint32_t len = c.u32();
  if (c.u32() != 0x01234567u) return false;
  for (int i = 0; i < 8; i++) s->d[i] = c.u32();
  for (int i = 0; i < 7; i++) s->a[i] = c.u32();
  s->usp = c.u32();
  s->ssp = c.u32();
  s->sr = c.u32();
  s->pc = c.u32();
  s->prefetch[0] = c.u32();
  s->prefetch[1] = c.u32();
  uint32_t n = c.u32();
  // Bounds the count before it sizes the vector.
  if (n > 1000000) return false;
  s->memory.resize(n);
  for (uint32_t i = 0; i < n; i++) {
    s->memory[i].first = c.u32();
    s->memory[i].second = c.u16();
  }
  if (c.bad || c.pos - start != len) return false;
  return true;
}

}  // namespace

// *out is emptied only once the file's first word has matched. When a test is damaged, the tests
// before it remain in *out although the result is 0.
int vec_read_file(const std::string& path, std::vector<VecTest>* out, std::string* error) {
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) {
    *error = "cannot open " + path;
    return 0;
  }
  std::vector<uint8_t> buf;
  uint8_t chunk[1 << 16];
  int n;
  while ((n = gzread(gz, chunk, sizeof chunk)) > 0) buf.insert(buf.end(), chunk, chunk + n);
  // gzread returns 0 at the end and a negative value on failure; both end the loop, so they are
  // told apart here.
  bool bad = n < 0;
  gzclose(gz);
  if (bad) {
    *error = "cannot decompress " + path;
    return 0;
  }
  Cursor c{&buf, 0, false};
  if (c.u32() != 0x1A3F5D71u) {
    *error = path + ": not a vector file";
    return 0;
  }
  uint32_t count = c.u32();
  out->clear();
  out->reserve(count);
  for (uint32_t i = 0; i < count; i++) {
    VecTest t;
    size_t start = c.pos;
    uint32_t len = c.u32();
    bool ok = c.u32() == 0xABC12367u;
    // name
    size_t nstart = c.pos;
    uint32_t nlen = c.u32();
    ok = ok && c.u32() == 0x89ABCDEFu;
    uint32_t slen = c.u32();
    // The name's length is checked against the buffer before a pointer is formed from it.
    if (ok && c.pos + slen <= buf.size()) {
      t.name.assign((const char*)buf.data() + c.pos, slen);
      c.pos += slen;
    } else {
      ok = false;
    }
    ok = ok && c.pos - nstart == nlen;
    ok = ok && read_state(c, &t.initial) && read_state(c, &t.final);
    // transactions
    size_t tstart = c.pos;
    uint32_t tlen = c.u32();
    ok = ok && c.u32() == 0x456789ABu;
    t.cycles = c.u32();
    uint32_t tn = c.u32();
    // Stopping on c.bad ends the loop at the end of the buffer however large tn is.
    for (uint32_t k = 0; ok && k < tn && !c.bad; k++) {
      VecTransaction x{};
      x.kind = c.u8();
      x.cycles = c.u32();
      // An idle entry is 5 bytes long, any other 25.
      if (x.kind != 0) {
        x.function_code = c.u32();
        x.address = c.u32();
        x.data = c.u32();
        x.uds = c.u32();
        x.lds = c.u32();
      }
      t.transactions.push_back(x);
    }
    // The inner and outer lengths must both match exactly, so that the next test starts at the
    // right byte.
    ok = ok && !c.bad && c.pos - tstart == tlen && c.pos - start == len;
    if (!ok) {
      *error = path + ": damaged test " + std::to_string(i);
      return 0;
    }
    out->push_back(std::move(t));
  }
  return 1;
}

int vec_address_error(const VecTest& t) {
  for (const VecTransaction& x : t.transactions)
    if (x.kind == 4 || x.kind == 5) return 1;
  return 0;
}
