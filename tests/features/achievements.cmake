# Achievements: the catalogues, the profile reader and writer (with refused
# profiles kept aside and killed writers), and both detectors.
vask_gtest(features_achievements_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/achievements_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/achievement_events_test.cpp
  LIBS vask_features vask_host vask_platform
  LABELS features)

# The drawing kit and the achievement screens on pixel-probed frames, with a
# fake clock and badge PNGs written by the test (zlib).
vask_gtest(features_achievement_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/achievement_screens_test.cpp
  LABELS features)
vask_link_runtime(features_achievement_screens_test vask_features vask_game_common vask_host vask_platform SDL2::SDL2 z)

# The session over the execution core's work RAM and registers with faked run
# queries, its exit handler in a child, and the list self-test in process
# (SDL's event queue only).
vask_gtest(features_achievement_session_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/achievement_session_test.cpp
  LABELS features
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
vask_link_runtime(features_achievement_session_test vask_features vask_game_common vask_cpu vask_machine vask_sound
  vask_host vask_state vask_platform SDL2::SDL2)
