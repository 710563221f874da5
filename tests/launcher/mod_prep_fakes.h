// The launch preparation's fake mod providers, for the in-process tests and
// for `fui_host --provider KIND`. Each is the recording FakeMods of
// tests/support with its launch-preparation entries set for the kind:
//   sync         a plain synchronous commit
//   sync-fail    the commit refuses, last error "fake commit refused"
//   async        background preparation: prepare_launch answers 0, a fixed
//                revision, commit_with_progress reports 0.25, 0.5 and 1.0 over
//                about half a second and prints "[fake-mods] commit_progress
//                off the UI thread" when it runs on another thread
//   async-cancel background preparation whose commit with progress runs until
//                it is cancelled, then prints "[fake-mods] commit cancelled"
//   async-plain  background preparation without prepare_launch or revision:
//                a plain commit that takes one second, then prints
//                "[fake-mods] plain commit done"
//   throwing     background preparation whose prepare_launch throws an object
//                that is not an exception
// One fake lives at a time (the functions find it through one pointer).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/fake_mod_provider.h"

enum class FakePrepKind { kSync, kSyncFail, kAsync, kAsyncCancel, kAsyncPlain, kThrowing };

// The kind for a --provider name; false for an unknown one.
inline bool fake_prep_kind(const char* name, FakePrepKind* out) {
  static const struct {
    const char* name;
    FakePrepKind kind;
  } kKinds[] = {{"sync", FakePrepKind::kSync},          {"sync-fail", FakePrepKind::kSyncFail},
                {"async", FakePrepKind::kAsync},        {"async-cancel", FakePrepKind::kAsyncCancel},
                {"async-plain", FakePrepKind::kAsyncPlain}, {"throwing", FakePrepKind::kThrowing}};
  for (const auto& k : kKinds)
    if (name && std::strcmp(name, k.name) == 0) {
      *out = k.kind;
      return true;
    }
  return false;
}

class FakePrepProvider;
inline FakePrepProvider* g_fake_prep = nullptr;

class FakePrepProvider {
 public:
  FakeMods mods;
  std::atomic<int> progress_commits{0};  // commit_with_progress calls begun
  std::atomic<int> plain_commits{0};     // slow plain commits begun
  std::atomic<int> throws{0};            // prepare_launch throws
  std::atomic<bool> off_ui_thread{false};
  std::thread::id ui_thread = std::this_thread::get_id();
  // async-cancel gives up after this long, so a broken cancel cannot hang a test.
  std::chrono::milliseconds cancel_limit{30000};

  explicit FakePrepProvider(FakePrepKind kind) : kind_(kind) {
    if (g_fake_prep) {
      std::fprintf(stderr, "mod_prep_fakes: two live fakes\n");
      std::abort();
    }
    g_fake_prep = this;
    mods.features = {{"f", "p", 0}};
    mods.packages = {{"p", 0}};
    mods.build();
    FerroxLauncherCModProvider& t = mods.table;
    switch (kind) {
      case FakePrepKind::kSync:
        t.prepare_offered = 0;
        break;
      case FakePrepKind::kSyncFail:
        t.prepare_offered = 0;
        mods.commit_result = 0;
        mods.error = "fake commit refused";
        break;
      case FakePrepKind::kAsync:
      case FakePrepKind::kAsyncCancel:
        mods.prepare_result = 0;
        t.commit_with_progress = &FakePrepProvider::commit_with_progress;
        break;
      case FakePrepKind::kAsyncPlain:
        t.prepare_launch = nullptr;
        t.revision = nullptr;
        t.commit = &FakePrepProvider::slow_commit;
        break;
      case FakePrepKind::kThrowing:
        t.prepare_launch = &FakePrepProvider::throwing_prepare;
        break;
    }
  }
  ~FakePrepProvider() { g_fake_prep = nullptr; }
  FakePrepProvider(const FakePrepProvider&) = delete;
  FakePrepProvider& operator=(const FakePrepProvider&) = delete;

  const FerroxLauncherCModProvider* table() const { return &mods.table; }

 private:
  static void say(const char* line) {
    std::fprintf(stdout, "%s\n", line);
    std::fflush(stdout);
  }
  static void note_thread() {
    FakePrepProvider& f = *g_fake_prep;
    if (std::this_thread::get_id() != f.ui_thread && !f.off_ui_thread.exchange(true))
      say("[fake-mods] commit_progress off the UI thread");
  }
  static int32_t commit_with_progress(void* user, const char* rom, FerroxLauncherCModCommitReport report,
                                      void* context) {
    FakePrepProvider& f = *g_fake_prep;
    f.progress_commits.fetch_add(1);
    note_thread();
    if (f.kind_ == FakePrepKind::kAsync) {
      static const float kSteps[] = {0.25f, 0.5f, 1.0f};
      static const char* kTexts[] = {"Checking content", "Preparing content", "Done"};
      for (int i = 0; i < 3; ++i) {
        if (!report(context, kSteps[i], kTexts[i])) return fail("fake commit cancelled");
        std::this_thread::sleep_for(std::chrono::milliseconds(170));
      }
      return f.mods.commit(user, rom);
    }
    const auto until = std::chrono::steady_clock::now() + f.cancel_limit;
    while (report(context, -1.0f, "Waiting to be cancelled")) {
      if (std::chrono::steady_clock::now() > until) return fail("fake commit was never cancelled");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    say("[fake-mods] commit cancelled");
    return fail("fake commit cancelled");
  }
  static int32_t slow_commit(void* user, const char* rom) {
    FakePrepProvider& f = *g_fake_prep;
    f.plain_commits.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int32_t r = f.mods.commit(user, rom);
    say("[fake-mods] plain commit done");
    return r;
  }
  static int32_t throwing_prepare(void*, const char*) {
    g_fake_prep->throws.fetch_add(1);
    throw 41;
  }
  static int32_t fail(const char* why) {
    g_fake_prep->mods.error = why;
    return 0;
  }

  FakePrepKind kind_;
};
