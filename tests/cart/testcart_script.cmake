# Input scripts driving TestcartAOT (and testcart_fixture) as child
# processes, each case in a folder of its own under the build tree that is its
# user folder and working folder.
vask_gtest(testcart_script_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testcart_script_test.cpp
  LABELS host state)
add_dependencies(testcart_script_test TestcartAOT testcart_fixture)
target_compile_definitions(testcart_script_test PRIVATE
  VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
  VASK_TESTCART_FIXTURE="$<TARGET_FILE:testcart_fixture>"
  VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
  VASK_SCRIPT_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/testcart/script-work")
