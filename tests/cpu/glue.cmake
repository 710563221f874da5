vask_gtest(glue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/glue_fake.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_budget_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_detector_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_irq_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_state_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/glue_frame_test.cpp
  LIBS vask_cpu vask_host vask_state vask_platform
  LABELS cpu)
