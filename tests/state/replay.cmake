# The replay writer with its real thread (label tsan: the ring is shared with
# the writer thread).
vask_gtest(replay_writer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/replay_writer_test.cpp
  LABELS state tsan
  TEMP_USER_DIR)
vask_link_runtime(replay_writer_test vask_state vask_host vask_platform)
target_include_directories(replay_writer_test PRIVATE ${VASK_XXHASH_INCLUDE})
target_link_libraries(replay_writer_test PRIVATE ${VASK_XXHASH_LIB})
add_dependencies(tsan_tests replay_writer_test)
