# The launcher's start-up sweep of killed runs' temporaries: every folder it
# writes into, and writers killed at random followed by the sweep.
vask_gtest(launcher_sweep_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sweep_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
