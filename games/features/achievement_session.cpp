// The achievement session: start-up, the watched program counters fed to the
// current game's detector, the switch that turns achievements off for good,
// the profile written each frame and at exit, and the list's menu action.
#include "games/features/achievement_session.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/features/achievement_events.h"
#include "games/features/achievement_session_internal.h"
#include "games/features/achievement_smoke.h"
#include "games/features/achievement_ui.h"
#include "games/features/achievements.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/input_script.h"

int vask_achievement_tracking = 1;

namespace vask_achievement_session {

// Both games' counters; each detector ignores the other game's.
const uint32_t watched[WATCHED_COUNT] = {
    0x001C40, 0x001C44, 0x0028AE, 0x003A38, 0x003B1E, 0x003BB0, 0x003BB4, 0x003C70,
    0x003CB2, 0x006F9A, 0x00A10E, 0x00A13C, 0x00A162, 0x00C7A6, 0x00C7B8, 0x00D37A,
    0x011EF4, 0x011FF6, 0x012194, 0x012224, 0x014070, 0x01429E, 0x014566,
};

namespace {
int script_running(void) { return input_script_active() ? 1 : 0; }
}  // namespace

int (*script_active)(void) = script_running;
int (*replay_playing)(void) = genesis_replay_playing;

namespace {

enum : size_t { BADGE_FOLDER_BYTES = 2048 };

int s_game2;
Kd2AchievementEvents s_kd2;
Kd1AchievementEvents s_kd1;
int s_exit_registered;
int s_unsaved_told;  // the failing writes are told once, until one succeeds

void reset_detectors(void) {
  kd2_achievement_events_reset(&s_kd2);
  kd1_achievement_events_reset(&s_kd1);
}

// A change still pending at exit (the last frame's write may have failed) is
// written now.
void flush_exit(void) {
  if (!vask_achievements_flush())
    fprintf(stderr, "[achievements] progress could not be written; this session's unlocks are lost\n");
}

}  // namespace
}  // namespace vask_achievement_session

using namespace vask_achievement_session;

void vask_achievement_session_init(const char* settings_path, int32_t game2) {
  vask_achievement_tracking = 1;
  s_unsaved_told = 0;
  s_game2 = game2 ? 1 : 0;
  const int read = vask_achievements_init(settings_path, s_game2);
  const char* notice = vask_achievements_notice();
  if (notice[0])
    fprintf(stderr, "[achievements] %s\n", notice);
  else if (!read)
    fprintf(stderr, "[achievements] Profile could not be read; goals remain locked.\n");

  char folder[BADGE_FOLDER_BYTES];
  char* base = SDL_GetBasePath();
  const int n = snprintf(folder, sizeof folder, "%sassets/achievements", base ? base : "");
  SDL_free(base);
  if (n < 0 || size_t(n) >= sizeof folder) folder[0] = '\0';
  vask_achievement_ui_init(folder);
  // Told once, as the first toast.
  if (notice[0]) vask_achievement_ui_notice(notice);

  vask_achievement_smoke_init();
  if (!s_exit_registered) {
    atexit(flush_exit);
    s_exit_registered = 1;
  }
  reset_detectors();
}

void vask_achievement_session_reset(void) { reset_detectors(); }

void vask_achievement_session_observe(uint32_t pc) {
  pc &= 0xFFFFFF;
  if (!std::binary_search(watched, watched + WATCHED_COUNT, pc)) return;
  if (!vask_achievement_tracking) return;
  // A script's or a replay's run is not the player's: off for good.
  if ((script_active() & 0xFF) != 0 || replay_playing() != 0) {
    vask_achievement_tracking = 0;
    reset_detectors();
    return;
  }
  if (s_game2)
    kd2_achievement_events_observe(&s_kd2, pc, g_ram, GLUE_RAM_SIZE, 1, vask_achievements_emit, nullptr);
  else
    kd1_achievement_events_observe_cpu(&s_kd1, pc, g_ram, GLUE_RAM_SIZE, 1, g_cpu.a[2], vask_achievements_emit,
                                       nullptr);
}

void vask_achievement_session_diagnostic(void) {
  vask_achievement_tracking = 0;
  reset_detectors();
}

void vask_achievement_session_frame(uint32_t frame) {
  vask_achievement_smoke_frame(frame);
  // A failed write (a full disk) is tried again every frame; the player sees
  // it once in the game window.
  if (vask_achievements_flush()) {
    s_unsaved_told = 0;
  } else if (!s_unsaved_told) {
    s_unsaved_told = 1;
    fprintf(stderr, "[achievements] progress not written; kept, retrying\n");
    vask_achievement_ui_notice("Achievements not saved - kept, retrying");
  }
}

int vask_achievement_session_action(const char* action_id) {
  if (!action_id || strcmp(action_id, "vask.achievements") != 0) return 0;
  vask_achievement_ui_open();
  return 1;
}
