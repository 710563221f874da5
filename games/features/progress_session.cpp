// Stage password detection over the games' password tables in the ROM image.
//
// Sections: the password tables and the validity rule; RAM reads; detection
// in game 1 and game 2; queries, text and save.
#include "games/features/progress_session.h"

#include <cstring>

#include "games/features/progress_internal.h"

namespace {

// --- the password tables and the validity rule ---

// Game 2: per mode, the first table entry and the number of stages.
const uint8_t bases[7] = {0, 8, 0, 53, 63, 73, 83};
// A stage's entry is base + stage - 1: mode 1 covers entries 8 to 52, right up to mode 3's base of
// 53. Mode 2 has a count of 0, so no stage of it is accepted.
const uint8_t counts[7] = {8, 45, 0, 10, 10, 10, 10};

// Subtracts instead of adding offset and bytes, so a huge value cannot wrap round and pass.
bool image_holds(uint64_t size, uint64_t offset, uint64_t bytes) { return offset <= size && bytes <= size - offset; }

// The stage number a game-1 level's record holds as its first byte: Practice
// and Normal/Hard/Back stages count from 1, the Alien levels hold 0.
uint32_t kd1_record_stage(int index) {
  return index < 8 ? uint32_t(index + 1) : index < 80 ? uint32_t(index % 20 + 1) : 0;
}

// A row counts only if its four codes equal the image's table bytes and lie in the character
// range; the one exception is the fourth code of KD1_ALIEN_16, which may be KD1_NO_FOURTH.
bool kd1_expected(const uint8_t* image, uint64_t size, const ProgressEntry* row) {
  int index = vask_progress_kd1_index(row->mode, row->stage);
  if (index < 0 || row->length != 4) return false;
  uint64_t at = KD1_PASSWORD_TABLE + 4u * uint32_t(index);
  if (!image_holds(size, at, 4) || memcmp(image + at, row->code, 4) != 0) return false;
  for (int i = 0; i < 3; ++i)
    if (row->code[i] > KD1_CHARACTER_MAX) return false;
  return row->code[3] <= KD1_CHARACTER_MAX || (index == KD1_ALIEN_16 && row->code[3] == KD1_NO_FOURTH);
}

// Position of the game-2 password string of table entry k, or -1 when the
// offset word lies outside the image.
int64_t kd2_string_at(const uint8_t* image, uint64_t size, int k) {
  uint64_t at = KD2_PASSWORD_TABLE + 2u * uint32_t(k);
  if (!image_holds(size, at, 2)) return -1;
  // The offset word is big-endian and counts from the start of the table, not of the image.
  return int64_t(KD2_PASSWORD_TABLE) + (image[at] << 8 | image[at + 1]);
}

bool kd2_expected(const uint8_t* image, uint64_t size, const ProgressEntry* row) {
  int k = vask_progress_kd2_entry(row->mode, row->stage);
  if (k < 0 || row->length < 1 || row->length > KD2_PASSWORD_MAX) return false;
  int64_t p = kd2_string_at(image, size, k);
  // Uses >= because the terminator at p + length must lie inside the image too.
  if (p < 0 || uint64_t(p) + row->length >= size) return false;
  // Without the zero test, the first letters of a longer password would pass as a whole one.
  return image[p + row->length] == 0 && memcmp(image + p, row->code, row->length) == 0;
}

// --- RAM reads (guest $FFxxxx is element xxxx; the callers check the size) ---

uint8_t rd8(const uint8_t* ram, uint32_t address) { return ram[address & 0xFFFF]; }

// Each byte's address is masked on its own, so a word read at $FFFFFF takes its low byte from
// $FF0000.
uint32_t rd16(const uint8_t* ram, uint32_t address) {
  return uint32_t(rd8(ram, address)) << 8 | rd8(ram, address + 1);
}

uint32_t rd32(const uint8_t* ram, uint32_t address) { return rd16(ram, address) << 16 | rd16(ram, address + 2); }

void clear_current(ProgressSession* s) {
  s->current = ProgressEntry{};
  s->current_valid = 0;
}

// A candidate that fails the validity rule leaves the earlier current entry in place; only the
// clearing addresses and a reset drop it.
void offer(ProgressSession* s, const ProgressEntry& candidate) {
  if (!vask_progress_expected(s->store->game, s->image, s->image_size, &candidate)) return;
  s->current = candidate;
  s->current_valid = 1;
}

// --- detection ---

void kd1_before(ProgressSession* s, uint32_t pc, const uint8_t* ram, const uint32_t* a) {
  int index;
  switch (pc) {
    case 0x001950:
    case 0x01C5A4:
    case 0x01D7B6:
      return clear_current(s);
    case 0x01BECC:    // a code is put on the password screen
    case 0x01DD90: {  // an entered code was accepted
      index = int(rd16(ram, 0xFF0034));
      // Indexes 8 to 19 belong to no level: mode 0 ends at 7 and mode 1 starts at 20.
      if (index >= int(KD1_LEVELS) || (index >= 8 && index <= 19)) return;
      uint64_t at = KD1_PASSWORD_TABLE + 4u * uint32_t(index);
      if (pc == 0x01BECC) {
        // Only the low 24 bits of an address register reach the 68000's bus, so the top byte is
        // ignored.
        if ((a[1] & 0xFFFFFF) != at) return;  // the routine reads the code from the table
      } else {
        // For an entered code, the record pointer and the four code bytes in RAM must both agree
        // with the index before it is believed.
        if (rd32(ram, 0xFF002E) != KD1_RECORD_BASE + KD1_RECORD_SIZE * uint32_t(index)) return;
        if (!image_holds(s->image_size, at, 4)) return;
        for (uint32_t i = 0; i < 4; ++i)
          if (rd8(ram, 0xFF0036 + i) != s->image[at + i]) return;
      }
      // Last cross-check: the level's record must hold the stage that the index implies, for
      // example 6 for index 45.
      if (rd8(ram, KD1_RECORD_BASE + KD1_RECORD_SIZE * uint32_t(index)) != kd1_record_stage(index)) return;
      break;
    }
    case 0x028F1A:  // the code shown after the last Hard stage: Back 1's
      // Index 59 is mode 2, stage 20. RAM still names that stage while the code shown is the next
      // one's, so index 60 is set by hand.
      if (rd16(ram, 0xFF0034) != 59) return;
      index = 60;
      if (rd8(ram, KD1_RECORD_BASE + KD1_RECORD_SIZE * 60) != 1) return;
      break;
    default:
      return;
  }
  uint64_t at = KD1_PASSWORD_TABLE + 4u * uint32_t(index);
  if (!image_holds(s->image_size, at, 4)) return;
  ProgressEntry c{};
  // Index 45 gives mode 2, stage 6; index 95 is past the 20-stage blocks and gives mode 4, stage
  // 16.
  c.mode = uint16_t(index < 80 ? index / 20 : 4);
  c.stage = uint16_t(index < 80 ? kd1_record_stage(index) : uint32_t(index - 79));
  c.length = 4;
  memcpy(c.code, s->image + at, 4);
  c.value = pc;
  offer(s, c);
}

void kd2_before(ProgressSession* s, uint32_t pc, const uint8_t* ram, const uint32_t* a) {
  switch (pc) {
    case 0x003A38:
    case 0x006F9A:
    case 0x04913E:
      return clear_current(s);
    case 0x058EF2:  // the routine reads a password string from the table
      break;
    default:
      return;
  }
  uint32_t a6 = a[6] & 0xFFFFFF;
  // The upper limit keeps the word at a6 + 8 inside work RAM: $FFFFF6 + 8 is $FFFFFE, the last
  // whole word.
  if (a6 < 0xFF0000 || a6 > 0xFFFFF6) return;
  // The pointer must lead to $FF0292, and the mode and stage bytes there must match their second
  // copy at $FF027C, or the RAM is not in the expected state.
  if (rd32(ram, 0xFF0278) != 0x00FF0292) return;
  uint32_t mode = rd8(ram, 0xFF0292);
  if (mode != rd8(ram, 0xFF027C)) return;
  uint32_t s_byte = rd8(ram, 0xFF0293);
  if (s_byte != rd8(ram, 0xFF027D)) return;
  uint32_t stage = rd16(ram, a6 + 8);
  // The stage on the stack frame may equal the stored byte or be one above it: with 4 stored, 4
  // and 5 pass.
  if (stage != s_byte && stage != s_byte + 1) return;
  int k = vask_progress_kd2_entry(mode, stage);
  if (k < 0) return;
  int64_t p = kd2_string_at(s->image, s->image_size, k);
  // A0 must point at the very string the table gives for this mode and stage.
  if (p < 0 || (a[0] & 0xFFFFFF) != uint64_t(p) || !image_holds(s->image_size, uint64_t(p), 7)) return;
  ProgressEntry c{};
  c.mode = uint16_t(mode);
  c.stage = uint16_t(stage);
  // An empty string ends with length 0 and one longer than the maximum is cut before its
  // terminator; offer() rejects both.
  while (c.length < KD2_PASSWORD_MAX && s->image[p + c.length] != 0) {
    c.code[c.length] = s->image[p + c.length];
    ++c.length;
  }
  c.value = pc;
  offer(s, c);
}

bool bound(const ProgressSession* s) { return s && s->store && s->image; }

}  // namespace

// Mode 3, stage 1 gives 3 * 20 + 0 = 60, and mode 4, stage 17 gives 96. Anything out of range
// gives -1.
int vask_progress_kd1_index(uint32_t mode, uint32_t stage) {
  switch (mode) {
    case 0:
      return stage >= 1 && stage <= 8 ? int(stage - 1) : -1;
    case 1:
    case 2:
    case 3:
      return stage >= 1 && stage <= 20 ? int(mode * 20 + stage - 1) : -1;
    case 4:
      return stage >= 1 && stage <= 17 ? int(80 + stage - 1) : -1;
    default:
      return -1;
  }
}

int vask_progress_kd2_entry(uint32_t mode, uint32_t stage) {
  // The mode is tested first because it then indexes the seven-element arrays.
  if (mode > 6 || stage < 1 || stage > counts[mode]) return -1;
  return int(bases[mode] + stage - 1);
}

// The one validity rule for detected and stored rows alike: a row is good only while the running
// image itself holds its password.
bool vask_progress_expected(int game, const uint8_t* image, uint64_t size, const ProgressEntry* row) {
  if (!image || !row) return false;
  if (game == 1) return kd1_expected(image, size, row);
  if (game == 2) return kd2_expected(image, size, row);
  return false;
}

// --- session ---

int vask_progress_session_init(ProgressSession* session, ProgressStore* store, const uint8_t* image,
                               uint64_t size) {
  // A refused call leaves the session as it was. On success the store and image are kept as
  // pointers, so both must outlive the session's use.
  if (!session || !store || (store->game != 1 && store->game != 2) || !image) return 0;
  *session = ProgressSession{};
  session->store = store;
  session->image = image;
  session->image_size = size;
  return 1;
}

void vask_progress_session_reset(ProgressSession* session) {
  if (session) clear_current(session);
}

void vask_progress_session_before(ProgressSession* session, uint32_t pc, const uint8_t* ram, size_t ram_size,
                                  const uint32_t* a) {
  // Reads mask addresses to 16 bits, so the buffer must hold the full 64 KiB.
  if (!bound(session) || !ram || ram_size < 0x10000 || !a) return;
  pc &= 0xFFFFFF;
  if (session->store->game == 1) kd1_before(session, pc, ram, a);
  else if (session->store->game == 2) kd2_before(session, pc, ram, a);
}

// Checks the entry against the image again at each call. The result points into the session, so a
// later detection or reset changes it.
const ProgressEntry* vask_progress_session_current(const ProgressSession* session) {
  if (!bound(session) || !session->current_valid) return nullptr;
  if (!vask_progress_expected(session->store->game, session->image, session->image_size, &session->current))
    return nullptr;
  return &session->current;
}

uint32_t vask_progress_session_count(const ProgressSession* session) {
  if (!bound(session)) return 0;
  uint32_t n = 0;
  const ProgressStore* st = session->store;
  for (uint32_t i = 0; i < st->count && i < PROGRESS_MAX_ROWS; ++i)
    if (vask_progress_expected(st->game, session->image, session->image_size, &st->entries[i])) ++n;
  return n;
}

// Numbers only the rows that pass, in store order, to match the count: with rows good, bad, good,
// n = 1 returns the third.
const ProgressEntry* vask_progress_session_item(const ProgressSession* session, uint32_t n) {
  if (!bound(session)) return nullptr;
  const ProgressStore* st = session->store;
  for (uint32_t i = 0; i < st->count && i < PROGRESS_MAX_ROWS; ++i) {
    if (!vask_progress_expected(st->game, session->image, session->image_size, &st->entries[i])) continue;
    if (n-- == 0) return &st->entries[i];
  }
  return nullptr;
}

// The caller's buffer needs room for the row's length plus the terminator; game 1's index 9
// becomes 9 / 4 = 2, the letter C.
int vask_progress_session_text(const ProgressSession* session, const ProgressEntry* row, char* out) {
  if (!bound(session) || !row || !out) return 0;
  int game = session->store->game;
  if (!vask_progress_expected(game, session->image, session->image_size, row)) return 0;
  uint32_t length = row->length;
  // Alien 16 may have no fourth character.
  if (game == 1 && row->mode == 4 && row->stage == 16 && row->code[3] == KD1_NO_FOURTH) length = 3;
  // Game 1 keeps character indexes of its font, four tiles a letter.
  for (uint32_t n = 0; n < length; ++n) out[n] = game == 1 ? char('A' + row->code[n] / 4) : char(row->code[n]);
  out[length] = '\0';
  return 1;
}

int vask_progress_session_save(ProgressSession* session, const char* path) {
  if (!vask_progress_session_current(session)) return 0;
  // Works on a copy, so a failed add or file write leaves the store in memory unchanged.
  ProgressStore copy = *session->store;
  if (!vask_progress_add(&copy, &session->current) || !vask_progress_save(&copy, path)) return 0;
  *session->store = copy;
  return 1;
}
