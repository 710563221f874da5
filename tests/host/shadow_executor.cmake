# The enhanced-FM shadow executor, its set-up and exit handler, over the real
# worker and the real chips (also in the ThreadSanitizer build).
vask_gtest(shadow_executor_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shadow_executor_test.cpp
  LABELS host sound tsan)
vask_link_runtime(shadow_executor_test vask_host vask_sound vask_state vask_platform)
add_dependencies(tsan_tests shadow_executor_test)
