# TestcartAOT's run diagnostics as child processes: the benchmark line, the
# picture hashes and the end-of-run state line, the frame log and the
# screenshot at exit, each case in a folder of its own under the build tree.
vask_gtest(testcart_diag_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testcart_diag_test.cpp
  LABELS host)
add_dependencies(testcart_diag_test TestcartAOT)
target_compile_definitions(testcart_diag_test PRIVATE
  VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
  VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
  VASK_DIAG_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/testcart/diag-work")
