# The four stores of the player's data (achievement profile, progress file,
# language and display options) over damaged files: what the game shows, the
# bytes kept, the writes refused or salvaged; and all four in a folder whose
# entries cannot be committed (fsync wrapped) and in a user folder whose name
# is not UTF-8.
vask_gtest(features_damaged_stores_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/damaged_stores_test.cpp
  LABELS features)
vask_link_runtime(features_damaged_stores_test vask_features vask_launcher vask_game_common vask_host vask_platform
  SDL2::SDL2)
target_link_options(features_damaged_stores_test PRIVATE -Wl,--wrap=fsync)
