# Run diagnostics on the test's own data: the frame-log line, the VRAM dump's
# table addresses, where an input-script dump may go (a descriptor and game
# layout of its own).
vask_gtest(host_run_diagnostics_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_diagnostics_test.cpp
  LABELS host
  TEMP_USER_DIR)
vask_link_runtime(host_run_diagnostics_test vask_cpu vask_machine vask_sound vask_host vask_launcher vask_state
                  vask_platform SDL2::SDL2)
