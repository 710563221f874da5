// PNG screenshots: the encoder and the screenshot of the presented frame.
#include "runtime/host/runner_screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/host/game_spec.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/host_services.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/rom_identity.h"

namespace {

// Saves the last frame handed over by the frame loop as an uncompressed RGB PNG. The loop only
// records a pointer and its dimensions in file-level state, and a later request resolves the path,
// optionally draws the game UI over a private copy, and passes the pixels to the encoder. The
// encoder lays out the whole file in memory, then stores it with one atomic write. A source must
// therefore be set before the first request.
enum : uint32_t {
  STORED_BLOCK_MAX = 65535,  // bytes of one deflate stored block
  ADLER_MOD = 65521,
  CHUNK_OVERHEAD = 12,       // length, type, CRC
  IHDR_SIZE = 13,
};

const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// PNG integers are big-endian: 320 is written as 00 00 01 40. Returns the position after them, so
// calls can be chained.
uint8_t* put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
  return p + 4;
}

// A chunk whose data already stands at p + 8: length, type and the CRC over
// type and data. The end of the chunk.
uint8_t* close_chunk(uint8_t* p, const char* type, uint32_t length) {
  // The length counts the data alone, while the CRC also covers the four type bytes but not the
  // length.
  put_be32(p, length);
  memcpy(p + 4, type, 4);
  const uint32_t crc = rom_identity_crc32(p + 4, size_t(length) + 4);
  return put_be32(p + 8 + length, crc);
}

// Reducing both sums at each byte keeps them below 65521, so they cannot overflow. The single byte
// 97 gives a = 98 and b = 98, hence 0x00620062.
uint32_t adler32(const uint8_t* bytes, size_t n) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < n; ++i) {
    a = (a + bytes[i]) % ADLER_MOD;
    b = (b + a) % ADLER_MOD;
  }
  return b << 16 | a;
}

// Borrowed, never freed here; the stride counts pixels, not bytes.
const uint32_t* s_pixels;
int32_t s_width;
int32_t s_height;
int32_t s_stride;

}  // namespace

// Returns 0 when stored, 1 when the file is in place but not synced, and -1 on bad arguments,
// excessive size, lack of memory or a failed store.
int png_write_argb(const char* path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
  if (!path || !pixels || width <= 0 || height <= 0 || stride < width) return -1;
  // Each row is one filter byte plus three bytes a pixel. For 320 x 224 that is 961 bytes a row,
  // 215264 raw, 4 blocks, 215290 of zlib data and a 215347-byte file. The sums are 64-bit so that
  // large dimensions reach the limit check without wrapping.
  const uint64_t row = 1 + 3 * uint64_t(width);
  const uint64_t raw_size = row * uint64_t(height);
  const uint64_t blocks = (raw_size + STORED_BLOCK_MAX - 1) / STORED_BLOCK_MAX;
  const uint64_t zlib_size = 2 + raw_size + 5 * blocks + 4;
  if (zlib_size > 0x7FFFFFFFu) return -1;  // a chunk length is 31 bits
  const uint64_t file_size = sizeof kSignature + CHUNK_OVERHEAD + IHDR_SIZE + CHUNK_OVERHEAD + zlib_size +
                             CHUNK_OVERHEAD;

  uint8_t* raw = static_cast<uint8_t*>(malloc(size_t(raw_size)));
  uint8_t* png = raw ? static_cast<uint8_t*>(malloc(size_t(file_size))) : nullptr;
  if (!png) {
    free(raw);
    return -1;
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = raw + uint64_t(y) * row;
    // Steps by stride, so padding right of the picture is skipped; the alpha byte is dropped.
    const uint32_t* in = pixels + size_t(y) * size_t(stride);
    *out++ = 0;  // filter None
    for (int32_t x = 0; x < width; ++x) {
      *out++ = uint8_t(in[x] >> 16);
      *out++ = uint8_t(in[x] >> 8);
      *out++ = uint8_t(in[x]);
    }
  }

  uint8_t* p = png;
  memcpy(p, kSignature, sizeof kSignature);
  p += sizeof kSignature;
  // Data goes in first, 8 bytes on, because close_chunk needs it in place for the CRC.
  uint8_t* ihdr = p + 8;
  ihdr = put_be32(ihdr, uint32_t(width));
  ihdr = put_be32(ihdr, uint32_t(height));
  const uint8_t rest[5] = {8, 2, 0, 0, 0};  // depth 8, RGB, deflate, no filter method, no interlace
  memcpy(ihdr, rest, sizeof rest);
  p = close_chunk(p, "IHDR", IHDR_SIZE);

  uint8_t* z = p + 8;
  *z++ = 0x78;
  *z++ = 0x01;
  for (uint64_t at = 0; at < raw_size; at += STORED_BLOCK_MAX) {
    // 215264 raw bytes split into three blocks of 65535 and a last one of 18659.
    const uint32_t n = uint32_t(raw_size - at < STORED_BLOCK_MAX ? raw_size - at : uint64_t(STORED_BLOCK_MAX));
    *z++ = at + n == raw_size ? 1 : 0;  // BFINAL on the last, BTYPE 00 (stored)
    *z++ = uint8_t(n);
    *z++ = uint8_t(n >> 8);
    *z++ = uint8_t(~n);
    *z++ = uint8_t(~n >> 8);
    memcpy(z, raw + at, n);
    z += n;
  }
  // The checksum covers the raw rows with their filter bytes, not the block headers.
  put_be32(z, adler32(raw, size_t(raw_size)));
  p = close_chunk(p, "IDAT", uint32_t(zlib_size));
  p = close_chunk(p, "IEND", 0);
  free(raw);

  const int stored = genesis_atomic_file_store(path, png, size_t(p - png));
  free(png);
  if (stored) return 0;
  return platform_file_moved_unsynced() ? 1 : -1;
}

// Copies no pixels: the buffer must stay alive until replaced, and a screenshot shows its contents
// at the time of writing.
void runner_screenshot_source(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
  s_pixels = pixels;
  s_width = width;
  s_height = height;
  s_stride = stride;
}

int runner_write_screenshot_file(const char* path) {
  char full[512];
  if (!resolve_runner_path(path, full, sizeof full)) {
    fprintf(stderr, "[SCREENSHOT] failed to write %s\n", path ? path : "");
    runner_notice_show("Screenshot failed: bad file name", 1);
    return 0;
  }
  // The machine's last rendered frame (the loop sets it after each frame's
  // layout, before anything is presented); none before the first frame.
  if (!s_pixels || s_width <= 0 || s_height <= 0) {
    fprintf(stderr, "[SCREENSHOT] failed to write %s: no frame yet\n", full);
    runner_notice_show("Screenshot failed: no frame yet", 1);
    return 0;
  }
  const uint32_t* source = s_pixels;
  uint32_t* copy = nullptr;
  const char* host_ui = getenv("GENESIS_SCREENSHOT_HOST_UI");
  if (source && host_ui && strcmp(host_ui, "1") == 0 && g_game_spec.game_ui_active && g_game_spec.game_ui_render &&
      g_game_spec.game_ui_active()) {
    // Counts whole strides, padding included, because the UI hook draws with the same pitch, given
    // to it in bytes.
    const size_t count = size_t(s_stride) * size_t(s_height);
    copy = static_cast<uint32_t*>(malloc(count ? count * 4 : 4));
    if (!copy) {
      fprintf(stderr, "[SCREENSHOT] host composition allocation failed\n");
      runner_notice_show("Screenshot failed: out of memory", 1);
      return 0;
    }
    memcpy(copy, source, count * 4);
    g_game_spec.game_ui_render(copy, s_width, s_height, s_stride * 4);
    fprintf(stderr, "[SCREENSHOT] game-owned host overlays composed on private copy\n");
    source = copy;
  }
  const int result = png_write_argb(full, source, s_width, s_height, s_stride);
  // Read before free and the output calls below can change errno.
  const int error = errno;
  // An unsynced file (1) still counts as written; only -1 is a failure.
  const int written = result >= 0;
  free(copy);
  if (result > 0)
    platform_tell_unsynced("SCREENSHOT", full, error);
  else
    fprintf(stderr, written ? "[SCREENSHOT] wrote %s\n" : "[SCREENSHOT] failed to write %s\n", full);
  if (result > 0)
    runner_notice_show("Screenshot saved, folder not synced", 1);
  else if (written)
    runner_notice_show("Screenshot saved", 0);
  else
    runner_notice_show("Screenshot failed: cannot write the file", 1);
  return written ? 1 : 0;
}
