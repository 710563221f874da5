# Input scripts: the loader over small files in the test's own user folder,
# the tick against a fake guest memory (a failed assertion in a death test).
vask_gtest(input_script_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_script_test.cpp
  LABELS state
  TEMP_USER_DIR)
vask_link_runtime(input_script_test vask_cpu vask_machine vask_sound vask_host vask_state vask_platform)
