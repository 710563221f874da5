// End-of-frame mixer: once per emulated frame it takes every pending chip
// write from the queue (audio_event.h), keeps each YM2612 address write with
// the data write it selects, orders the writes by time and replays them into
// the YM2612 glue, the PSG and the enhanced FM path at their stamped times,
// putting back the writes of the next frame. Out come one block of stereo FM
// frames and one of mono PSG samples, cross-faded to the raw (unfiltered)
// output while the filter bypass is on. Emulation thread; the enhanced-FM
// replay may run on a worker through the shadow executor. No allocation.
#pragma once

#include <cstddef>
#include <cstdint>

// A job of the drain; its data travels through the argument.
typedef void (*MixerJob)(void* argument);
// Runs shadow_job on the worker named by context and main_job on the calling
// thread, and returns when both are done.
typedef void (*MixerShadowExecutor)(MixerJob main_job, void* main_argument, MixerJob shadow_job,
                                    void* shadow_argument, void* context);

// Initialises the YM2612 glue, the PSG and the enhanced FM path, and the
// cross-fades (5 ms spans: 266 FM frames, 1,118 PSG samples). Once, before the
// first frame. 1.
int audio_mixer_init(void);
// on != 0: the raw output instead of the filtered one. Before the first block
// it applies at once; afterwards the next blocks cross-fade over one span.
void audio_mixer_set_filter_bypass(int on);
// on != 0: the blocks carry only the channels of mask (bits 0-5 FM channels
// 1-6, bit 6 the DAC, bits 7-10 PSG tones 0-2 and noise); off: all channels.
void audio_mixer_set_audition(int on, uint32_t mask);
// Installs (or, with nulls, removes) the executor used while the enhanced FM
// path is armed.
void audio_mixer_set_shadow_executor(MixerShadowExecutor executor, void* context);
// The frame's sound: replays the writes stamped up to frame_master_cycles
// (the simulation step passes 895,780) and renders at most fm_cap stereo
// frames (2 x fm_cap values) and psg_cap samples; the counts written go
// through the non-null count pointers. A null buffer or zero capacity gives
// no block for that chip.
void audio_mixer_drain(uint32_t frame_master_cycles, int16_t* fm_out, size_t fm_cap, size_t* fm_count,
                       int16_t* psg_out, size_t psg_cap, size_t* psg_count);
