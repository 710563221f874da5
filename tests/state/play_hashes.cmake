# Normal play pinned: the cartridge and the synthetic game-1 and game-2
# programs, 3,000 frames each as processes, against the pictures, replay
# hashes, digests and state file recorded for them: what the guest does,
# frame by frame, whatever changes in how the step form runs it.
if(TARGET TestcartAOT AND TARGET Vaskorin1AOT_synth AND TARGET kd2_synth_run)
  vask_gtest(play_hashes_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/play_hashes_test.cpp
    LABELS state cart kd1 kd2
    TEMP_USER_DIR)
  target_link_libraries(play_hashes_test PRIVATE vask_test_support)
  add_dependencies(play_hashes_test TestcartAOT Vaskorin1AOT_synth kd2_synth_run)
  target_compile_definitions(play_hashes_test PRIVATE
    VASK_TESTCART="$<TARGET_FILE:TestcartAOT>" VASK_E2E_IMAGE="${VASK_E2E_IMAGE}"
    VASK_KD1_SYNTH_RUN="$<TARGET_FILE:Vaskorin1AOT_synth>" VASK_KD1_SYNTH_IMAGE="${VASK_KD1_SYNTH_IMAGE}"
    VASK_KD2_SYNTH_RUN="$<TARGET_FILE:kd2_synth_run>" VASK_KD2_SYNTH_IMAGE="${VASK_KD2_SYNTH_IMAGE}"
    VASK_PLAY_HASHES_DIR="${CMAKE_CURRENT_BINARY_DIR}/play_hashes")
endif()
