# The crash report's symbol file rules, lookup window and block trail.
vask_gtest(host_crash_report_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/crash_report_test.cpp
  LIBS vask_host
  LABELS host
  TEMP_USER_DIR)
