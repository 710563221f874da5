// Feedback replay recording on the end-to-end cartridge: what recording adds
// to a guest frame (the I line, the partition hashes and the H line handed to
// the writer thread), beside the cartridge's own frame with and without it,
// and one line's hand-over into the writer's ring.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/host/app_config.h"
#include "runtime/host/sim_step.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/replay_writer.h"
#include "runtime/state/replay_writer_internal.h"
#include "tests/cart/e2e_cart.h"

namespace {

uint64_t s_frame;

bool start_once() {
  static int started = -1;
  if (started < 0) {
    started = e2e_start(VASK_E2E_IMAGE);
    for (; started == 1 && s_frame < 300;) e2e_run_frame(e2e_pad_script(++s_frame));
  }
  return started == 1;
}

// A recording of its own in a folder of its own under the per-user folder.
bool start_recording(const char* name) {
  const char* base = getenv("GENESIS_USER_DIR");
  if (!base) return false;
  const std::string folder = std::string(base) + "/" + name;
  if (system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()) != 0) return false;
  app_config_defaults();
  genesis_replay_mods(nullptr, nullptr);
  genesis_replay_init(folder.c_str(), nullptr, 0x12345678, 32768, nullptr, 0, 0, nullptr);
  return !genesis_replay_failed() && genesis_replay_path()[0];
}

void finish(benchmark::State& state) {
  const int failed = genesis_replay_failed();
  genesis_replay_shutdown();
  if (failed) state.SkipWithError("the recording stopped");
}

SimInput frame_input(void) {
  SimInput in = {};
  in.pad_words[0] = e2e_pad_script(s_frame + 1);
  in.human_mask = 1;
  return in;
}

void BM_CartFrame(benchmark::State& state) {
  if (!start_once()) return state.SkipWithError("cartridge did not start");
  for (auto _ : state) e2e_run_frame(e2e_pad_script(++s_frame));
}
BENCHMARK(BM_CartFrame)->Unit(benchmark::kMicrosecond);

void BM_CartFrameRecorded(benchmark::State& state) {
  if (!start_once() || !start_recording("recorded")) return state.SkipWithError("no recording");
  for (auto _ : state) {
    SimInput in = frame_input();
    genesis_replay_begin(&in);
    e2e_run_frame(in.pad_words[0]);
    ++s_frame;
    genesis_replay_end();
  }
  finish(state);
}
BENCHMARK(BM_CartFrameRecorded)->Unit(benchmark::kMicrosecond);

// Recording's own cost per frame: both lines and the partition hashes.
void BM_RecordingPerFrame(benchmark::State& state) {
  if (!start_once() || !start_recording("per-frame")) return state.SkipWithError("no recording");
  SimInput in = frame_input();
  for (auto _ : state) {
    genesis_replay_begin(&in);
    genesis_replay_end();
  }
  finish(state);
}
BENCHMARK(BM_RecordingPerFrame)->Unit(benchmark::kMicrosecond);

// The producer's side of one I line: a copy into the ring (the thread is
// given time to empty it, untimed, before the ring fills).
void BM_WriterLine(benchmark::State& state) {
  const char* base = getenv("GENESIS_USER_DIR");
  GenesisReplayWriter* w = GenesisReplayWriterCreate();
  if (!base || !w) return state.SkipWithError("no writer");
  const std::string path = std::string(base) + "/writer-line.replay";
  std::remove(path.c_str());
  GenesisReplayWriterBegin(w, path.c_str(), "GENESISREPLAY 1\n", "", "", "(none)\n");
  const char line[] = "I 4711 10 0 0 0 0 0 0 0 1 640 448 1 0 0 8 1\n";
  uint64_t queued = 0;
  for (auto _ : state) {
    queued += GenesisReplayWriterLine(w, line);
    if ((queued & 0xFFFF) == 0 && replay_writer_free(w) < (8u << 20)) {
      state.PauseTiming();
      while (replay_writer_free(w) != REPLAY_RECORD_MAX) SDL_Delay(1);
      state.ResumeTiming();
    }
  }
  const char* error = GenesisReplayWriterDestroy(w);
  if (error || queued != uint64_t(state.iterations())) state.SkipWithError(error ? error : "lines refused");
  state.SetBytesProcessed(int64_t(queued * (sizeof line - 1)));
}
BENCHMARK(BM_WriterLine);

}  // namespace

BENCHMARK_MAIN();
