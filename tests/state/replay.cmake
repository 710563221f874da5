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

# The recorder in one process on the end-to-end cartridge, under a descriptor
# of the test's own (the cartridge's adapter with a startup context).
vask_gtest(replay_record_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/replay_record_test.cpp
  LABELS state
  TEMP_USER_DIR)
target_compile_definitions(replay_record_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(replay_record_test vask_e2e_adapter vask_e2e_host vask_gamestep vask_gameram vask_cpu vask_machine
                  vask_sound vask_host vask_launcher vask_state vask_platform)

# Playback in one process on the end-to-end cartridge: the recorded mods into
# a fake provider, riziderazus captured and freed (descriptor of its own).
vask_gtest(replay_playback_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/replay_playback_test.cpp
  LABELS state
  TEMP_USER_DIR)
target_compile_definitions(replay_playback_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(replay_playback_test vask_e2e_adapter vask_e2e_host vask_gamestep vask_gameram vask_cpu vask_machine
                  vask_sound vask_host vask_launcher vask_state vask_platform)
