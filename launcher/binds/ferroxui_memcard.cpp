// The empty memory-card image, written under a temporary name and moved to
// a name nothing holds yet.
#include "launcher/binds/ferroxui_memcard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

constexpr size_t kFrame = 128;
constexpr size_t kBlock = 64 * kFrame;
constexpr size_t kImage = 16 * kBlock;
constexpr size_t kDirectoryFirst = 1, kDirectoryFrames = 15;
constexpr size_t kBrokenFirst = 16, kBrokenFrames = 20;
constexpr size_t kWriteTestFrame = 63;
static_assert(kImage == 131072);
static_assert(kDirectoryFirst * kFrame == 0x80 && (kDirectoryFirst + kDirectoryFrames) * kFrame == 0x800);
static_assert(kBrokenFirst * kFrame == 0x800 && (kBrokenFirst + kBrokenFrames) * kFrame == 0x1200);
static_assert(kWriteTestFrame * kFrame == 0x1F80 && kBlock == 0x2000);

// Byte 127 of a frame: the XOR of bytes 0 to 126.
void seal(uint8_t* frame) {
  uint8_t x = 0;
  for (size_t i = 0; i + 1 < kFrame; ++i) x ^= frame[i];
  frame[kFrame - 1] = x;
}

void lay_out(uint8_t* image) {
  memset(image, 0xFF, kImage);
  memset(image, 0, kBlock);
  image[0] = 'M';
  image[1] = 'C';
  seal(image);
  for (size_t f = kDirectoryFirst; f < kDirectoryFirst + kDirectoryFrames; ++f) {
    uint8_t* frame = image + f * kFrame;
    frame[0] = 0xA0;  // free, never used; file size 0
    frame[8] = frame[9] = 0xFF;  // no next block
    seal(frame);
  }
  for (size_t f = kBrokenFirst; f < kBrokenFirst + kBrokenFrames; ++f) {
    uint8_t* frame = image + f * kFrame;
    memset(frame, 0xFF, 4);  // no broken sector
    frame[8] = frame[9] = 0xFF;
    seal(frame);
  }
  memcpy(image + kWriteTestFrame * kFrame, image, kFrame);
}

}  // namespace

int ferroxui_memcard_format_file(const char* path) {
  if (!path || !path[0]) return -1;
  // Never over an existing file; the move below refuses one made meanwhile.
  if (!platform_path_missing(path)) return -1;
  uint8_t* image = static_cast<uint8_t*>(malloc(kImage));
  if (!image) return -1;
  lay_out(image);
  int result = -1;
  // The image is written whole under a temporary name and only then given
  // the card's name, so a killed format leaves no card or a whole one (and
  // the start-up sweep takes the temporary).
  const size_t capacity = strlen(path) + PLATFORM_ATOMIC_NAME_EXTRA;
  char* temporary = static_cast<char*>(malloc(capacity));
  const int fd = temporary ? platform_atomic_temporary_create(path, temporary, capacity) : -1;
  if (fd >= 0) {
    const bool written =
        platform_file_set_mode(fd, 0600) && platform_file_write_all(fd, image, kImage) && platform_file_sync(fd);
    const bool closed = platform_file_close(fd);
    if (written && closed && platform_file_move_new(temporary, path))
      result = 0;
    else
      platform_file_remove(temporary);
  }
  free(temporary);
  free(image);
  return result;
}
