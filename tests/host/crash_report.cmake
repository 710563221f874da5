# The crash report: the symbol file's rules, lookup window and block trail
# (crash_report_test), and the report's text over a planted work RAM, the
# crash log's blocks and a bus-watchdog death in a child
# (crash_report_dump_test, with a descriptor and game layout of its own).
vask_gtest(host_crash_report_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/crash_report_test.cpp ${CMAKE_CURRENT_LIST_DIR}/crash_report_dump_test.cpp
  LABELS host
  TEMP_USER_DIR)
vask_link_runtime(host_crash_report_test vask_cpu vask_machine vask_sound vask_host vask_launcher vask_state
                  vask_platform SDL2::SDL2)
