# The frame blend and the flash limiter on frames in memory.
vask_gtest(launcher_frame_filters_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_filters_test.cpp
  LIBS vask_launcher
  LABELS launcher)
