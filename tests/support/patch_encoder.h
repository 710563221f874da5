// Writers of IPS, IPS32 and BPS patches for the patcher's tests: records and
// actions laid out by hand, so a test can make any patch, well-formed or not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/core/ferroxui_checksums.h"

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// IPS ("PATCH", 3-byte offsets, "EOF") or IPS32 ("IPS32", 4-byte offsets,
// "EEOF"); records in the order given, the marker only when end() is called.
class IpsWriter {
 public:
  explicit IpsWriter(bool ips32 = false) : wide_(ips32), out_(bytes_of(ips32 ? "IPS32" : "PATCH")) {}

  IpsWriter& data(uint32_t offset, const Bytes& bytes) {
    put_offset(offset);
    put16(uint16_t(bytes.size()));
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  IpsWriter& run(uint32_t offset, uint16_t length, uint8_t fill) {
    put_offset(offset);
    put16(0);
    put16(length);
    out_.push_back(fill);
    return *this;
  }
  IpsWriter& end() {
    const Bytes marker = bytes_of(wide_ ? "EEOF" : "EOF");
    out_.insert(out_.end(), marker.begin(), marker.end());
    return *this;
  }
  IpsWriter& raw(const Bytes& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  const Bytes& bytes() const { return out_; }

 private:
  void put_offset(uint32_t v) {
    if (wide_) out_.push_back(uint8_t(v >> 24));
    out_.push_back(uint8_t(v >> 16));
    out_.push_back(uint8_t(v >> 8));
    out_.push_back(uint8_t(v));
  }
  void put16(uint16_t v) {
    out_.push_back(uint8_t(v >> 8));
    out_.push_back(uint8_t(v));
  }
  bool wide_;
  Bytes out_;
};

// BPS: the header numbers, then actions, then the footer with the three
// CRC-32s (source and target as given, the patch's own computed).
class BpsWriter {
 public:
  enum Command { SOURCE_READ = 0, TARGET_READ = 1, SOURCE_COPY = 2, TARGET_COPY = 3 };

  BpsWriter(uint64_t source_size, uint64_t target_size, const std::string& metadata = "")
      : out_(bytes_of("BPS1")) {
    number(source_size);
    number(target_size);
    number(metadata.size());
    out_.insert(out_.end(), metadata.begin(), metadata.end());
  }

  // The format's variable-length number.
  BpsWriter& number(uint64_t v) {
    for (;;) {
      const uint8_t x = uint8_t(v & 0x7F);
      v >>= 7;
      if (v == 0) {
        out_.push_back(0x80 | x);
        return *this;
      }
      out_.push_back(x);
      --v;
    }
  }
  BpsWriter& source_read(uint64_t length) { return number((length - 1) << 2 | SOURCE_READ); }
  BpsWriter& target_read(const Bytes& bytes) {
    number((bytes.size() - 1) << 2 | TARGET_READ);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  BpsWriter& source_copy(uint64_t length, int64_t relative) {
    number((length - 1) << 2 | SOURCE_COPY);
    return signed_number(relative);
  }
  BpsWriter& target_copy(uint64_t length, int64_t relative) {
    number((length - 1) << 2 | TARGET_COPY);
    return signed_number(relative);
  }
  BpsWriter& raw(const Bytes& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  // The whole patch for this source and intended target.
  Bytes finish(const Bytes& source, const Bytes& target) const {
    Bytes p = out_;
    put32(&p, ferroxui_crc32_compute(source.data(), source.size()));
    put32(&p, ferroxui_crc32_compute(target.data(), target.size()));
    put32(&p, ferroxui_crc32_compute(p.data(), p.size()));
    return p;
  }

 private:
  BpsWriter& signed_number(int64_t v) {
    return number(v < 0 ? uint64_t(-v) << 1 | 1 : uint64_t(v) << 1);
  }
  static void put32(Bytes* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p->push_back(uint8_t(v >> (8 * i)));
  }
  Bytes out_;
};
