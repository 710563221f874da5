// ROM image reads and the ROM file loader.
#include "runtime/machine/rom_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Bounds are compared in 64 bits so an address near 4 GiB cannot wrap past
// the end check.
static bool in_image(const RomImage* image, uint32_t address, uint32_t count) {
  return image->data && (uint64_t)address + count <= image->size;
}

uint32_t rom_read8(const RomImage* image, uint32_t address) {
  if (!image) return ROM_OUT_OF_RANGE;
  if (image->fetch) return image->fetch(address, image->user);
  if (!in_image(image, address, 1)) return ROM_OUT_OF_RANGE;
  return image->data[address];
}

uint32_t rom_read16(const RomImage* image, uint32_t address) {
  if (!image) return ROM_OUT_OF_RANGE;
  if (image->fetch) {
    uint32_t hi = image->fetch(address, image->user);
    uint32_t lo = image->fetch(address + 1, image->user);
    return (hi << 8) | lo;
  }
  if (!in_image(image, address, 2)) return ROM_OUT_OF_RANGE;
  const uint8_t* p = image->data + address;
  return ((uint32_t)p[0] << 8) | p[1];
}

uint32_t rom_read32(const RomImage* image, uint32_t address) {
  if (!image) return ROM_OUT_OF_RANGE;
  if (image->fetch) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) v = (v << 8) | image->fetch(address + i, image->user);
    return v;
  }
  if (!in_image(image, address, 4)) return ROM_OUT_OF_RANGE;
  const uint8_t* p = image->data + address;
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static uint32_t be32(const uint8_t* p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Copies a 48-byte header name and cuts its trailing blanks.
static void copy_name(char* dst, const uint8_t* src) {
  memcpy(dst, src, 48);
  dst[48] = '\0';
  for (int i = 47; i >= 0 && dst[i] == ' '; --i) dst[i] = '\0';
}

int rom_parse(const char* path, RomImage* image) {
  if (!image) return 0;
  *image = RomImage{};
  if (!path) path = "";

  FILE* f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "rom_parser: cannot open %s\n", path);
    return 0;
  }
  // A directory opens on POSIX systems and reports a meaningless length, but
  // its first read fails: refuse it as unreadable rather than as oversized.
  if (fgetc(f) == EOF && ferror(f)) {
    fprintf(stderr, "rom_parser: read failed\n");
    fclose(f);
    return 0;
  }
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
    // Not a seekable file (a pipe, a device): its length cannot be known.
    fprintf(stderr, "rom_parser: read failed\n");
    fclose(f);
    return 0;
  }
  if (size < (long)ROM_MIN_SIZE) {
    fprintf(stderr, "rom_parser: file too small (%ld bytes)\n", size);
    fclose(f);
    return 0;
  }
  if (size > (long)ROM_MAX_SIZE) {
    fprintf(stderr, "rom_parser: ROM too large (%ld bytes, max %d)\n", size, (int)ROM_MAX_SIZE);
    fclose(f);
    return 0;
  }

  uint8_t* data = (uint8_t*)malloc((size_t)size);
  if (!data) {
    fclose(f);
    return 0;
  }
  size_t got = fread(data, 1, (size_t)size, f);
  fclose(f);
  if (got != (size_t)size) {
    fprintf(stderr, "rom_parser: read failed\n");
    free(data);
    return 0;
  }
  if (memcmp(data + 0x100, "SEGA", 4) != 0) {
    fprintf(stderr, "rom_parser: no SEGA magic at $100 - not a Genesis ROM\n");
    fprintf(stderr,
            "rom_parser: refusing to generate code from '%s' (%ld bytes). If this file was "
            "downloaded, verify it is the raw ROM and not an HTML/error page saved as a .bin "
            "file.\n",
            path, size);
    free(data);
    return 0;
  }

  image->data = data;
  image->size = (uint32_t)size;
  image->initial_ssp = be32(data);
  image->initial_pc = be32(data + 4);
  image->header_checksum = (uint16_t)((data[0x18E] << 8) | data[0x18F]);
  // A final odd byte is not part of the sum.
  uint32_t sum = 0;
  for (uint32_t i = 0x200; i + 1 < image->size; i += 2) sum += ((uint32_t)data[i] << 8) | data[i + 1];
  image->computed_checksum = (uint16_t)sum;
  copy_name(image->domestic_name, data + 0x120);
  copy_name(image->overseas_name, data + 0x150);
  memcpy(image->region, data + 0x1F0, 3);
  image->region[3] = '\0';
  return 1;
}

void rom_free(RomImage* image) {
  if (!image) return;
  free(const_cast<uint8_t*>(image->data));
  image->data = nullptr;
  image->size = 0;
}
