# The launcher's background job over fake host callbacks run on the real
# detached worker: every kind's results and texts, progress and the spinner,
# the toolchain flow, the import's checks, and a second launcher session
# meeting the first session's worker. Shares the job record across threads.
vask_gtest(launcher_job_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/job_test.cpp
  LIBS vask_launcher
  LABELS launcher tsan)
add_dependencies(tsan_tests launcher_job_test)
