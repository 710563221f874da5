# The display and language option stores: their file readers and writers
# (with a size-limited child and killed writers), the runtime options, the
# mod wrappers over a recording provider, game 2's chain of both, and the
# controller layouts on an SDL virtual controller (a fake feedback replay
# decides whether one plays). No X display, as in the host input tests.
vask_gtest(features_options_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_options_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/language_options_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/option_chain_test.cpp
  LABELS features
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DISPLAY=)
vask_link_runtime(features_options_test vask_features vask_game_common vask_host vask_platform SDL2::SDL2)
