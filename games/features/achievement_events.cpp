// Achievement detectors of both games over their work RAM.
//
// Sections: RAM reads; game 2 (tables, the stage record, observe); game 1
// (tables, the stage record, the battle-won step, observe); resets.
#include "games/features/achievement_events.h"

#include "games/features/achievement_events_internal.h"

namespace {

// --- RAM reads (guest $FFxxxx is element xxxx; the callers check the size) ---

uint8_t rd8(const uint8_t* ram, uint32_t address) { return ram[address & 0xFFFF]; }

uint16_t rd16(const uint8_t* ram, uint32_t address) {
  return uint16_t(rd8(ram, address) << 8 | rd8(ram, address + 1));
}

uint32_t rd32(const uint8_t* ram, uint32_t address) {
  return uint32_t(rd16(ram, address)) << 16 | rd16(ram, address + 2);
}

bool ram_usable(const uint8_t* ram, size_t ram_size, int enabled) {
  return ram && ram_size >= 0x10000 && enabled;
}

}  // namespace

// --- game 2 ---

const uint8_t maps_0[8] = {51, 53, 52, 54, 55, 57, 58, 56};
const uint8_t maps_1[45] = {1,  21, 22, 23, 2,  24, 3,  25, 4,  5,  26, 28, 7,  8,  33,
                            29, 34, 30, 11, 35, 27, 9,  36, 44, 16, 13, 42, 40, 39, 43,
                            14, 15, 12, 31, 32, 17, 6,  10, 18, 38, 45, 41, 19, 37, 20};
const uint8_t maps_3[10] = {80, 81, 67, 66, 68, 70, 73, 76, 72, 71};
const uint8_t maps_4[10] = {69, 82, 74, 85, 84, 78, 88, 86, 89, 112};
const uint8_t maps_5[10] = {128, 114, 131, 113, 119, 120, 130, 127, 123, 124};
const uint8_t maps_6[10] = {138, 140, 135, 141, 146, 144, 145, 149, 147, 150};

namespace {

struct Kd2Mode {
  const uint8_t* maps;
  uint8_t stages;
};

// Null for mode 2 and modes above 6.
const Kd2Mode* kd2_mode(uint8_t mode) {
  static const Kd2Mode modes[7] = {{maps_0, 8},  {maps_1, 45}, {nullptr, 0}, {maps_3, 10},
                                   {maps_4, 10}, {maps_5, 10}, {maps_6, 10}};
  return mode < 7 && modes[mode].maps ? &modes[mode] : nullptr;
}

// The game's record of the stage being played agrees with itself: mode and
// stage in range, the record pointer, its copies of mode and stage, the
// last-stage flag and the stage's map byte.
bool kd2_record_consistent(const uint8_t* ram, uint8_t mode, uint8_t stage) {
  const Kd2Mode* m = kd2_mode(mode);
  if (!m || stage < 1 || stage > m->stages) return false;
  if (rd32(ram, 0xFF0278) != 0x00FF0292) return false;
  if (rd8(ram, 0xFF0292) != mode || rd8(ram, 0xFF0293) != stage) return false;
  if (rd8(ram, 0xFF0294) != (stage == m->stages ? 0xFF : 0x00)) return false;
  return rd8(ram, 0xFF0295) == m->maps[stage - 1];
}

}  // namespace

void kd2_achievement_events_reset(Kd2AchievementEvents* state) {
  if (state) *state = Kd2AchievementEvents{};
}

void kd2_achievement_events_observe(Kd2AchievementEvents* state, uint32_t pc, const uint8_t* ram,
                                    size_t ram_size, int enabled, AchievementCallback callback, void* user) {
  if (!state) return;
  if (!ram_usable(ram, ram_size, enabled)) return kd2_achievement_events_reset(state);
  pc &= 0xFFFFFF;
  // The game's own suppression mark.
  if (rd32(ram, 0xFF04C2) == 0x5548596F) return kd2_achievement_events_reset(state);
  if (pc == 0x003B1E || pc == 0x006F9A || pc == 0x003A38 || pc == 0x003C70)
    return kd2_achievement_events_reset(state);
  if (pc != 0x003BB0 && pc != 0x003BB4 && pc != 0x003CB2) return;
  uint8_t mode = rd8(ram, 0xFF027C);
  uint8_t stage = rd8(ram, 0xFF027D);
  if (!kd2_record_consistent(ram, mode, stage)) return kd2_achievement_events_reset(state);
  if (pc == 0x003BB0) {  // the call of the battle routine
    *state = Kd2AchievementEvents{mode, stage, 1, 0};
    return;
  }
  if (!state->armed) return;
  if (state->mode != mode || state->stage != stage) return kd2_achievement_events_reset(state);
  bool won = rd8(ram, 0xFF9C86) == 1;
  if (pc == 0x003BB4) {  // the battle routine has returned
    if (won) state->won = 1;
    else kd2_achievement_events_reset(state);
    return;
  }
  if (state->won && won && callback) callback(user, 2000000u + mode * 100u + stage);
  kd2_achievement_events_reset(state);
}

// --- game 1 ---

const uint32_t normal_ids[20] = {183311, 183247, 183312, 183248, 183249, 183250, 183251, 183252, 183253, 183254,
                                 183255, 183256, 183257, 183258, 183259, 183260, 183261, 183262, 183263, 183264};
const uint32_t hard_ids[20] = {183313, 183265, 183314, 183266, 183267, 183268, 183269, 183270, 183271, 183272,
                               183273, 183274, 183275, 183276, 183277, 183278, 183279, 183280, 183281, 183282};

namespace {

// Stage records: 97 of 74 bytes from $FFADDE; indexes 8 to 19 hold no stage.
constexpr uint32_t kRecordBase = 0xFFADDE;
constexpr uint32_t kRecordSize = 74;

// The stage index of the record the long at $FF002E points to, when the
// pointer is a stage record's and the record's first byte matches its index
// (Practice and Normal/Hard/Back stage number, 0 for the other battles);
// else -1. *pointer receives the long.
int kd1_current_stage(const uint8_t* ram, uint32_t* pointer) {
  uint32_t p = rd32(ram, 0xFF002E);
  *pointer = p;
  if (p < kRecordBase) return -1;
  uint32_t h = p - kRecordBase;
  if (h % kRecordSize != 0 || h > 7177) return -1;
  int m = int(h / kRecordSize);
  if (m >= 8 && m <= 19) return -1;
  int first = m < 8 ? m + 1 : m < 80 ? m % 20 + 1 : 0;
  return rd8(ram, p) == first ? m : -1;
}

// The battle routine has returned: report what the battle earned, in order.
void kd1_battle_won(Kd1AchievementEvents* st, const uint8_t* ram, AchievementCallback callback, void* user) {
  if (!st->clear || rd8(ram, 0xFF003D) != 1 || !callback) return kd1_achievement_events_reset(st);
  int m = st->stage_index;
  if (m >= 20 && m <= 79) {
    if (st->kills_valid && st->kills > 99) callback(user, 193202);
    if (st->commands == 7) callback(user, 205018);
    if (st->rain > 99) callback(user, 193201);
    if (st->timeout) callback(user, 193203);
    if (m <= 39) {
      callback(user, normal_ids[m - 20]);
    } else if (m <= 59) {  // a Hard win counts for the Normal stage too
      callback(user, normal_ids[m - 40]);
      callback(user, hard_ids[m - 40]);
    } else {
      callback(user, uint32_t(183223 + m));
    }
  } else {
    if (st->commands == 7) callback(user, 205018);
    if (st->rain > 99) callback(user, 193201);
    if (m <= 7) callback(user, uint32_t(183303 + m));
    else if (m == 87) callback(user, 205061);
    else if (m == 92) callback(user, 193204);
  }
  kd1_achievement_events_reset(st);
}

bool kd1_watched(uint32_t pc) {
  switch (pc) {
    case 0x001C44: case 0x0028AE: case 0x00A10E: case 0x00A13C: case 0x00A162:
    case 0x00C7A6: case 0x00C7B8: case 0x00D37A: case 0x011EF4: case 0x011FF6:
    case 0x012194: case 0x012224: case 0x014070: case 0x01429E: case 0x014566:
      return true;
    default:
      return false;
  }
}

}  // namespace

void kd1_achievement_events_reset(Kd1AchievementEvents* state) {
  if (state) *state = Kd1AchievementEvents{};
}

void kd1_achievement_events_observe_cpu(Kd1AchievementEvents* state, uint32_t pc, const uint8_t* ram,
                                        size_t ram_size, int enabled, uint32_t a2, AchievementCallback callback,
                                        void* user) {
  if (!state) return;
  if (!ram_usable(ram, ram_size, enabled)) return kd1_achievement_events_reset(state);
  pc &= 0xFFFFFF;
  a2 &= 0xFFFFFF;
  Kd1AchievementEvents& st = *state;
  uint32_t p;
  if (pc == 0x001C40) {  // the call of the battle routine
    kd1_achievement_events_reset(state);
    int m = kd1_current_stage(ram, &p);
    if (m < 0 || (m >= 20 && rd16(ram, 0xFF0034) != m)) return;
    st.armed = 1;
    st.record = p;
    st.stage_index = uint16_t(m);
    st.kill_word = rd16(ram, 0xFF258E);
    st.kills_valid = st.kill_word == 0;
    return;
  }
  if (!kd1_watched(pc) || !st.armed) return;
  int m = kd1_current_stage(ram, &p);
  if (m < 0 || p != st.record || m != st.stage_index) return kd1_achievement_events_reset(state);

  switch (pc) {
    case 0x0028AE:
      st.clear = rd8(ram, 0xFF003D) == 1;
      break;
    case 0x00A10E:
      st.timeout_step = rd32(ram, 0xFF7BB4) == 1 && rd8(ram, 0xFF7BC9) == 0 ? 1 : 0;
      break;
    case 0x00A13C:
      if (st.timeout_step == 1 && rd32(ram, 0xFF7BB4) == 0 && rd8(ram, 0xFF7BC9) == 0) st.timeout_step = 2;
      break;
    case 0x00A162:
      if (st.timeout_step == 2) {
        if (rd32(ram, 0xFF7BB4) == 0 && rd8(ram, 0xFF7BC9) == 0xFF) st.timeout = 1;
        st.timeout_step = 0;
      }
      break;
    case 0x00D37A:
      if (st.kills_valid) {
        uint16_t w = rd16(ram, 0xFF258E);
        if (w != st.kill_word) {
          // Only single steps count; any other change ends counting.
          if (w == st.kill_word + 1 && w <= 999) {
            if (st.kills < 100) ++st.kills;
            st.kill_word = w;
          } else {
            st.kills_valid = 0;
          }
        }
      }
      break;
    case 0x011EF4:
      if (st.rain < 100) ++st.rain;
      break;
    case 0x011FF6:
      st.commands |= 1;
      break;
    case 0x012224:
      st.commands |= 2;
      st.surf_step = 1;
      break;
    case 0x012194:
      st.commands |= 4;
      break;
    case 0x014070:
      st.surf_step = 0;
      break;
    case 0x01429E:
      if (st.surf_step == 1) st.surf_step = 2;
      break;
    case 0x014566:
      if (st.surf_step == 2) {
        st.surf_step = 0;
        if (!st.surf_done) {
          if (callback) callback(user, 193205);
          st.surf_done = 1;
        }
      }
      break;
    case 0x00C7A6: {
      // A candidate actor: one of the 127 actor slots after $FF5F34 holding a
      // Tyranno of the player's that is not yet a King.
      st.actor = 0;
      uint32_t base = 0xFF5F34;
      if (m <= 79 && a2 > base && a2 <= base + 16 * 127 && (a2 - base) % 16 == 0) {
        uint8_t kind = rd8(ram, a2);
        uint8_t form = rd8(ram, a2 + 14);
        if (kind > 0x2F && (kind & 0x0F) == 3 && rd8(ram, a2 + 15) == 4 && form != 0x4B && form != 0x6B)
          st.actor = a2;
      }
      break;
    }
    case 0x00C7B8:
      if (st.actor != 0) {
        if (st.actor == a2 && rd8(ram, st.actor + 14) == 0x4B && rd8(ram, st.actor + 15) == 4 && !st.king_done &&
            callback) {
          callback(user, 205017);
          st.king_done = 1;
        }
        st.actor = 0;
      }
      break;
    case 0x001C44:
      kd1_battle_won(state, ram, callback, user);
      break;
  }
}

void kd1_achievement_events_observe(Kd1AchievementEvents* state, uint32_t pc, const uint8_t* ram,
                                    size_t ram_size, int enabled, AchievementCallback callback, void* user) {
  kd1_achievement_events_observe_cpu(state, pc, ram, ram_size, enabled, 0, callback, user);
}
