// Shared by the blob tests: a saved blob as a vector, digests, a blob rebuilt
// with one section replaced, and counting lines in captured output.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/state/rb_state.h"
#include "runtime/state/rb_state_internal.h"

inline std::vector<uint8_t> rb_test_save(void) {
  std::vector<uint8_t> blob(genesis_rb_bound());
  blob.resize(genesis_rb_save(blob.data(), blob.size()));
  return blob;
}

inline RbDigest rb_test_digest(void) {
  RbDigest d;
  genesis_rb_digest(&d);
  return d;
}

inline bool rb_test_same(const RbDigest& a, const RbDigest& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool operator==(const ReplayPartitionHashes& a, const ReplayPartitionHashes& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline ReplayPartitionHashes rb_test_hashes(void) {
  ReplayPartitionHashes h = {};
  genesis_rb_replay_hashes(&h, genesis_rb_bound());
  return h;
}

// The blob with section `index` replaced by `bytes` and its framing redone.
inline std::vector<uint8_t> rb_test_with_section(const std::vector<uint8_t>& blob, uint32_t index,
                                                 const std::vector<uint8_t>& bytes) {
  RbLayout l;
  if (!rb_locate(blob.data(), blob.size(), &l)) return {};
  std::vector<uint8_t> out(blob.begin(), blob.begin() + RB_BLOB_HEADER);
  for (uint32_t i = 0; i < RB_SECTION_COUNT; ++i) {
    const uint8_t* data = blob.data() + l.offset[i];
    std::vector<uint8_t> section = i == index ? bytes : std::vector<uint8_t>(data, data + l.length[i]);
    const uint32_t n = uint32_t(section.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&n);
    out.insert(out.end(), p, p + 4);
    out.insert(out.end(), section.begin(), section.end());
  }
  return out;
}

// The bytes of section `index` of a blob (empty when the framing is bad).
inline std::vector<uint8_t> rb_test_section(const std::vector<uint8_t>& blob, uint32_t index) {
  RbLayout l;
  if (!rb_locate(blob.data(), blob.size(), &l)) return {};
  const uint8_t* data = blob.data() + l.offset[index];
  return std::vector<uint8_t>(data, data + l.length[index]);
}

inline size_t rb_test_count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}
