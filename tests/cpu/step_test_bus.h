// A scripted bus for the step CPU tests: flat 16 MiB guest memory, per-slot
// answer scripts and an access log.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include "runtime/cpu/step_cpu.h"

// Gives the step CPU tests a memory they can fill, a way to dictate what each bus access answers,
// and a record of what the CPU asked for. A test pokes code and data, queues answers by slot, and
// passes the bus as the user pointer together with one of the two callback tables. An access
// callback runs the hook, takes its answer, touches memory and then logs the access, in that
// order. The slot numbers tie this together: they index the scripts, are passed to the hook and
// tag the log entries. Rows for the CPU to execute come from a small builder at the end.
enum StepTestSlot : int {
  TSLOT_READ8,
  TSLOT_READ16,
  TSLOT_WRITE8,
  TSLOT_WRITE16,
  TSLOT_FETCH16,
  TSLOT_WAIT,
  TSLOT_ACK,
  TSLOT_RESET,
  TSLOT_READ32,
  TSLOT_WRITE32,
  // Not a slot: it sizes the script array, so new slots go before it.
  TSLOT_COUNT
};

// One callback as it happened. What value holds depends on the slot: the data for reads and
// writes, the is_write flag for a wait, the level for an acknowledge, 0 for a reset. Equality
// covers all four fields, so a test can compare whole logs.
struct StepTestAccess {
  int slot;
  // Logged as the CPU passed it, before the mask to 24 bits.
  uint32_t address;
  uint32_t value;
  int status;
  bool operator==(const StepTestAccess&) const = default;
};

struct StepTestBus {
  uint8_t* mem;
  // Answers of the access slots and of wait, taken in order; when a script is
  // empty the access slots answer 1 and wait answers 0.
  std::deque<int> script[TSLOT_COUNT];
  // The answer to each acknowledge. That callback does not look at its script, so this value is
  // changed directly.
  int ack_answer = 256;
  std::vector<StepTestAccess> log;
  // Runs at the start of every callback (re-entry and fiber-switch tests).
  std::function<void(int slot)> on_call;

  StepTestBus() : mem(static_cast<uint8_t*>(std::calloc(1u << 24, 1))) {}
  ~StepTestBus() { std::free(mem); }
  // The bus owns mem through a raw pointer; a copy would free the same block twice.
  StepTestBus(const StepTestBus&) = delete;
  StepTestBus& operator=(const StepTestBus&) = delete;

  // Masking here makes the other helpers wrap too, as they all come down to poke8 and peek8: a
  // word at 0xFFFFFF has its second byte at 0.
  void poke8(uint32_t a, uint8_t v) { mem[a & 0xFFFFFF] = v; }
  void poke16(uint32_t a, uint16_t v) {
    poke8(a, static_cast<uint8_t>(v >> 8));
    poke8(a + 1, static_cast<uint8_t>(v));
  }
  void poke32(uint32_t a, uint32_t v) {
    // High word first: 0x12345678 at 0x100 puts 0x1234 at 0x100 and 0x5678 at 0x102.
    poke16(a, static_cast<uint16_t>(v >> 16));
    poke16(a + 2, static_cast<uint16_t>(v));
  }
  void poke_words(uint32_t a, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
      poke16(a, w);
      a += 2;
    }
  }
  uint8_t peek8(uint32_t a) const { return mem[a & 0xFFFFFF]; }
  uint16_t peek16(uint32_t a) const { return static_cast<uint16_t>(peek8(a) << 8 | peek8(a + 1)); }
  uint32_t peek32(uint32_t a) const { return static_cast<uint32_t>(peek16(a)) << 16 | peek16(a + 2); }

  // Accesses other than instruction fetches, in order.
  std::vector<StepTestAccess> data_log() const {
    std::vector<StepTestAccess> out;
    for (const StepTestAccess& a : log)
      if (a.slot != TSLOT_FETCH16) out.push_back(a);
    return out;
  }

  // Uses up one scripted answer per call. With {1, 0} queued for an access slot, the first call
  // gets 1, the second 0, and later ones the fallback.
  int next(int slot, int fallback) {
    if (script[slot].empty()) return fallback;
    int s = script[slot].front();
    script[slot].pop_front();
    return s;
  }
  int enter(int slot) {
    // Runs before the script is read and before memory is touched, so a hook can queue the answer
    // for this very access or change the data it will read.
    if (on_call) on_call(slot);
    return next(slot, slot == TSLOT_WAIT ? 0 : 1);
  }

  static StepTestBus* self(void* user) { return static_cast<StepTestBus*>(user); }
  static int read8(void* user, uint32_t a, uint8_t* out) {
    StepTestBus* b = self(user);
    int s = b->enter(TSLOT_READ8);
    *out = b->peek8(a);
    b->log.push_back({TSLOT_READ8, a, *out, s});
    return s;
  }
  static int read16(void* user, uint32_t a, uint16_t* out) {
    StepTestBus* b = self(user);
    int s = b->enter(TSLOT_READ16);
    *out = b->peek16(a);
    b->log.push_back({TSLOT_READ16, a, *out, s});
    return s;
  }
  static int fetch16(void* user, uint32_t a, uint16_t* out) {
    StepTestBus* b = self(user);
    int s = b->enter(TSLOT_FETCH16);
    *out = b->peek16(a);
    b->log.push_back({TSLOT_FETCH16, a, *out, s});
    return s;
  }
  static int write8(void* user, uint32_t a, uint8_t v) {
    StepTestBus* b = self(user);
    int s = b->enter(TSLOT_WRITE8);
    // An answer other than 1 leaves memory unchanged, yet the attempt is logged with its value and
    // status.
    if (s == 1) b->poke8(a, v);
    b->log.push_back({TSLOT_WRITE8, a, v, s});
    return s;
  }
  static int write16(void* user, uint32_t a, uint16_t v) {
    StepTestBus* b = self(user);
    int s = b->enter(TSLOT_WRITE16);
    if (s == 1) b->poke16(a, v);
    b->log.push_back({TSLOT_WRITE16, a, v, s});
    return s;
  }
  // The long slots: an answer other than 1 leaves memory and *out alone.
  static int read32(void* user, uint32_t a, uint32_t* out) {
    StepTestBus* b = self(user);
    int s = b->enter(TSLOT_READ32);
    if (s == 1) *out = b->peek32(a);
    // Logs 0 for a refused read, because *out was not written and may hold anything.
    b->log.push_back({TSLOT_READ32, a, s == 1 ? *out : 0, s});
    return s;
  }
  static int write32(void* user, uint32_t a, uint32_t v) {
    StepTestBus* b = self(user);
    int s = b->enter(TSLOT_WRITE32);
    if (s == 1) b->poke32(a, v);
    b->log.push_back({TSLOT_WRITE32, a, v, s});
    return s;
  }
  static int wait(void* user, uint32_t a, int is_write) {
    StepTestBus* b = self(user);
    int s = b->enter(TSLOT_WAIT);
    b->log.push_back({TSLOT_WAIT, a, static_cast<uint32_t>(is_write), s});
    return s;
  }
  static int ack(void* user, int level) {
    StepTestBus* b = self(user);
    // Calls the hook directly and not through enter, which would take an answer from the script.
    if (b->on_call) b->on_call(TSLOT_ACK);
    b->log.push_back({TSLOT_ACK, 0, static_cast<uint32_t>(level), b->ack_answer});
    return b->ack_answer;
  }
  static void reset(void* user) {
    StepTestBus* b = self(user);
    if (b->on_call) b->on_call(TSLOT_RESET);
    b->log.push_back({TSLOT_RESET, 0, 0, 1});
  }

  static StepBus table() {
    // Without the long callbacks, so a test can compare how the CPU behaves with and without them.
    return StepBus{.read8 = read8, .read16 = read16, .write8 = write8, .write16 = write16, .fetch16 = fetch16,
                   .wait = wait, .ack_interrupt = ack, .reset_devices = reset,
                   .read32 = nullptr, .write32 = nullptr};
  }
  // The table with the long slots too.
  static StepBus table_with_longs() {
    return StepBus{.read8 = read8, .read16 = read16, .write8 = write8, .write16 = write16, .fetch16 = fetch16,
                   .wait = wait, .ack_interrupt = ack, .reset_devices = reset,
                   .read32 = read32, .write32 = write32};
  }
};

// Builds a row by hand, with the fields not given here set to zero. The words are copied without a
// bounds check, so the list must fit row.words.
inline StepOperation step_test_row(uint32_t pc, std::initializer_list<uint16_t> words, uint32_t cycles,
                                   StepFunction step) {
  StepOperation row{};
  row.pc = pc;
  uint8_t n = 0;
  // The first word is the opcode; n ends up as the number of words, which becomes word_count.
  for (uint16_t w : words) row.words[n++] = w;
  row.word_count = n;
  row.cycles = cycles;
  row.step = step;
  return row;
}
