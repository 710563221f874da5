# The pickers and the picker self-test over stand-in dialog programs.
vask_gtest(launcher_pickers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pickers_test.cpp
  LIBS vask_launcher
  LABELS launcher)
