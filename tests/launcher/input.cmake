# The launcher model's controller operations from host records through the
# set-up: sources over profiles and offers, the Genesis pad sync with pads
# polled from SDL virtual joysticks, the capture state machine with the PSX
# map-all, pad modes, clamps, resets and labels.
vask_gtest(launcher_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  LIBS vask_launcher
  LABELS launcher)
