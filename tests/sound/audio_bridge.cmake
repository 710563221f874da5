vask_gtest(audio_bridge_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_bridge_test.cpp
  LIBS vask_sound
  LABELS sound)
