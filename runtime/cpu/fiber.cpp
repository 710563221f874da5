// Fibers on a context switch of our own (fiber_switch_x86_64.S).
//
// Block of a created fiber: [header | guard (no access) | stack]. The header
// holds the coroutine record, the 544-byte switch context (the fiber's own
// saved registers, then the resumer's) and a storage area up to the header end.
#include "runtime/cpu/fiber.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "platform/process.h"

// GCC says AddressSanitizer with __SANITIZE_ADDRESS__, clang with
// __has_feature; without the switch annotations either reports false stack
// errors on every fiber switch.
#if defined(__SANITIZE_ADDRESS__)
#define FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FIBER_ASAN 1
#endif
#endif
#ifndef FIBER_ASAN
#define FIBER_ASAN 0
#endif
#if FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#include <valgrind/valgrind.h>

namespace {

// CORO_VALID is not a state. coro_build writes it to the validity field last of the setup checks'
// inputs, and resume and yield_to_resumer compare against it before they trust the record.
enum : uint32_t {
  CORO_DEAD = 0,
  CORO_NORMAL = 1,
  CORO_RUNNING = 2,
  CORO_SUSPENDED = 3,
  CORO_VALID = 0x7E3CB1A9u,
};

// Result codes of the coroutine operations, for their texts.
enum CoroResult {
  CORO_OK = 0,
  CORO_INVALID_POINTER = 3,
  CORO_NOT_RUNNING = 5,
  CORO_NOT_SUSPENDED = 6,
  CORO_STACK_OVERFLOW = 12,
};

// The CTX_ values index 8-byte words of a switch context, so CTX_FP = 8 is byte offset 64. They
// must agree with the offsets fiber_switch_x86_64.S uses. CTX_WORDS is 272 / 8 = 34, the distance
// from a fiber's own context to its resumer's.
enum : size_t {
  HEADER_BYTES = 704,
  MIN_GUARD = 64 * 1024,
  MIN_STACK = 32 * 1024,
  SHADOW_SPACE = 32,
  CTX_WORDS = FIBER_CONTEXT_SIZE / 8,
  CTX_RIP = 0,
  CTX_RSP = 1,
  CTX_R12 = 4,
  CTX_FP = 8,
};

// Fills the return-address slot of a fresh stack. It is not a canonical x86-64 address, so a
// return through it faults instead of running on.
const uint64_t DUMMY_RETURN = 0xDEADDEADDEADDEADull;
// ABI start values: MXCSR 0x1F80, x87 control word 0x037F.
const uint64_t INITIAL_FP = 0x1F80ull | (0x037Full << 32);

}  // namespace

// Lives at the start of the fiber's block, not in a separate allocation, so fiber_reset rebuilds
// it in place and unmapping the block frees it. Its pointers lead into the same block, except
// owner, which points to the separately allocated Fiber.
struct FiberCoro {
  // Goes from CORO_SUSPENDED to CORO_RUNNING in resume and back in yield_to_resumer. Snapshots are
  // taken and loaded only in CORO_SUSPENDED, when ctx holds the fiber's true registers.
  uint32_t state;
  uint32_t validity;
  Fiber* owner;
  uint8_t* stack_base;  // start of guard + stack, as the overflow check sees it
  size_t stack_size;
  uint64_t* ctx;        // this fiber's saved registers
  uint64_t* back_ctx;   // the resumer's saved registers
  int has_resumer;
  uint8_t* storage;
  size_t storage_size;
  void* asan_fake_stack;
  unsigned valgrind_id;
};

// Stores the running registers in save and continues from load. The call returns to its caller
// once something switches back to the context in save.
extern "C" void fiber_ctx_switch(uint64_t* save, const uint64_t* load);
extern "C" void fiber_ctx_trampoline(void);
extern "C" void fiber_ctx_main(FiberCoro* coro);

static Fiber* s_thread = nullptr;
// Set by resume on both sides of its switch, never by yield_to_resumer. The checks against freeing
// or rewriting the stack in use depend on it.
static Fiber* s_current = nullptr;
// The converted thread's stack, as the sanitizer reports it on each switch.
static const void* s_thread_stack_bottom = nullptr;
static size_t s_thread_stack_size = 0;
// One slot is enough because only the thread resumes fibers, so at most one thread frame waits
// inside resume.
static void* s_thread_fake_stack = nullptr;

static const char* coro_result_text(CoroResult r) {
  switch (r) {
    case CORO_OK: return "no error";
    case CORO_INVALID_POINTER: return "attempt to yield an invalid coroutine";
    case CORO_NOT_RUNNING: return "attempt to yield a coroutine that is not running";
    case CORO_NOT_SUSPENDED: return "attempt to resume a coroutine that is not suspended";
    case CORO_STACK_OVERFLOW: return "coroutine stack overflow, try increasing the stack size";
  }
  return "unknown error";
}

static const char* const UNINIT_TEXT = "attempt to uninitialize a coroutine that is not dead or suspended";

static void coro_log(const char* text) {
  std::fprintf(stderr, "[fiber] minicoro: %s\n", text);
  std::fflush(stderr);
}

[[noreturn]] void fiber_fatal(const char* text) {
  std::fprintf(stderr, "[fiber] FATAL: %s\n", text);
  std::fflush(stderr);
  std::abort();
}

// Resetting, destroying or snapshotting the running fiber would touch the very stack that is
// executing, and its saved context is stale while it runs, so this aborts instead of returning an
// error.
static void fatal_on_running(Fiber* f, const char* op) {
  if (f == s_current) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "%s on the currently running fiber", op);
    fiber_fatal(msg);
  }
}

static inline void asan_start(void** fake_save, const void* bottom, size_t size) {
#if FIBER_ASAN
  // Announces the stack about to be entered and parks the current fake stack in fake_save. It must
  // come directly before the switch, with asan_finish as the first step after arrival.
  __sanitizer_start_switch_fiber(fake_save, bottom, size);
#else
  (void)fake_save; (void)bottom; (void)size;
#endif
}

static inline void asan_finish(void* fake_save, const void** bottom_old, size_t* size_old) {
#if FIBER_ASAN
  __sanitizer_finish_switch_fiber(fake_save, bottom_old, size_old);
#else
  (void)fake_save; (void)bottom_old; (void)size_old;
#endif
}

// Stack bytes whose contents are replaced wholesale carry no live frames any
// more; stale redzone marks there would misreport the frames that follow.
static inline void asan_unpoison(void* p, size_t n) {
#if FIBER_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p; (void)n;
#endif
}

// Has no overflow check, so it suits small values such as the record size; caller-supplied sizes
// go through round_up_checked.
static size_t round_up(size_t v, size_t to) { return (v + to - 1) / to * to; }

// v rounded up to a multiple of `to` into *out; false when that passes SIZE_MAX.
static bool round_up_checked(size_t v, size_t to, size_t* out) {
  size_t r = v % to;
  if (r == 0) {
    *out = v;
    return true;
  }
  // to - r is the padding still needed. For v = 704 and to = 4096, r is 704 and the padding 3392,
  // giving 4096. Comparing against SIZE_MAX minus the padding keeps the test itself from wrapping.
  if (v > SIZE_MAX - (to - r)) return false;
  *out = v + (to - r);
  return true;
}

// Lays the coroutine record and a fresh switch context into the fiber's header.
static bool coro_build(Fiber* f) {
  uint8_t* base = f->block_base;
  // Also wipes the previous record and both contexts on a reset, so whatever must survive has to
  // be saved by the caller first.
  std::memset(base, 0, f->header_size);
  FiberCoro* c = reinterpret_cast<FiberCoro*>(base);
  // With 8-byte pointers the record takes 88 bytes, so the contexts start at 96, and the storage
  // at 96 + 544 = 640, within the 704 bytes the header has at least.
  size_t ctx_off = round_up(sizeof(FiberCoro), 16);
  size_t storage_off = ctx_off + 2 * FIBER_CONTEXT_SIZE;
  if (storage_off > f->header_size) return false;
  c->validity = CORO_VALID;
  c->owner = f;
  c->stack_base = base + f->header_size;
  // Guard and stack together, to match stack_base, which points at the guard.
  c->stack_size = f->guard_size + (size_t)(f->stack_high - f->stack_low);
  c->ctx = reinterpret_cast<uint64_t*>(base + ctx_off);
  c->back_ctx = c->ctx + CTX_WORDS;
  c->storage = base + storage_off;
  c->storage_size = f->header_size - storage_off;
  if (c->stack_base + f->guard_size != f->stack_low) return false;

  // The top is aligned down to 16 and one word is then taken for the return slot, so the starting
  // stack pointer is 8 modulo 16, as the ABI expects on function entry. For a page-aligned
  // stack_high it is stack_high - 40.
  uintptr_t top = (uintptr_t)(f->stack_high - SHADOW_SPACE) & ~(uintptr_t)15;
  uint64_t* sp = reinterpret_cast<uint64_t*>(top) - 1;
  *sp = DUMMY_RETURN;
  c->ctx[CTX_RIP] = (uint64_t)(uintptr_t)&fiber_ctx_trampoline;
  c->ctx[CTX_RSP] = (uint64_t)(uintptr_t)sp;
  c->ctx[CTX_R12] = (uint64_t)(uintptr_t)c;
  c->ctx[CTX_FP] = INITIAL_FP;
  c->state = CORO_SUSPENDED;
  c->has_resumer = 0;
  f->coro = c;
  return true;
}

// First C++ code on a new fiber's stack. It finishes the sanitizer's switch with no fake stack to
// restore, since this fiber has never been left, and records the thread's stack bounds that the
// first yield needs.
extern "C" void fiber_ctx_main(FiberCoro* coro) {
  asan_finish(nullptr, &s_thread_stack_bottom, &s_thread_stack_size);
  Fiber* f = coro->owner;
  f->entry(f->arg);
  fiber_fatal("fiber entry returned (it is contracted to loop forever)");
}

Fiber* fiber_convert_thread(void) {
  // The process's shadow-stack state is fixed at start; ask the system once.
  static const int shadow_stacks = platform_user_shadow_stack_enabled();
  if (shadow_stacks) {
    fiber_fatal(
        "user-mode hardware shadow stacks (CET) are enabled for this process; the game fiber's "
        "context switch is incompatible with them. Link the program without shadow-stack support "
        "(no -z shstk, no GNU_PROPERTY_X86_FEATURE_1_SHSTK in the program or its libraries) and do "
        "not force shadow stacks on it (glibc.cpu.x86_shstk tunable).");
  }
  // Later calls return the same record. A failed allocation leaves s_thread unset, so a later call
  // can try again.
  if (s_thread) return s_thread;
  Fiber* t = static_cast<Fiber*>(std::calloc(1, sizeof(Fiber)));
  if (!t) return nullptr;
  t->magic = FIBER_MAGIC;
  t->is_thread = 1;
  s_thread = t;
  s_current = t;
  return t;
}

void fiber_revert_thread(void) {
  // Refused while a created fiber runs, because that fiber still has to yield to the thread
  // record. After a revert, fiber_switch to a fiber is fatal until the thread is converted again.
  if (s_thread && s_current == s_thread) {
    s_thread->magic = 0;
    std::free(s_thread);
    s_thread = nullptr;
    s_current = nullptr;
  }
}

Fiber* fiber_create(size_t size_a, size_t size_b, FiberEntry entry, void* arg) {
  if (!entry) return nullptr;
  size_t page = platform_page_size();
  size_t want = size_a > size_b ? size_a : size_b;
  if (want < MIN_STACK) want = MIN_STACK;
  // A size near the top of size_t must not wrap into a small block: the entry
  // frame would then be written into the guard.
  size_t header = 0, guard = 0, stack = 0;
  // With 4 KiB pages and a wanted stack of 40000 bytes this gives header 4096, guard 65536 and
  // stack 40960, a block of 110592 bytes. The two subtractions on the right keep the later sum
  // from wrapping.
  if (!round_up_checked(HEADER_BYTES, page, &header) ||
      !round_up_checked(page > MIN_GUARD ? page : MIN_GUARD, page, &guard) ||
      !round_up_checked(want, page, &stack) || guard > SIZE_MAX - header || stack > SIZE_MAX - header - guard)
    return nullptr;
  Fiber* f = static_cast<Fiber*>(std::calloc(1, sizeof(Fiber)));
  if (!f) return nullptr;
  f->magic = FIBER_MAGIC;
  f->entry = entry;
  f->arg = arg;
  f->page_size = page;
  f->header_size = header;
  f->guard_size = guard;
  f->block_size = header + guard + stack;
  f->block_base = static_cast<uint8_t*>(platform_map_committed(f->block_size));
  if (!f->block_base) {
    std::free(f);
    return nullptr;
  }
  // Stacks grow down, so an overrun below stack_low hits these pages and faults before it can
  // reach the coroutine record in the header.
  if (!platform_protect_noaccess(f->block_base + f->header_size, f->guard_size)) {
    platform_unmap(f->block_base, f->block_size);
    std::free(f);
    return nullptr;
  }
  f->stack_low = f->block_base + f->header_size + f->guard_size;
  f->stack_high = f->block_base + f->block_size;
  if (!coro_build(f)) {
    platform_unmap(f->block_base, f->block_size);
    std::free(f);
    return nullptr;
  }
  // Tells Valgrind this range is a stack, so that it does not take a switch for a huge
  // stack-pointer change. The id goes in after coro_build, which zeroes the record.
  f->coro->valgrind_id = VALGRIND_STACK_REGISTER(f->stack_low, f->stack_high);
  return f;
}

// Runs on the thread and returns when the fiber yields. The state and s_current change before the
// switch, since the fiber's code runs inside fiber_ctx_switch and checks both.
static void resume(Fiber* target) {
  FiberCoro* c = target->coro;
  if (!c || c->validity != CORO_VALID) fiber_fatal(coro_result_text(CORO_INVALID_POINTER));
  if (c->state != CORO_SUSPENDED) fiber_fatal(coro_result_text(CORO_NOT_SUSPENDED));
  c->state = CORO_RUNNING;
  c->has_resumer = 1;
  s_current = target;
  asan_start(&s_thread_fake_stack, target->stack_low, (size_t)(target->stack_high - target->stack_low));
  fiber_ctx_switch(c->back_ctx, c->ctx);
  asan_finish(s_thread_fake_stack, nullptr, nullptr);
  // Reached only after the fiber has yielded; until this line s_current still names the fiber.
  s_current = s_thread;
}

// Runs on the fiber's own stack. It saves into ctx and loads back_ctx, the mirror image of resume,
// and returns when the thread next resumes this fiber.
static void yield_to_resumer(Fiber* self) {
  FiberCoro* c = self->coro;
  CoroResult r = CORO_OK;
  // The address of a local shows which stack is in use; volatile keeps it a real object in memory.
  volatile char probe = 0;
  const uint8_t* here = (const uint8_t*)&probe;
  if (!c) {
    r = CORO_INVALID_POINTER;
  } else if (c->validity != CORO_VALID || here < c->stack_base || here >= c->stack_base + c->stack_size) {
    r = CORO_STACK_OVERFLOW;
  } else if (c->state != CORO_RUNNING) {
    r = CORO_NOT_RUNNING;
  }
  if (r != CORO_OK) {
    coro_log(coro_result_text(r));
    fiber_fatal(coro_result_text(r));
  }
  // Must precede the switch: the next resume refuses a fiber that is not suspended.
  c->state = CORO_SUSPENDED;
  asan_start(&c->asan_fake_stack, s_thread_stack_bottom, s_thread_stack_size);
  fiber_ctx_switch(c->ctx, c->back_ctx);
  asan_finish(c->asan_fake_stack, &s_thread_stack_bottom, &s_thread_stack_size);
}

// The kind of the two records picks the direction: thread to fiber resumes, fiber to thread
// yields. Fiber to fiber is fatal, as back_ctx and the sanitizer state assume the thread is the
// resumer.
void fiber_switch(Fiber* target) {
  if (!target || target == s_current) return;
  if (!s_current || target->magic != FIBER_MAGIC) {
    fiber_fatal("fiber_switch with an unconverted thread or invalid target");
  }
  if (s_current->is_thread && !target->is_thread) {
    resume(target);
    return;
  }
  if (!s_current->is_thread && target->is_thread) {
    yield_to_resumer(s_current);
    return;
  }
  fiber_fatal("unsupported switch (only thread <-> created fiber)");
}

Fiber* fiber_current(void) { return s_current; }

int fiber_reset(Fiber* fiber, FiberEntry entry, void* arg) {
  if (!fiber || fiber->magic != FIBER_MAGIC || fiber->is_thread || !fiber->coro || !entry) return -1;
  fatal_on_running(fiber, "fiber_reset");
  FiberCoro* c = fiber->coro;
  if (c->state != CORO_DEAD && c->state != CORO_SUSPENDED) {
    coro_log(UNINIT_TEXT);
    return -1;
  }
  // The stack range stays the same, so its Valgrind registration is kept and the id carried across
  // coro_build's wipe.
  unsigned vg = c->valgrind_id;
  c->state = CORO_DEAD;
  fiber->entry = entry;
  fiber->arg = arg;
  // The abandoned frames never return to clear their own redzone marks.
  asan_unpoison(fiber->stack_low, (size_t)(fiber->stack_high - fiber->stack_low));
  if (!coro_build(fiber)) fiber_fatal("fiber_reset could not re-initialise the coroutine in place");
  fiber->coro->valgrind_id = vg;
  return 0;
}

void fiber_destroy(Fiber* fiber) {
  if (!fiber || fiber->magic != FIBER_MAGIC || fiber->is_thread || !fiber->coro) return;
  fatal_on_running(fiber, "fiber_destroy");
  FiberCoro* c = fiber->coro;
  if (c->state == CORO_DEAD || c->state == CORO_SUSPENDED) {
    c->state = CORO_DEAD;
  } else {
    coro_log(UNINIT_TEXT);
  }
  VALGRIND_STACK_DEREGISTER(c->valgrind_id);
  asan_unpoison(fiber->stack_low, (size_t)(fiber->stack_high - fiber->stack_low));
  platform_unmap(fiber->block_base, fiber->block_size);
  fiber->magic = 0;
  std::free(fiber);
}

int fiber_stack_range(Fiber* fiber, void** low, void** high) {
  if (!fiber || fiber->magic != FIBER_MAGIC || fiber->is_thread) return -1;
  if (low) *low = fiber->stack_low;
  if (high) *high = fiber->stack_high;
  return 0;
}

// Where a snapshot of this fiber starts copying, or none when it cannot be taken.
static uint8_t* snapshot_copy_start(Fiber* f, const char* op) {
  if (!f || f->magic != FIBER_MAGIC || f->is_thread || !f->coro) return nullptr;
  fatal_on_running(f, op);
  if (f->coro->state != CORO_SUSPENDED) return nullptr;
  uint8_t* sp = (uint8_t*)(uintptr_t)f->coro->ctx[CTX_RSP];
  if (sp < f->stack_low || sp > f->stack_high) return nullptr;
  // Copies from 256 bytes below the saved stack pointer, or from stack_low when fewer remain. A
  // fresh fiber with its stack pointer at stack_high - 40 yields 296 bytes, and a snapshot of 296
  // + 320 = 616.
  return (size_t)(sp - f->stack_low) < 256 ? f->stack_low : sp - 256;
}

// memcpy keeps these correct for unaligned buffers. Values are stored in the machine's own byte
// order.
static void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
static void put_u64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
static uint32_t get_u32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
static uint64_t get_u64(const uint8_t* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }

size_t fiber_snapshot_bound(Fiber* fiber) {
  uint8_t* start = snapshot_copy_start(fiber, "fiber_snapshot_bound");
  if (!start) return 0;
  return (size_t)(fiber->stack_high - start) + FIBER_SNAPSHOT_HEADER;
}

size_t fiber_snapshot_save(Fiber* fiber, void* out, size_t capacity) {
  uint8_t* start = snapshot_copy_start(fiber, "fiber_snapshot_save");
  if (!start || !out) return 0;
  size_t copy_len = (size_t)(fiber->stack_high - start);
  if (capacity < copy_len + FIBER_SNAPSHOT_HEADER) return 0;
  uint8_t* o = static_cast<uint8_t*>(out);
  // Header layout: magic at 0, version at 4, stack bounds at 8 and 16, copy start at 24, copy
  // length at 32, context size at 40, registers at 48, stack bytes from 320. fiber_snapshot_load
  // reads the same offsets, so a change here needs one there and a new version.
  put_u32(o + 0, FIBER_SNAPSHOT_MAGIC);
  put_u32(o + 4, FIBER_SNAPSHOT_VERSION);
  put_u64(o + 8, (uint64_t)(uintptr_t)fiber->stack_low);
  put_u64(o + 16, (uint64_t)(uintptr_t)fiber->stack_high);
  put_u64(o + 24, (uint64_t)(uintptr_t)start);
  put_u64(o + 32, copy_len);
  put_u64(o + 40, FIBER_CONTEXT_SIZE);
  std::memcpy(o + 48, fiber->coro->ctx, FIBER_CONTEXT_SIZE);
  // The suspended frames' redzones are read too: they are plain bytes here.
  asan_unpoison(start, copy_len);
  std::memcpy(o + FIBER_SNAPSHOT_HEADER, start, copy_len);
  // Below the saved stack pointer nothing is live while the fiber waits;
  // what is left there from deeper calls is stored as zeros, so that one
  // state always gives the same bytes.
  const uint8_t* sp = (const uint8_t*)(uintptr_t)fiber->coro->ctx[CTX_RSP];
  std::memset(o + FIBER_SNAPSHOT_HEADER, 0, (size_t)(sp - start));
  return copy_len + FIBER_SNAPSHOT_HEADER;
}

int fiber_snapshot_load(Fiber* fiber, const void* in, size_t size) {
  if (!fiber || fiber->magic != FIBER_MAGIC || fiber->is_thread || !fiber->coro || !in) return -1;
  fatal_on_running(fiber, "fiber_snapshot_load");
  if (fiber->coro->state != CORO_SUSPENDED) return -1;
  const uint8_t* p = static_cast<const uint8_t*>(in);
  if (size < FIBER_SNAPSHOT_HEADER) return -2;
  if (get_u32(p) != FIBER_SNAPSHOT_MAGIC || get_u32(p + 4) != FIBER_SNAPSHOT_VERSION) return -2;
  if (get_u64(p + 40) != FIBER_CONTEXT_SIZE) return -2;
  uint64_t copy_len = get_u64(p + 32);
  // The length must match exactly; extra trailing bytes are refused as well as missing ones. All
  // checks come before the first write, so a refusal leaves the fiber as it was.
  if (copy_len > size || size - FIBER_SNAPSHOT_HEADER != copy_len) return -2;
  uint64_t low = (uint64_t)(uintptr_t)fiber->stack_low;
  uint64_t high = (uint64_t)(uintptr_t)fiber->stack_high;
  // Saved frames hold absolute addresses into the stack, so the bytes fit only a stack at the same
  // place.
  if (get_u64(p + 8) != low || get_u64(p + 16) != high) return -3;
  uint64_t start = get_u64(p + 24);
  // Together these force the copy to fill exactly start to stack_high, so it cannot spill outside
  // the stack.
  if (start < low || start > high || start + copy_len != high) return -4;
  // The saved stack pointer is word 1 of the context, at byte 48 + 8 = 56 of the snapshot.
  uint64_t saved_sp = get_u64(p + 48 + CTX_RSP * 8);
  if (saved_sp < start || saved_sp > high) return -4;

  uint8_t* dst = (uint8_t*)(uintptr_t)start;
  asan_unpoison(fiber->stack_low, (size_t)(fiber->stack_high - fiber->stack_low));
  std::memcpy(dst, p + FIBER_SNAPSHOT_HEADER, (size_t)copy_len);
  // Only the fiber's own registers are restored. The resumer's context needs no copy, because the
  // next resume saves it anew before entering the fiber.
  std::memcpy(fiber->coro->ctx, p + 48, FIBER_CONTEXT_SIZE);
  fiber->coro->state = CORO_SUSPENDED;
  fiber->coro->has_resumer = 0;
  return 0;
}
