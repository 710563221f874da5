# The simulation step on the whole machine against cart_run (run as a process).
vask_gtest(sim_step_cart_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_step_cart_test.cpp
  LABELS host machine
  TEMP_USER_DIR)
target_compile_definitions(sim_step_cart_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
                           VASK_CART_RUN="$<TARGET_FILE:cart_run>")
add_dependencies(sim_step_cart_test cart_run)
vask_link_runtime(sim_step_cart_test ${VASK_E2E_LIBS})
