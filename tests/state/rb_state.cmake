# The machine-state blob: on the end-to-end cartridge (its libraries:
# tests/cart/e2e.cmake), and on an idle machine under a descriptor without
# game-section entries.
vask_gtest(rb_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rb_state_test.cpp
  LABELS state machine generated
  TEMP_USER_DIR)
target_compile_definitions(rb_state_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(rb_state_test ${VASK_E2E_LIBS})

vask_gtest(rb_blank_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rb_blank_test.cpp
  LABELS state
  TEMP_USER_DIR)
vask_link_runtime(rb_blank_test vask_cpu vask_machine vask_sound vask_host vask_state vask_platform)
