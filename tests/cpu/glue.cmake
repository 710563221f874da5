vask_gtest(glue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/glue_fake.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_budget_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_detector_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_irq_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_state_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_frame_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_retire_test.cpp
  LIBS vask_cpu vask_host vask_state vask_platform vask_machine
  LABELS cpu
  TEMP_USER_DIR)
# The retire step with the register check built in, whatever the build.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/glue_retire_test.cpp
  TARGET_DIRECTORY glue_test PROPERTIES COMPILE_DEFINITIONS VASK_CPU_CHANGED_CHECK=1)

# The glue inside the real machine frame loop and memory map.
vask_gtest(glue_machine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/glue_machine_test.cpp
  LABELS cpu
  TEMP_USER_DIR)
vask_link_runtime(glue_machine_test vask_cpu vask_machine vask_sound vask_host vask_state vask_platform)

