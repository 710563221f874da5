# The snapshot ring alone; save slots, thumbnails, the slot menu and the rewind
# history on the end-to-end cartridge, in one
# process with a descriptor of the test's own (its snapshot refusal switched
# between none and the games' own text).
vask_gtest(local_states_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_states_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rbe_snap_ring_test.cpp
  LABELS state
  TEMP_USER_DIR)
target_compile_definitions(local_states_test PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(local_states_test vask_e2e_adapter vask_e2e_host vask_gamestep vask_gameram vask_cpu vask_machine
                  vask_sound vask_host vask_launcher vask_game_common vask_state vask_platform SDL2::SDL2)
target_link_options(local_states_test PRIVATE -Wl,--wrap=fsync)
