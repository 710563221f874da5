// Byte sources of the generator: an image file at a base address, or the
// sparse words of a row list, seen by the decoder through a RomImage callback.
#include <cstdio>

#include "runtime/generated/gen/gen_core.h"

static uint8_t fetch_byte(uint32_t address, void* user) {
  return gen_image_byte(static_cast<const GenImage*>(user), address);
}

void gen_image_bind(GenImage* img) {
  img->view = RomImage{};
  img->view.fetch = fetch_byte;
  img->view.user = img;
}

int gen_image_load(GenImage* img, const char* path, uint32_t base) {
  img->base = base;
  img->bytes.clear();
  img->sparse.clear();
  FILE* f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "gen: cannot open image %s\n", path);
    return 0;
  }
  // The image must fit between base and the end of the 24-bit space; an
  // endless file (/dev/zero) is read only one byte past that.
  const size_t room = 0x1000000u - (base & 0xFFFFFFu);
  uint8_t buf[65536];
  size_t n;
  while (img->bytes.size() <= room && (n = fread(buf, 1, sizeof buf, f)) > 0)
    img->bytes.insert(img->bytes.end(), buf, buf + n);
  bool bad = ferror(f) != 0;
  fclose(f);
  if (bad) {
    fprintf(stderr, "gen: cannot read image %s\n", path);
    return 0;
  }
  if (img->bytes.size() > room) {
    fprintf(stderr, "gen: image %s is larger than the $%zX bytes from $%06X to the end of the address space\n", path,
            room, base & 0xFFFFFFu);
    img->bytes.clear();
    return 0;
  }
  if (img->bytes.empty()) {
    fprintf(stderr, "gen: image %s is empty\n", path);
    return 0;
  }
  gen_image_bind(img);
  return 1;
}

int gen_image_load_rom(GenImage* img, const char* path) {
  RomImage rom;
  if (!rom_parse(path, &rom)) return 0;
  img->base = 0;
  img->sparse.clear();
  img->bytes.assign(rom.data, rom.data + rom.size);
  rom_free(&rom);
  gen_image_bind(img);
  return 1;
}

int gen_image_has(const GenImage* img, uint32_t address) {
  if (!img->sparse.empty()) return img->sparse.count(address) != 0;
  uint32_t off = address - img->base;
  return address >= img->base && off < img->bytes.size();
}

uint8_t gen_image_byte(const GenImage* img, uint32_t address) {
  if (!img->sparse.empty()) {
    auto it = img->sparse.find(address);
    return it == img->sparse.end() ? 0xFF : it->second;
  }
  uint32_t off = address - img->base;
  if (address < img->base || off >= img->bytes.size()) return 0xFF;
  return img->bytes[off];
}

uint16_t gen_image_word(const GenImage* img, uint32_t address) {
  return (uint16_t)((gen_image_byte(img, address) << 8) | gen_image_byte(img, address + 1));
}

uint32_t gen_image_crc(const GenImage* img, uint32_t address, uint32_t len) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < len; i++) {
    crc ^= gen_image_byte(img, address + i);
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
