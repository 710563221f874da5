# Controller profiles and the binding of gamepad players to polled
# controllers, over host records in temporary working folders.
vask_gtest(launcher_pad_profiles_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pad_profiles_test.cpp
  LIBS vask_launcher
  LABELS launcher)
