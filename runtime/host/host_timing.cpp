// Host timing log: the hitch ring and its dump.
#include "runtime/host/host_timing.h"

#include <cstdlib>

#include "platform/process.h"
#include "runtime/sound/audio.h"

// Keeps a ring of notable frames for a report at the end of a run. Each update reads the audio
// timing, raises the maximum and adds a record if the frame was slow or the concealment count
// moved. The events counter is never reduced to the ring size, so it gives the next slot, the
// number of records retained and the oldest one.
HostTimingLog s_host_timing_log;

namespace {
uint64_t s_last_conceals;  // the bridge's concealment events at the previous frame
}  // namespace

void host_hitch_update(uint32_t frame, uint32_t total_us, const HostFrameTiming* timing) {
  HostTimingLog& log = s_host_timing_log;
  AudioHostTiming audio;
  audio_get_host_timing(&audio);
  if (total_us > log.max_frame_us) log.max_frame_us = total_us;
  // The limit is exclusive: 49,999 us is not a hitch, 50,000 us is. The concealment count is a
  // running total, so it is the change since the previous call that matters.
  if (total_us > HOST_HITCH_US || audio.conceal_events != s_last_conceals) {
    HostHitchRecord& r = log.ring[log.events % HOST_HITCH_RING];
    r.frame = frame;
    r.total_us = total_us;
    r.phase_us = timing ? *timing : HostFrameTiming{};
    r.conceals = audio.conceal_events;
    r.repeated = audio.concealed_frames;
    r.lock_us = audio.lock_wait_us;
    r.callback_us = audio.callback_peak_us;
    r.fill_us = audio.fill_us;
    log.events += 1;
  }
  s_last_conceals = audio.conceal_events;
}

int host_timing_dump_requested(void) { return platform_env_flag("GENESIS_HOST_TIMING_DUMP"); }

void host_timing_dump(const HostTimingLog* log, FILE* stream) {
  if (!log || !stream) return;
  const uint32_t retained = log->events < HOST_HITCH_RING ? log->events : uint32_t(HOST_HITCH_RING);
  fprintf(stream,
          "[HOST-TIMING] events=%u retained=%u max_frame_us=%u "
          "phases=input,simulation,reserved,post,audio,persistence,present,layout,pacer\n",
          log->events, retained, log->max_frame_us);
  // With 130 events, 128 are retained and first is 2, so the slots run from 2 to 127 and then 0
  // and 1.
  const uint32_t first = log->events - retained;
  for (uint32_t i = 0; i < retained; ++i) {
    const HostHitchRecord& r = log->ring[(first + i) % HOST_HITCH_RING];
    const HostFrameTiming& t = r.phase_us;
    // Same order as the phases list in the header line; change both together.
    const uint32_t phases[9] = {t.input,       t.simulation, t.reserved, t.post, t.audio,
                                t.persistence, t.present,    t.layout,   t.pacer};
    fprintf(stream, "[HOST-HITCH] frame=%u total_us=%u phase_us=", r.frame, r.total_us);
    for (int p = 0; p < 9; ++p) fprintf(stream, p ? ",%u" : "%u", phases[p]);
    fprintf(stream, " lock_us=%u callback_us=%u fill_us=%u conceals=%llu repeated=%llu\n", r.lock_us, r.callback_us,
            r.fill_us, static_cast<unsigned long long>(r.conceals), static_cast<unsigned long long>(r.repeated));
  }
}
