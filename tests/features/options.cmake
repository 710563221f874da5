# The display option store: its file reader and writer (with a size-limited
# child), the runtime options and the mod wrapper over a recording provider.
vask_gtest(features_options_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_options_test.cpp
  LIBS vask_features vask_host vask_platform
  LABELS features)
