// The one-frame simulation step and its accessors.
#include "runtime/host/sim_step.h"

#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/machine/machine.h"
#include "runtime/sound/mixer.h"
#include "runtime/state/diagnostic_replay.h"

namespace {

SimInput s_in;
int32_t s_ticks;
const SimStepHooks s_no_hooks = {};
int16_t s_scratch_fm[SIM_SCRATCH_FM * 2];
int16_t s_scratch_psg[SIM_SCRATCH_PSG];

}  // namespace

uint32_t genesis_sim_step(const SimInput* input, const SimAudioOut* audio, const SimStepHooks* hooks) {
  // 1-3: the replay may replace the frame's input, or refuse the frame.
  const SimStepHooks& h = hooks ? *hooks : s_no_hooks;
  SimInput in = input ? *input : s_in;
  if (!genesis_replay_begin(&in)) return 0;
  s_in = in;

  // 4-9
  if (g_game_spec.frame_begin) g_game_spec.frame_begin(uint32_t(s_ticks));
  glue_reset_frame_sync();
  glue_run_game_frame();
  // Pads 3 to 6 travel in the record only: the console has two ports.
  for (int port = 0; port < 2; ++port) {
    machine_set_pad_type(port, in.six_button[port]);
    machine_set_pad(port, in.pad_words[port]);
  }
  if (h.pre_raster) h.pre_raster(h.user);
  glue_sched_frame_begin();
  machine_run_frame_ex(h.row_sink, h.row_sink_ctx, h.custom_rows);

  // 10: the frame's sound, kept only when the caller gave both buffers.
  size_t fm_count = 0, psg_count = 0;
  if (audio && audio->fm_buffer && audio->psg_buffer) {
    audio_mixer_drain(SIM_MIXER_FRAME, audio->fm_buffer, size_t(audio->fm_capacity), &fm_count, audio->psg_buffer,
                      size_t(audio->psg_capacity), &psg_count);
    if (audio->fm_count_out) *audio->fm_count_out = fm_count;
    if (audio->psg_count_out) *audio->psg_count_out = psg_count;
  } else {
    audio_mixer_drain(SIM_MIXER_FRAME, s_scratch_fm, SIM_SCRATCH_FM, &fm_count, s_scratch_psg, SIM_SCRATCH_PSG,
                      &psg_count);
  }

  // 11: a stopping post-drain hook leaves vertical blank unserviced.
  if (h.post_drain && h.post_drain(h.user) == 0) return 0;

  // 12-16
  glue_service_vblank();
  glue_end_of_wall_frame();
  if (g_game_spec.frame_end) g_game_spec.frame_end(uint32_t(s_ticks));
  s_ticks += 1;
  genesis_replay_end();
  return 1;
}

const SimInput* genesis_sim_input(void) { return &s_in; }

void genesis_sim_input_restore(const SimInput* record) {
  if (record) memcpy(&s_in, record, sizeof s_in);
}

uint16_t genesis_sim_pad(uint32_t player) { return player < 6 ? s_in.pad_words[player] : 0; }

uint32_t genesis_sim_human_mask(void) { return s_in.human_mask; }

int32_t genesis_sim_tick_count(void) { return s_ticks; }

void genesis_sim_set_tick_count(int32_t count) { s_ticks = count; }
