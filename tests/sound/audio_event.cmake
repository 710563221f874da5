vask_gtest(audio_event_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_event_test.cpp
  LIBS vask_sound
  LABELS sound)
