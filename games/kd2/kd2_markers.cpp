// Game 2's object markers: the table of the six marker tiles by flag bit, and
// the marker rows the world-row composer draws after each actor's parts.
#include "games/kd2/kd2_markers.h"

#include "games/kd2/kd2_objects_internal.h"

namespace {

struct MarkerRow {
  int8_t x, y;
  uint16_t tile;
};
// Indexed by flag bit. Bits 0 and 1 share one tile and one offset, so an object with both set
// yields two identical entries that differ only in index.
constexpr MarkerRow kMarkers[KD2_MARKER_MAX] = {
    {12, -4, 0x6EE}, {12, -4, 0x6EE}, {8, 4, 0x6EF}, {16, 4, 0x6F0}, {4, -4, 0x6EC}, {20, -4, 0x6ED},
};

}  // namespace

uint32_t kd2_world_markers(uint8_t switches, uint8_t flags, int32_t actor_x, int32_t actor_y, Kd2Marker* out) {
  if (!out || (switches & 0x01)) return 0;
  uint32_t count = 0;
  for (uint32_t bit = 0; bit < KD2_MARKER_MAX; ++bit) {
    // Flag bits 6 and 7 are never looked at. Flags 0x05 give two entries, index 0 then index 2.
    if (!(flags >> bit & 1)) continue;
    out[count++] = {actor_x + kMarkers[bit].x, actor_y + kMarkers[bit].y, kMarkers[bit].tile, uint16_t(bit)};
  }
  return count;
}

int kd2_world_is_marker_pattern(uint32_t tile) { return tile >= 0x6EC && tile <= 0x6F0; }

namespace kd2obj {

void markers_row(const uint8_t* vram, const Kd2Marker* markers, uint32_t count, int32_t y, int32_t width,
                 int32_t shift, uint8_t* sprite, uint8_t* opaque, uint8_t* priority) {
  if (!vram || !markers || !sprite || !opaque || !priority) return;
  for (uint32_t m = 0; m < count; ++m) {
    const Kd2Marker& k = markers[m];
    // Row k.y + 7 is the last of the tile's eight.
    if (y < k.y || y > k.y + 7) continue;
    const uint32_t attribute = k.attribute;
    const uint32_t r = (attribute & 0x1000) ? 7 - uint32_t(y - k.y) : uint32_t(y - k.y);
    // Tile $6EE, row 0, gives $DDC0. The masked address is a multiple of 4, so adding g / 2 (0 to
    // 3) cannot leave the 64 KiB.
    const uint32_t row = ((attribute & 0x7FF) * 32 + 4 * r) & 0xFFFF;
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t p = shift + k.x + i;
      if (p < 0 || p >= width) continue;
      const uint32_t g = (attribute & 0x0800) ? 7 - uint32_t(i) : uint32_t(i);
      const uint8_t byte = vram[row + g / 2];
      const uint32_t pixel = (g & 1) ? byte & 0x0F : byte >> 4;
      if (!pixel) continue;
      // Attribute bits 13 and 14 land in bits 4 and 5, above the pixel: palette 1, pixel 3 gives
      // 0x13. A later marker overwrites an earlier one here.
      sprite[p] = uint8_t(((attribute >> 9) & 0x30) | pixel);
      opaque[p] = 1;
      priority[p] = uint8_t(attribute >> 15);
    }
  }
}

}  // namespace kd2obj
