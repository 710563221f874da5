// YM2612 glue over our FM core: master-cycle clocking, the scaling and filter
// pass, the four output rings with audition, and the state-file part,
// rollback section "fm" and digest.
//
// Sections: state; scaling and filter; audition mix; clocking; rings and
// audition; stored forms; digest.
#include "runtime/sound/ym2612.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/ym2612_internal.h"

static_assert(std::endian::native == std::endian::little, "ring frames are stored as they lie in memory");

namespace {

// ---- state -----------------------------------------------------------------

constexpr size_t kChunk = 64;          // frames generated per chip call
constexpr size_t kImageRoom = 1024;    // room for the core's image (884 bytes)
constexpr size_t kRingValues = 2 * YM2612_RING_FRAMES;

alignas(fm::Chip) unsigned char s_chip_storage[sizeof(fm::Chip)];
fm::Chip* s_chip;  // created on first use, never destroyed
uint32_t s_master_accum;
Ym2612Filter s_fm_lpf;  // s_fm_lpf_prev, s_fm_lpf_out

struct Audition {
  uint32_t mask;  // YM2612_AUDITION_ALL, or the selected channels
  Ym2612Filter filter;
};
Audition s_aud = {YM2612_AUDITION_ALL, {{0, 0}, {0, 0}}};
bool s_aud_separate;           // the audition rings hold their own frames
bool s_aud_canonical_history;  // the filter ran in normal mode since the mask changed

// Interleaved stereo frames; write never passes YM2612_RING_FRAMES, so an
// index is its slot.
int16_t s_scratch[kRingValues];      // filtered
int16_t s_raw_scratch[kRingValues];  // raw
int16_t s_aud_scratch[kRingValues];
int16_t s_aud_raw[kRingValues];
uint64_t s_scratch_read, s_scratch_write;

uint8_t s_image[kImageRoom];  // the chip image for saves and the digest
bool s_inited;

constexpr uint64_t kFnvBasis = 0x14650FB0739D0383ull;  // system basis of every state digest
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

inline void ensure_init() {
  if (!s_inited) ym2612_init();
}

inline int16_t clamp16(int32_t v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

}  // namespace

// ---- scaling and filter --------------------------------------------------------

namespace {

// The console's low-pass: 46,568 + 2 x 9,484 = 65,536, unity gain at 0 Hz; the
// truncation of each step leaves a constant 761 settling at 758. Clamping the
// truncated quotient is the saturation at s > 2,147,483,647 (32,767) and
// s < -2,147,549,183 (-32,768).
inline int32_t lowpass(int32_t x_prev, int32_t x, int32_t y_prev) {
  const int64_t q = (46568 * int64_t(y_prev) + 9484 * (int64_t(x_prev) + x)) / 65536;
  return int32_t(q > 32767 ? 32767 : q < -32768 ? -32768 : q);
}

}  // namespace

void ym2612_scale_filter(const fm::StereoSample* out, size_t n, Ym2612Filter* filter, int16_t* filtered,
                         int16_t* raw) {
  int32_t pl = filter->prev[0], pr = filter->prev[1];
  int32_t yl = filter->out[0], yr = filter->out[1];
  for (size_t i = 0; i < n; ++i) {
    const int32_t xl = out[i].left * 195 / 256, xr = out[i].right * 195 / 256;
    yl = lowpass(pl, xl, yl);
    yr = lowpass(pr, xr, yr);
    pl = xl;
    pr = xr;
    raw[2 * i] = clamp16(xl);
    raw[2 * i + 1] = clamp16(xr);
    filtered[2 * i] = int16_t(yl);
    filtered[2 * i + 1] = int16_t(yr);
  }
  filter->prev[0] = pl;
  filter->prev[1] = pr;
  filter->out[0] = yl;
  filter->out[1] = yr;
}

// ---- audition mix ----------------------------------------------------------------

// The core's pieces: clock() runs the sample, term() is one channel's
// contribution to one side (pan gating, the DAC on channel 6, the ladder
// offsets; a channel out of the active mask outputs 0), scale() the final step.
void generate_audition(fm::Chip& chip, fm::StereoSample* full, fm::StereoSample* selected, size_t n, uint32_t mask) {
  const int32_t silent = chip.offset(0);
  for (size_t i = 0; i < n; ++i) {
    chip.clock();
    int32_t all[2] = {0, 0}, sel[2] = {0, 0};
    const bool dac = chip.dac_enabled();
    for (int ch = 0; ch < fm::kChannels; ++ch) {
      const uint32_t bit = ch == 5 && dac ? 6 : uint32_t(ch);
      const bool taken = (mask >> bit) & 1;
      for (int side = 0; side < 2; ++side) {
        const int32_t t = chip.term(ch, side);
        all[side] += t;
        sel[side] += taken ? t : silent;
      }
    }
    full[i] = {fm::Chip::scale(all[0]), fm::Chip::scale(all[1])};
    selected[i] = {fm::Chip::scale(sel[0]), fm::Chip::scale(sel[1])};
  }
}

namespace {

// ---- clocking --------------------------------------------------------------------

// n samples into the rings at write, cut to the room left.
void emit(uint64_t n) {
  const uint64_t room = YM2612_RING_FRAMES - s_scratch_write;
  if (n > room) n = room;  // the rest is lost; the chip does not run for it
  if (!n) return;
  fm::StereoSample full[kChunk], sel[kChunk];
  const bool audition = s_aud.mask != YM2612_AUDITION_ALL;
  while (n) {
    const size_t c = n < kChunk ? size_t(n) : kChunk;
    const size_t at = 2 * size_t(s_scratch_write);
    if (audition) {
      generate_audition(*s_chip, full, sel, c, s_aud.mask);
      ym2612_scale_filter(sel, c, &s_aud.filter, s_aud_scratch + at, s_aud_raw + at);
    } else {
      s_chip->generate(full, c);
    }
    ym2612_scale_filter(full, c, &s_fm_lpf, s_scratch + at, s_raw_scratch + at);
    if (!audition && s_aud_separate) {
      std::memcpy(s_aud_scratch + at, s_scratch + at, 4 * c);
      std::memcpy(s_aud_raw + at, s_raw_scratch + at, 4 * c);
    }
    s_scratch_write += c;
    n -= c;
  }
  if (!audition) s_aud_canonical_history = true;
}

}  // namespace

void ym2612_init(void) {
  if (!s_chip) {
    if (fm::Chip::state_size() > kImageRoom) std::abort();  // the core's image outgrew s_image
    s_chip = new (s_chip_storage) fm::Chip(fm::Variant::ym2612);
  }
  s_inited = true;
  s_chip->reset();
  s_scratch_read = s_scratch_write = 0;
  s_master_accum = 0;
  s_fm_lpf = Ym2612Filter{};
  s_aud.filter = Ym2612Filter{};
  s_aud_canonical_history = false;
  s_aud_separate = s_aud.mask != YM2612_AUDITION_ALL;
}

void ym2612_advance(uint32_t master_cycles) {
  ensure_init();
  if (!master_cycles) return;
  const uint64_t total = uint64_t(s_master_accum) + master_cycles;
  s_master_accum = uint32_t(total % YM2612_MASTER_CYCLES_PER_SAMPLE);
  emit(total / YM2612_MASTER_CYCLES_PER_SAMPLE);
}

void ym2612_write(uint8_t port, uint8_t value) {
  ensure_init();
  if (port <= 3) s_chip->write(port, value);
}

// The chip's clock (7,670,453 Hz, the master over 7) over 24 x its prescale of 6.
uint32_t ym2612_sample_rate(void) { return 7670453u / (24u * 6u); }

// ---- rings and audition ------------------------------------------------------------

size_t ym2612_render_pair(int16_t* filtered, int16_t* raw, size_t n) {
  ensure_init();
  if ((!filtered && !raw) || !n) return 0;
  const uint64_t avail = s_scratch_write - s_scratch_read;
  const size_t k = n < avail ? n : size_t(avail);
  const size_t at = 2 * size_t(s_scratch_read);
  if (filtered) std::memcpy(filtered, s_scratch + at, 4 * k);
  if (raw) std::memcpy(raw, s_raw_scratch + at, 4 * k);
  s_scratch_read += k;
  if (s_scratch_read == s_scratch_write) {
    s_scratch_read = s_scratch_write = 0;
    s_aud_separate = s_aud.mask != YM2612_AUDITION_ALL;
  }
  return k;
}

size_t ym2612_render(int16_t* dst, size_t n) { return ym2612_render_pair(dst, nullptr, n); }

size_t ym2612_samples_available(void) {
  ensure_init();
  return size_t(s_scratch_write - s_scratch_read);
}

void ym2612_set_audition_channels(uint32_t mask) {
  ensure_init();
  if (s_aud_canonical_history) s_aud.filter = s_fm_lpf;
  s_aud_canonical_history = false;
  mask &= YM2612_AUDITION_ALL;
  if (mask != YM2612_AUDITION_ALL && !s_aud_separate) {
    const size_t at = 2 * size_t(s_scratch_read);
    const size_t bytes = 4 * size_t(s_scratch_write - s_scratch_read);
    std::memcpy(s_aud_scratch + at, s_scratch + at, bytes);
    std::memcpy(s_aud_raw + at, s_raw_scratch + at, bytes);
    s_aud_separate = true;
  }
  s_aud.mask = mask;
}

size_t ym2612_peek_audition(int16_t* filtered, int16_t* raw, size_t n) {
  ensure_init();
  const uint64_t avail = s_scratch_write - s_scratch_read;
  const size_t k = n < avail ? n : size_t(avail);
  const size_t at = 2 * size_t(s_scratch_read);
  if (filtered) std::memcpy(filtered, (s_aud_separate ? s_aud_scratch : s_scratch) + at, 4 * k);
  if (raw) std::memcpy(raw, (s_aud_separate ? s_aud_raw : s_raw_scratch) + at, 4 * k);
  return k;
}

// ---- stored forms ------------------------------------------------------------------

namespace {

inline void put_u32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The 40 bytes after the image, in both stored forms: accumulator, filter,
// audition record (while the audition filter has not run on its own since
// the mask last changed, the normal filter's values).
void write_tail(uint8_t* out) {
  const Ym2612Filter& aud = s_aud_canonical_history ? s_fm_lpf : s_aud.filter;
  put_u32(out, s_master_accum);
  put_u32(out + 4, uint32_t(s_fm_lpf.prev[0]));
  put_u32(out + 8, uint32_t(s_fm_lpf.prev[1]));
  put_u32(out + 12, uint32_t(s_fm_lpf.out[0]));
  put_u32(out + 16, uint32_t(s_fm_lpf.out[1]));
  put_u32(out + 20, s_aud.mask);
  put_u32(out + 24, uint32_t(aud.prev[0]));
  put_u32(out + 28, uint32_t(aud.prev[1]));
  put_u32(out + 32, uint32_t(aud.out[0]));
  put_u32(out + 36, uint32_t(aud.out[1]));
}

// The reason the tail cannot be installed, or null.
const char* tail_fault(const uint8_t* in) {
  if (get_u32(in) >= YM2612_MASTER_CYCLES_PER_SAMPLE) return "accumulator above 1,007";
  if (get_u32(in + 20) > YM2612_AUDITION_ALL) return "audition mask above 127";
  return nullptr;
}

Ym2612Filter filter_at(const uint8_t* p) {
  return {{int32_t(get_u32(p)), int32_t(get_u32(p + 4))}, {int32_t(get_u32(p + 8)), int32_t(get_u32(p + 12))}};
}

// After the chip took its image: everything else the tail holds.
void install_tail(const uint8_t* in) {
  s_master_accum = get_u32(in);
  s_fm_lpf = filter_at(in + 4);
  s_aud.mask = get_u32(in + 20);
  s_aud.filter = filter_at(in + 24);
  s_aud_canonical_history = false;
}

size_t save_image(uint8_t* out) { return s_chip->save_state(out, kImageRoom); }

}  // namespace

int ym2612_save_state(FILE* file) {
  ensure_init();
  if (!file) return 0;
  const size_t length = save_image(s_image);
  uint8_t head[4], tail[YM2612_STATE_TAIL_SIZE];
  put_u32(head, uint32_t(length));
  write_tail(tail);
  const bool ok = std::fwrite(head, 1, 4, file) == 4 && std::fwrite(s_image, 1, length, file) == length &&
                  std::fwrite(tail, 1, sizeof tail, file) == sizeof tail;
  return ok ? 1 : 0;
}

int ym2612_load_state(FILE* file) {
  ensure_init();
  uint8_t head[4], tail[YM2612_STATE_TAIL_SIZE];
  if (!file || std::fread(head, 1, 4, file) != 4) {
    std::fprintf(stderr, "[ym2612] state load refused: short FM part\n");
    return 0;
  }
  const uint32_t length = get_u32(head);
  if (length > YM2612_IMAGE_MAX) {
    std::fprintf(stderr, "[ym2612] state load refused: chip image of %u bytes, above 1,048,576\n", unsigned(length));
    return 0;
  }
  std::vector<uint8_t> image(length);
  if (std::fread(image.data(), 1, length, file) != length || std::fread(tail, 1, sizeof tail, file) != sizeof tail) {
    std::fprintf(stderr, "[ym2612] state load refused: short FM part\n");
    return 0;
  }
  if (const char* fault = tail_fault(tail)) {
    std::fprintf(stderr, "[ym2612] state load refused: %s\n", fault);
    return 0;
  }
  if (!s_chip->restore_state(image.data(), length)) {
    std::fprintf(stderr, "[ym2612] state load refused: the chip image (%u bytes) is not one the chip takes\n",
                 unsigned(length));
    return 0;
  }
  install_tail(tail);
  s_scratch_read = s_scratch_write = 0;
  s_aud_separate = s_aud.mask != YM2612_AUDITION_ALL;
  fm_shadow_take_native(image.data(), length, s_master_accum);
  return 1;
}

size_t ym2612_rb_save(void* buffer, size_t capacity) {
  ensure_init();
  const size_t length = fm::Chip::state_size();
  const size_t pending = size_t(s_scratch_write - s_scratch_read);
  const size_t size = YM2612_RB_FIXED_SIZE + length + 16 * pending;
  if (!buffer) return size;
  if (capacity < size) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  put_u32(out, uint32_t(length));
  save_image(s_image);
  std::memcpy(out + 4, s_image, length);
  write_tail(out + 4 + length);
  put_u32(out + 44 + length, uint32_t(pending));
  uint8_t* frames = out + 48 + length;
  const size_t bytes = 4 * pending, at = 2 * size_t(s_scratch_read);
  std::memcpy(frames, s_scratch + at, bytes);
  std::memcpy(frames + bytes, s_raw_scratch + at, bytes);
  std::memcpy(frames + 2 * bytes, (s_aud_separate ? s_aud_scratch : s_scratch) + at, bytes);
  std::memcpy(frames + 3 * bytes, (s_aud_separate ? s_aud_raw : s_raw_scratch) + at, bytes);
  return size;
}

int ym2612_rb_load(const void* buffer, size_t length) {
  ensure_init();
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  if (!in || length < 4) {
    std::fprintf(stderr, "[ym2612] rollback section refused: %zu bytes, shorter than 4\n", in ? length : 0);
    return 0;
  }
  const uint32_t image = get_u32(in);
  if (image > YM2612_IMAGE_MAX) {
    std::fprintf(stderr, "[ym2612] rollback section refused: chip image of %u bytes, above 1,048,576\n",
                 unsigned(image));
    return 0;
  }
  if (length - 4 < size_t(image) + 44) {
    std::fprintf(stderr, "[ym2612] rollback section refused: %zu bytes, too short for a %u-byte image\n", length,
                 unsigned(image));
    return 0;
  }
  const uint8_t* tail = in + 4 + image;
  const uint32_t pending = get_u32(tail + YM2612_STATE_TAIL_SIZE);
  if (pending > YM2612_RING_FRAMES || length != YM2612_RB_FIXED_SIZE + image + 16 * size_t(pending)) {
    std::fprintf(stderr, "[ym2612] rollback section refused: %zu bytes for a %u-byte image and %u pending frames\n",
                 length, unsigned(image), unsigned(pending));
    return 0;
  }
  if (const char* fault = tail_fault(tail)) {
    std::fprintf(stderr, "[ym2612] rollback section refused: %s\n", fault);
    return 0;
  }
  if (!s_chip->restore_state(in + 4, image)) {
    std::fprintf(stderr, "[ym2612] rollback section refused: the chip image (%u bytes) is not one the chip takes\n",
                 unsigned(image));
    return 0;
  }
  install_tail(tail);
  const uint8_t* frames = tail + YM2612_STATE_TAIL_SIZE + 4;
  const size_t bytes = 4 * size_t(pending);
  std::memcpy(s_scratch, frames, bytes);
  std::memcpy(s_raw_scratch, frames + bytes, bytes);
  std::memcpy(s_aud_scratch, frames + 2 * bytes, bytes);
  std::memcpy(s_aud_raw, frames + 3 * bytes, bytes);
  s_scratch_read = 0;
  s_scratch_write = pending;
  s_aud_separate = pending > 0 || s_aud.mask != YM2612_AUDITION_ALL;
  fm_shadow_take_native(in + 4, image, s_master_accum);
  return 1;
}

// ---- digest ------------------------------------------------------------------------

uint64_t ym2612_cosim_hash(void) {
  ensure_init();
  const size_t length = save_image(s_image);
  uint8_t tail[YM2612_STATE_TAIL_SIZE];
  write_tail(tail);
  uint64_t h = kFnvBasis;
  auto mix = [&h](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= kFnvPrime;
    }
  };
  mix(s_image, length);
  mix(tail, 20);  // accumulator, then prev left, right, out left, right
  return h;
}
