// Achievement detectors: small state machines over each game's work RAM, fed
// the guest program counter just before the instruction there runs. They arm
// at the start of a battle when the game's stage record is consistent,
// gather facts while it runs and report achievement ids when it is won. Pure:
// reads bounded by the RAM given, no allocation, no guest writes.
//
// Work RAM is the 64 KiB at guest $FF0000 in the guest's big-endian byte
// order. Every observe call with a null state does nothing; with null RAM, a
// RAM size below 65,536 or enabled 0 it resets the state and does nothing
// else. Program counters are compared on their low 24 bits.
#pragma once

#include <cstddef>
#include <cstdint>

// Called as callback(user, achievement id); vask_achievements_emit fits.
typedef void (*AchievementCallback)(void* user, uint32_t id);

// Game 2. All zero: not armed.
struct Kd2AchievementEvents {
  uint8_t mode;
  uint8_t stage;
  uint8_t armed;
  uint8_t won;
};

// Game 1. All zero: not armed.
struct Kd1AchievementEvents {
  uint32_t record;       // guest address of the armed stage record
  uint32_t actor;        // guest address of a candidate actor record (0: none)
  uint16_t stage_index;  // stage index of the armed record
  uint16_t kill_word;    // last seen kill counter word ($FF258E)
  uint8_t armed;
  uint8_t clear;         // the clear condition seen at $0028AE
  uint8_t timeout_step;  // 0, 1 or 2: progress of the time-out sequence
  uint8_t timeout;       // the time-out sequence completed in this battle
  uint8_t kills;         // kills counted one by one, 0 to 100
  uint8_t kills_valid;   // the kill counter has only ever advanced by 1
  uint8_t surf_step;     // 0, 1 or 2: progress of the surf sequence
  uint8_t surf_done;     // 193205 already reported in this battle
  uint8_t king_done;     // 205017 already reported in this battle
  uint8_t commands;      // bit set of the three commands used: 1, 2, 4
  uint8_t rain;          // uses of the Rain command, 0 to 100
};

void kd2_achievement_events_observe(Kd2AchievementEvents* state, uint32_t pc, const uint8_t* ram,
                                    size_t ram_size, int enabled, AchievementCallback callback, void* user);
// a2: the guest register A2 before the instruction at pc.
void kd1_achievement_events_observe_cpu(Kd1AchievementEvents* state, uint32_t pc, const uint8_t* ram,
                                        size_t ram_size, int enabled, uint32_t a2, AchievementCallback callback,
                                        void* user);
// As above with A2 taken as 0.
void kd1_achievement_events_observe(Kd1AchievementEvents* state, uint32_t pc, const uint8_t* ram,
                                    size_t ram_size, int enabled, AchievementCallback callback, void* user);
// Disarm: every field 0. A null state is ignored.
void kd2_achievement_events_reset(Kd2AchievementEvents* state);
void kd1_achievement_events_reset(Kd1AchievementEvents* state);
