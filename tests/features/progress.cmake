# Saved progress: the store and its file (refusals, every truncation and bit
# flip, killed writers), stage password detection and the password-screen
# replay on a synthetic image with our own codes.
vask_gtest(features_progress_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/progress_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/progress_session_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/progress_replay_test.cpp
  LIBS vask_features vask_host vask_platform
  LABELS features)
