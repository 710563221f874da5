# The rollback determinism probe: settings and the stack scan in process;
# TestcartAOT children through the runner's frame loop; children of its own on
# the end-to-end cartridge in a test loop with a rewind view of the test's
# own, which takes the place of the module's.
vask_gtest(rb_probe_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rb_probe_test.cpp
  LABELS state machine generated
  TEMP_USER_DIR)
add_dependencies(rb_probe_test TestcartAOT)
target_compile_definitions(rb_probe_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
                           VASK_TESTCART="$<TARGET_FILE:TestcartAOT>")
vask_link_runtime(rb_probe_test ${VASK_E2E_LIBS})
