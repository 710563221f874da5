# The whole-function dispatch runtime and the dispatch-miss floor on the flat
# test memory (interp_flat.cpp); the floor's routines are assembled from
# fixtures/dispatch_floor.s. The program defines its own dispatch and cycles
# tables.
find_program(VASK_M68K_AS m68k-linux-gnu-as)
find_program(VASK_M68K_OBJCOPY m68k-linux-gnu-objcopy)
if(NOT VASK_M68K_AS OR NOT VASK_M68K_OBJCOPY)
  message(FATAL_ERROR "the dispatch tests need m68k-linux-gnu-as and -objcopy (binutils-m68k-linux-gnu; scripts/setup)")
endif()

set(_floor_src ${CMAKE_CURRENT_LIST_DIR}/fixtures/dispatch_floor.s)
set(_floor_obj ${CMAKE_CURRENT_BINARY_DIR}/dispatch_floor.o)
set(_floor_bin ${CMAKE_CURRENT_BINARY_DIR}/dispatch_floor.bin)
add_custom_command(
  OUTPUT ${_floor_bin}
  COMMAND ${VASK_M68K_AS} -m68000 --register-prefix-optional --fatal-warnings -o ${_floor_obj} ${_floor_src}
  COMMAND ${VASK_M68K_OBJCOPY} -O binary -j .text ${_floor_obj} ${_floor_bin}
  DEPENDS ${_floor_src}
  COMMENT "Assembling the dispatch-floor fixture")
add_custom_target(dispatch_floor_fixture DEPENDS ${_floor_bin})

vask_gtest(dispatch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
  LABELS cpu
  TEMP_USER_DIR)
vask_link_runtime(dispatch_test vask_interp_flat vask_cpu vask_host vask_state vask_platform vask_machine)
add_dependencies(dispatch_test dispatch_floor_fixture)
target_compile_definitions(dispatch_test PRIVATE VASK_DISPATCH_FLOOR_BIN="${_floor_bin}")
