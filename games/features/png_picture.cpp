// The PNG reader of the game-feature screens over stb_image.
#include "games/features/png_picture.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "runtime/host/host_atomic_file.h"

// Only PNG, only from memory, every function file-local.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#include <stb/stb_image.h>

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool read_file(const char* path, std::vector<uint8_t>* out) {
  return host_utf8_valid(path) && platform_file_read_all(path, out);
}

}  // namespace

int vask_png_load(const char* path, uint32_t side_max, PngPicture* out) {
  if (!out) return 0;
  *out = PngPicture{};
  if (!path) return 0;
  std::vector<uint8_t> bytes;
  // The shortest input that reaches the header reads has 8 signature bytes, 4 of chunk length, 4
  // of chunk type and two 4-byte sizes, 24 in all, so the reads at 16 and 20 stay inside.
  if (!read_file(path, &bytes) || bytes.size() < 24) return 0;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (memcmp(bytes.data(), kSignature, 8) != 0 || memcmp(bytes.data() + 12, "IHDR", 4) != 0) return 0;
  const uint32_t w = be32(bytes.data() + 16), h = be32(bytes.data() + 20);
  // Compared unsigned, before the narrowing to int. This also bounds what the decoder may
  // allocate; a side_max of 0 refuses every picture.
  if (w < 1 || w > side_max || h < 1 || h > side_max) return 0;
  int dw = 0, dh = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds; channels receives the file's
  // own count and is not used.
  uint8_t* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &dw, &dh, &channels, 4);
  if (!pixels) return 0;
  if (dw != int(w) || dh != int(h)) {
    // The pixels have not been handed to the caller yet, so they must be freed here.
    stbi_image_free(pixels);
    return 0;
  }
  *out = PngPicture{pixels, dw, dh};
  return 1;
}

void vask_png_free(PngPicture* picture) {
  if (!picture) return;
  stbi_image_free(picture->pixels);
  *picture = PngPicture{};
}
