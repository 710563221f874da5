// IPS, IPS32 and BPS appliers over buffers in memory.
//
// Sections: format tests; IPS and IPS32; BPS numbers; BPS; the dispatch.
#include "launcher/core/rom_patch.h"

#include <cstdlib>
#include <cstring>

#include "launcher/core/ferroxui_checksums.h"

namespace {

// --- format tests ---

bool starts(const uint8_t* p, size_t size, const char* magic) {
  const size_t n = strlen(magic);
  return p && size >= n && memcmp(p, magic, n) == 0;
}

uint32_t be(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// --- IPS and IPS32 ---

// A working image that grows by doubling its capacity.
struct Image {
  uint8_t* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
};

// Room for end bytes, doubling as often as needed; false past the limit or
// when memory runs out (the image is then unchanged).
bool reserve(Image* im, size_t end) {
  if (end > ROM_PATCH_MAX_IMAGE) return false;
  if (end <= im->capacity) return true;
  size_t capacity = im->capacity ? im->capacity : 4096;
  while (capacity < end) capacity *= 2;
  if (capacity > ROM_PATCH_MAX_IMAGE) capacity = ROM_PATCH_MAX_IMAGE;
  uint8_t* grown = static_cast<uint8_t*>(realloc(im->data, capacity));
  if (!grown) return false;
  im->data = grown;
  im->capacity = capacity;
  return true;
}

bool hand_out(Image* im, uint8_t** out, size_t* out_size) {
  *out = im->data;
  *out_size = im->length;
  return true;
}

bool drop(Image* im) {
  free(im->data);
  return false;
}

// --- BPS numbers ---

// Reads patch bytes [*at, end) as the format's variable-length number: at
// most 10 bytes, no overflow of value or weight, ending before end.
bool bps_number(const uint8_t* patch, size_t end, size_t* at, uint64_t* value) {
  uint64_t v = 0, weight = 1;
  for (int n = 0; n < 10; ++n) {
    if (*at >= end) return false;
    const uint8_t byte = patch[(*at)++];
    const uint64_t part = uint64_t(byte & 0x7F);
    if (part && weight > UINT64_MAX / part) return false;
    if (v > UINT64_MAX - part * weight) return false;
    v += part * weight;
    if (byte & 0x80) {
      *value = v;
      return true;
    }
    if (weight > UINT64_MAX / 128) return false;
    weight *= 128;
    if (v > UINT64_MAX - weight) return false;
    v += weight;
  }
  return false;
}

// A copy command's signed offset applied to its cursor; the result must be
// a non-negative 64-bit value.
bool bps_move(const uint8_t* patch, size_t end, size_t* at, uint64_t* cursor) {
  uint64_t raw;
  if (!bps_number(patch, end, at, &raw)) return false;
  const uint64_t magnitude = raw >> 1;
  if (raw & 1) {
    if (magnitude > *cursor) return false;
    *cursor -= magnitude;
  } else {
    if (*cursor > uint64_t(INT64_MAX) || magnitude > uint64_t(INT64_MAX) - *cursor) return false;
    *cursor += magnitude;
  }
  return true;
}

}  // namespace

int ips_detect_format(const uint8_t* patch, size_t size) {
  if (!patch || size < 4) return 0;
  if (size >= 5 && starts(patch, size, "PATCH")) return 1;
  if (size >= 5 && starts(patch, size, "IPS32")) return 2;
  if (starts(patch, size, "BPS1")) return 3;
  return 0;
}

bool ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
               size_t* out_size) {
  if (!out || !out_size || (!source && source_size) || !patch || patch_size < 5) return false;
  const int format = ips_detect_format(patch, patch_size);
  if (format != 1 && format != 2) return false;
  const int offset_bytes = format == 1 ? 3 : 4;
  const char* marker = format == 1 ? "EOF" : "EEOF";
  if (patch_size < size_t(5 + offset_bytes)) return false;
  if (source_size > ROM_PATCH_MAX_IMAGE) return false;

  Image im;
  if (source_size) {
    im.data = static_cast<uint8_t*>(malloc(source_size));
    if (!im.data) return false;
    memcpy(im.data, source, source_size);
    im.capacity = im.length = source_size;
  } else {
    im.data = static_cast<uint8_t*>(malloc(4096));
    if (!im.data) return false;
    im.capacity = 4096;
  }

  size_t at = 5;
  for (;;) {
    // The marker, or a 24-bit offset that reads as its bytes, ends the patch;
    // whatever follows it (a truncation length, say) is ignored.
    if (memcmp(patch + at, marker, size_t(offset_bytes)) == 0) return hand_out(&im, out, out_size);
    const size_t offset = be(patch + at, offset_bytes);
    at += size_t(offset_bytes);
    if (patch_size - at < 2) return drop(&im);
    const size_t size = be(patch + at, 2);
    at += 2;
    size_t end;
    uint8_t fill = 0;
    if (size > 0) {
      if (patch_size - at < size) return drop(&im);
      end = offset + size;
    } else {
      if (patch_size - at < 3) return drop(&im);
      end = offset + be(patch + at, 2);
      fill = patch[at + 2];
    }
    if (!reserve(&im, end)) return drop(&im);
    if (end > im.length) {
      memset(im.data + im.length, 0, end - im.length);
      im.length = end;
    }
    if (size > 0) {
      memcpy(im.data + offset, patch + at, size);
      at += size;
    } else {
      memset(im.data + offset, fill, end - offset);
      at += 3;
    }
    // A patch that ends right after a record, or with a few stray bytes,
    // counts as complete.
    if (patch_size - at < size_t(offset_bytes)) return hand_out(&im, out, out_size);
  }
}

bool bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
               size_t* out_size) {
  if (!out || !out_size || (!source && source_size) || !patch || patch_size < 19) return false;
  if (!starts(patch, patch_size, "BPS1")) return false;
  const size_t footer = patch_size - 12;
  const uint32_t source_crc = le32(patch + footer);
  const uint32_t target_crc = le32(patch + footer + 4);
  const uint32_t patch_crc = le32(patch + footer + 8);
  // Both checksums before anything else is parsed.
  if (ferroxui_crc32_compute(patch, patch_size - 4) != patch_crc) return false;
  if (ferroxui_crc32_compute(source, source_size) != source_crc) return false;

  size_t at = 4;
  uint64_t declared_source, target_size, metadata;
  if (!bps_number(patch, footer, &at, &declared_source) || !bps_number(patch, footer, &at, &target_size) ||
      !bps_number(patch, footer, &at, &metadata))
    return false;
  if (declared_source != source_size) return false;
  if (metadata > footer - at) return false;
  at += size_t(metadata);
  if (target_size > ROM_PATCH_MAX_IMAGE) return false;

  uint8_t* target = static_cast<uint8_t*>(malloc(target_size ? size_t(target_size) : 1));
  if (!target) return false;
  if (target_size == 0) {
    if (at == footer && target_crc == 0) {
      *out = target;
      *out_size = 0;
      return true;
    }
    free(target);
    return false;
  }

  uint64_t written = 0, source_cursor = 0, target_cursor = 0;
  while (at < footer) {
    uint64_t action;
    if (!bps_number(patch, footer, &at, &action)) break;
    const unsigned command = unsigned(action & 3);
    const uint64_t length = (action >> 2) + 1;
    if (length > target_size - written) break;
    bool ok = true;
    switch (command) {
      case 0:  // source read: the source at the output position
        ok = written <= source_size && length <= source_size - written;
        if (ok) memcpy(target + written, source + written, size_t(length));
        break;
      case 1:  // target read: bytes of the action stream itself
        ok = length <= footer - at;
        if (ok) {
          memcpy(target + written, patch + at, size_t(length));
          at += size_t(length);
        }
        break;
      case 2:  // source copy
        ok = at < footer && bps_move(patch, footer, &at, &source_cursor) && source_cursor <= source_size &&
             length <= source_size - source_cursor;
        if (ok) {
          memcpy(target + written, source + source_cursor, size_t(length));
          source_cursor += length;
        }
        break;
      default:  // target copy: only output already written, overlaps repeat it
        ok = at < footer && bps_move(patch, footer, &at, &target_cursor);
        for (uint64_t i = 0; ok && i < length; ++i) {
          ok = target_cursor < written + i;
          if (ok) target[written + i] = target[target_cursor++];
        }
        break;
    }
    if (!ok) break;
    written += length;
    if (written == target_size) {
      if (at == footer && ferroxui_crc32_compute(target, size_t(target_size)) == target_crc) {
        *out = target;
        *out_size = size_t(target_size);
        return true;
      }
      break;
    }
  }
  free(target);
  return false;
}

bool rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                     uint8_t** out, size_t* out_size) {
  switch (ips_detect_format(patch, patch_size)) {
    case 1:
    case 2: return ips_apply(source, source_size, patch, patch_size, out, out_size);
    case 3: return bps_apply(source, source_size, patch, patch_size, out, out_size);
    default: return false;
  }
}
