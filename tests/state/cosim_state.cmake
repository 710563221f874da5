# The co-simulation hash and the fault injector on the end-to-end cartridge.
vask_gtest(cosim_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cosim_state_test.cpp
  LABELS state machine generated
  TEMP_USER_DIR)
target_compile_definitions(cosim_state_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(cosim_state_test ${VASK_E2E_LIBS})
