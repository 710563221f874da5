// Password-screen replay: the requested row, the per-instruction hooks of
// both games, the frame step and the status texts.
#include "games/features/progress_replay.h"

#include <cstring>

#include "games/features/progress_internal.h"

namespace {

// The mask turns a guest address into an offset in the 64 KiB buffer: $FF0036 becomes $0036.
uint8_t rd8(const uint8_t* ram, uint32_t address) { return ram[address & 0xFFFF]; }

uint32_t rd16(const uint8_t* ram, uint32_t address) {
  return uint32_t(rd8(ram, address)) << 8 | rd8(ram, address + 1);
}

uint32_t rd32(const uint8_t* ram, uint32_t address) { return rd16(ram, address) << 16 | rd16(ram, address + 2); }

void wr8(uint8_t* ram, uint32_t address, uint8_t v) { ram[address & 0xFFFF] = v; }

// Keeps the upper word, as a word-sized move to a data register does on the 68000.
void set_low_word(uint32_t* reg, uint32_t v) { *reg = (*reg & 0xFFFF0000u) | (v & 0xFFFF); }

bool running(const ProgressReplay* r) {
  // Relies on the numbering of the states: 1 to 4 must stay the running ones.
  return r->state >= PROGRESS_REPLAY_REQUESTED && r->state <= PROGRESS_REPLAY_ACCEPTED;
}

void stop(ProgressReplay* r, int32_t state) {
  r->state = state;
  r->button_mask = 0;
}

void kd1_before(ProgressReplay* r, uint32_t pc, uint8_t* ram, uint32_t* d) {
  const ProgressEntry& row = r->requested;
  int index = vask_progress_kd1_index(row.mode, row.stage);
  // Checked again at each call, so a row that no longer matches the borrowed image ends the replay
  // before RAM is written.
  if (index < 0 || !vask_progress_expected(1, r->image, r->image_size, &row)) {
    r->state = PROGRESS_REPLAY_STOPPED;
    return;
  }
  // Index 20 gives $FFADDE + 74 * 20 = $FFB3A6.
  uint32_t record = KD1_RECORD_BASE + KD1_RECORD_SIZE * uint32_t(index);
  // Both the level number and the record pointer must name the requested level; one alone does not
  // count.
  bool level_taken = rd16(ram, 0xFF0034) == uint32_t(index) && rd32(ram, 0xFF002E) == record;
  // Once the code is written this branch only watches, so the code is written once per request.
  if (r->written) {
    switch (pc) {
      case 0x01DCEC: {
        bool same = true;
        // The code in RAM must still be the one written; if it changed in between, the game would
        // be checking something else and the replay stops.
        for (uint32_t i = 0; i < 4; ++i) same = same && rd8(ram, 0xFF0036 + i) == row.code[i];
        r->state = same ? PROGRESS_REPLAY_VALIDATING : PROGRESS_REPLAY_STOPPED;
        break;
      }
      case 0x01DD1A:
        r->state = PROGRESS_REPLAY_STOPPED;
        break;
      case 0x01DD90:  // the game accepted a code
        r->state = level_taken ? PROGRESS_REPLAY_ACCEPTED : PROGRESS_REPLAY_STOPPED;
        break;
      case 0x001950:
        // Reaching this address means a level start only after an accepted code; in the other
        // states it is ignored.
        if (r->state == PROGRESS_REPLAY_ACCEPTED)
          r->state = level_taken ? PROGRESS_REPLAY_STARTED : PROGRESS_REPLAY_STOPPED;
        break;
      case 0x01DCE4:
      case 0x01C5A4:
        stop(r, PROGRESS_REPLAY_CANCELED);
        break;
      default:
        break;
    }
    return;
  }
  // Where the game reads the entered password, only while the low word of D4
  // is at most 4; Alien 16's code is written only at $01DB88.
  bool injection = pc == 0x01DB88 || (pc == 0x01DB7E && index != KD1_ALIEN_16);
  if (!injection || (d[4] & 0xFFFF) > 4) return;
  static const uint32_t confirm_bytes[3] = {0xFF0028, 0xFF0029, 0xFF002A};  // A, B, C
  uint32_t mask = 0;
  // The first of A, B, C whose byte is 1 wins, and the mask uses the bits of the frame step: only
  // C set gives 4.
  for (uint32_t i = 0; i < 3 && !mask; ++i)
    if (rd8(ram, confirm_bytes[i]) == 1) mask = 1u << i;
  // Without a confirm button there is nothing for the frame step to press.
  if (!mask) {
    r->state = PROGRESS_REPLAY_STOPPED;
    return;
  }
  for (uint32_t i = 0; i < 4; ++i) wr8(ram, 0xFF0036 + i, row.code[i]);
  // The one three-character case: index 95 with 106 as its fourth byte. It sets D2 to 6 and D3 to
  // 3, where the other codes leave both low words 0.
  bool three_letters = index == KD1_ALIEN_16 && row.code[3] == KD1_NO_FOURTH;
  set_low_word(&d[4], 4);
  set_low_word(&d[2], three_letters ? 6 : 0);
  set_low_word(&d[3], three_letters ? 3 : 0);
  r->button_mask = mask;
  r->written = 1;
  r->state = PROGRESS_REPLAY_CONFIRMING;
  // Starts the button sequence that vask_progress_replay_frame plays from the next frame step.
  r->press_count = 0;
}

void kd2_before(ProgressReplay* r, uint32_t pc, uint8_t* ram, const uint32_t* d) {
  const ProgressEntry& row = r->requested;
  int k = vask_progress_kd2_entry(row.mode, row.stage);
  if (k < 0 || !vask_progress_expected(2, r->image, r->image_size, &row)) {
    r->state = PROGRESS_REPLAY_STOPPED;
    return;
  }
  if (!r->written) {
    if (pc != 0x049708) return;  // where the game reads the entered password
    // All six bytes are cleared first, so a shorter password is not followed by characters left
    // from what the player typed. The length goes into the byte right after them.
    for (uint32_t i = 0; i < 6; ++i) wr8(ram, 0xFFE458 + i, 0);
    for (uint32_t i = 0; i < row.length; ++i) wr8(ram, 0xFFE458 + i, row.code[i]);
    wr8(ram, 0xFFE45E, row.length);
    r->written = 1;
    // This game needs no button sequence, so the state skips CONFIRMING.
    r->state = PROGRESS_REPLAY_VALIDATING;
    return;
  }
  switch (pc) {
    case 0x049926:
      r->state = PROGRESS_REPLAY_STOPPED;
      break;
    case 0x049908:
      // The game's number is one above the table entry: entry 0 must appear as 1.
      r->state = rd8(ram, 0xFFE463) == 2 && rd8(ram, 0xFFE464) == uint32_t(k + 1) ? PROGRESS_REPLAY_ACCEPTED
                                                                                 : PROGRESS_REPLAY_STOPPED;
      break;
    case 0x006F9A:
      if (r->state == PROGRESS_REPLAY_ACCEPTED)
        r->state = d[0] == row.mode && d[1] == row.stage ? PROGRESS_REPLAY_STARTED : PROGRESS_REPLAY_STOPPED;
      break;
    case 0x003A38:
      stop(r, PROGRESS_REPLAY_CANCELED);
      break;
    default:
      break;
  }
}

}  // namespace

int vask_progress_replay_init(ProgressReplay* replay, uint32_t game, const uint8_t* image, uint64_t size) {
  if (!replay || (game != 1 && game != 2) || !image) return 0;
  *replay = ProgressReplay{};
  replay->game = game;
  replay->image = image;
  replay->image_size = size;
  return 1;
}

int vask_progress_replay_request(ProgressReplay* replay, const ProgressEntry* row) {
  // The row is checked before a field is written, which leaves a running request as it was when a
  // new one is refused.
  if (!replay || !row || !vask_progress_expected(int(replay->game), replay->image, replay->image_size, row))
    return 0;
  replay->requested = *row;
  replay->state = PROGRESS_REPLAY_REQUESTED;
  replay->frames = 0;
  replay->press_count = 0;
  replay->button_mask = 0;
  replay->written = 0;
  return 1;
}

void vask_progress_replay_cancel(ProgressReplay* replay) {
  if (replay) stop(replay, PROGRESS_REPLAY_CANCELED);
}

void vask_progress_replay_before(ProgressReplay* replay, uint32_t pc, uint8_t* ram, size_t ram_size, uint32_t* d,
                                 uint32_t* a) {
  (void)a;
  // Work RAM accesses are masked to 16 bits, so 64 KiB is exactly what they need.
  if (!replay || !running(replay) || !ram || ram_size < 0x10000 || !d) return;
  pc &= 0xFFFFFF;
  if (replay->game == 1) kd1_before(replay, pc, ram, d);
  else if (replay->game == 2) kd2_before(replay, pc, ram, d);
}

void vask_progress_replay_frame(ProgressReplay* replay, int* override, uint32_t* buttons) {
  if (override) *override = 0;
  if (buttons) *buttons = 0;
  if (!replay || !running(replay)) return;
  // Counts from the request, so waiting for the player to open the password screen uses up the
  // same 1800 frames. The step that makes it 1801 stops the replay.
  if (++replay->frames > 1800) {  // the level was not reached in time
    stop(replay, PROGRESS_REPLAY_STOPPED);
    return;
  }
  // Game 1: after the code is written the pad is empty for three frames, shows
  // the confirm button for three, is empty for three, then is the player's.
  if (replay->game == 1 && replay->written && replay->button_mask && replay->press_count <= 8) {
    if (override) *override = 1;
    if (buttons && replay->press_count >= 3 && replay->press_count <= 5) *buttons = replay->button_mask;
    ++replay->press_count;
  }
}

const char* vask_progress_replay_status_text(const ProgressReplay* replay) {
  // A null replay is taken as state 0 and ends in the default text, so the first case may read
  // replay->game.
  switch (replay ? replay->state : 0) {
    case PROGRESS_REPLAY_REQUESTED:
      return replay->game == 1 ? "Open the native Password screen"
                               : "Open Password and submit to load the selected level";
    case PROGRESS_REPLAY_CONFIRMING:
      return "Confirming the saved password";
    case PROGRESS_REPLAY_VALIDATING:
      return "Validating the native password";
    case PROGRESS_REPLAY_ACCEPTED:
      return "Password accepted; loading level";
    case PROGRESS_REPLAY_STARTED:
      return "Native level loading started";
    case PROGRESS_REPLAY_STOPPED:
      return "Level loading stopped; use the native Password screen";
    case PROGRESS_REPLAY_CANCELED:
      return "Level loading canceled";
    default:
      return "No level selected";
  }
}
