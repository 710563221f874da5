// Fibers: stackful coroutines on the main thread.
//
// The main thread is converted once (fiber_convert_thread) and then switches only
// to created fibers and back; created fibers never switch to each other. Each
// created fiber owns one fully committed block: header, a no-access guard, then
// its stack. A suspended fiber's live stack and saved registers can be copied
// out and back byte for byte (the rollback section "exec" relies on this).
#pragma once

#include <cstddef>
#include <cstdint>

typedef void (*FiberEntry)(void* arg);

struct FiberCoro;

struct Fiber {
  uint32_t magic;        // FIBER_MAGIC; every operation checks it
  uint32_t is_thread;    // 1 in the converted thread's record, 0 in created fibers
  FiberCoro* coro;       // the coroutine inside the block; none in the thread record
  FiberEntry entry;      // the body; it must never return
  void* arg;             // passed to entry
  uint8_t* block_base;   // start of the single allocation
  size_t block_size;     // bytes of the allocation
  size_t header_size;    // bytes before the guard
  size_t page_size;      // page size used for the rounding
  size_t guard_size;     // bytes of the no-access guard
  uint8_t* stack_low;    // first usable stack byte (just above the guard)
  uint8_t* stack_high;   // one past the highest stack byte (end of the block)
};

enum : uint32_t {
  FIBER_MAGIC = 0x46494252u,
  FIBER_SNAPSHOT_MAGIC = 0x46534E50u,
  FIBER_SNAPSHOT_VERSION = 1,
};

// Size of a fiber's saved-register buffer, as stored in a snapshot.
enum : size_t { FIBER_CONTEXT_SIZE = 272, FIBER_SNAPSHOT_HEADER = 48 + FIBER_CONTEXT_SIZE };

// Converts the calling thread (once). Returns the thread record, none only when
// it cannot be allocated. Fatal when the process runs with user shadow stacks.
Fiber* fiber_convert_thread(void);
// Frees the thread record when it is the running one; otherwise does nothing.
void fiber_revert_thread(void);
// A suspended fiber with a stack of max(size_a, size_b, 32 KiB) rounded to pages.
// Returns none on failure, nothing left allocated: no entry, a size whose
// rounding or block total passes SIZE_MAX, a block the system cannot commit.
// Does not switch.
Fiber* fiber_create(size_t size_a, size_t size_b, FiberEntry entry, void* arg);
// Thread -> created fiber (resume) or created fiber -> thread (yield). Returns
// when the caller is switched back to. None or the running record: no effect.
void fiber_switch(Fiber* target);
// The running record (none before conversion).
Fiber* fiber_current(void);
// Restarts a fiber at a new entry on the same stack. 0, or -1 when refused.
int fiber_reset(Fiber* fiber, FiberEntry entry, void* arg);
// Frees a created fiber (not the running one).
void fiber_destroy(Fiber* fiber);
// Stack bounds of a created fiber. 0, or -1 when refused.
int fiber_stack_range(Fiber* fiber, void** low, void** high);

// Bytes a snapshot of this suspended fiber takes, or 0 when it cannot be taken.
size_t fiber_snapshot_bound(Fiber* fiber);
// Writes a snapshot; returns its length or 0 (refused or capacity too small).
size_t fiber_snapshot_save(Fiber* fiber, void* out, size_t capacity);
// Restores a snapshot of this fiber. 0, or -1 (bad fiber or state), -2 (bad
// length, header or context size), -3 (other stack range), -4 (inconsistent
// copy range or saved stack pointer). A refusal changes nothing.
int fiber_snapshot_load(Fiber* fiber, const void* in, size_t size);

// Prints "[fiber] FATAL: <text>" and aborts.
[[noreturn]] void fiber_fatal(const char* text);
