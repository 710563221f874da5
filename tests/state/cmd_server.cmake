# The debug command server: its member readers, escaper and reply builder in
# process; the server itself in TestcartAOT children over a loopback socket.
vask_gtest(cmd_server_json_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmd_server_json_test.cpp
  LIBS vask_state
  LABELS state)

vask_gtest(cmd_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmd_server_test.cpp
  LABELS state)
add_dependencies(cmd_server_test TestcartAOT testcart_fixture)
target_compile_definitions(cmd_server_test PRIVATE
  VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
  VASK_TESTCART_FIXTURE="$<TARGET_FILE:testcart_fixture>"
  VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
  VASK_TEST_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/cmd_server_work")

# The frame history, snapshots, VDP event read and write traces in process,
# on an idle machine, through a loopback client of a server the test polls.
vask_gtest(cmd_server_history_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmd_server_history_test.cpp
  LABELS state
  TEMP_USER_DIR)
vask_link_runtime(cmd_server_history_test vask_cpu vask_machine vask_sound vask_host vask_launcher vask_state vask_platform)
