# The drain against recording stand-ins of the chips (mixer_replay_test
# defines the glue, PSG and enhanced-path functions itself, so the library's
# own are not linked), and with the real chips and the click detector.
vask_gtest(mixer_replay_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixer_replay_test.cpp
  LIBS vask_sound vask_state
  LABELS sound)
vask_gtest(mixer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixer_test.cpp
  LIBS vask_sound vask_state
  LABELS sound)
vask_gtest(observability_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/observability_test.cpp
  LIBS vask_sound
  LABELS sound)
