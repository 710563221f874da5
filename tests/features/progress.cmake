# Saved progress: the store and its file (refusals, every truncation and bit
# flip, killed writers), stage password detection and the password-screen
# replay on a synthetic image with our own codes.
vask_gtest(features_progress_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/progress_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/progress_session_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/progress_replay_test.cpp
  LIBS vask_features vask_host vask_platform
  LABELS features)

# Game 1's level catalogue and the migration of accepted identities' files
# (sha256sum keeps watch over every file a failure must leave).
vask_gtest(features_kd1_catalog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kd1_level_catalog_test.cpp
  LIBS vask_features vask_host vask_platform
  LABELS features)

# The progress runtime in process: start table, refused files kept, test
# switches, watched addresses, the prompt on port 0, the save action and
# both games' level lists.
vask_gtest(features_progress_runtime_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/progress_runtime_test.cpp
  LABELS features)
vask_link_runtime(features_progress_runtime_test vask_features vask_launcher vask_game_common vask_host vask_platform
  SDL2::SDL2)
