# The runner's files on the end-to-end cartridge: SRAM persistence, direct
# state files and screenshots (runner_files_test), and the boundary state path
# under a descriptor with a state backend (runner_boundary_test). Each program
# defines its own descriptor, so neither links the cartridge's (vask_e2e).
set(_runner_files_libs vask_e2e_adapter vask_e2e_host vask_gamestep vask_gameram vask_cpu vask_machine vask_sound
    vask_host vask_launcher vask_state vask_platform SDL2::SDL2)
foreach(_t runner_files_test runner_boundary_test)
  vask_gtest(${_t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_t}.cpp
    LABELS host
    TEMP_USER_DIR)
  target_compile_definitions(${_t} PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
  vask_link_runtime(${_t} ${_runner_files_libs})
endforeach()
foreach(_t runner_files_test runner_boundary_test)
  target_link_options(${_t} PRIVATE -Wl,--wrap=fsync)
endforeach()
target_link_options(runner_files_test PRIVATE -Wl,--wrap=rename)
