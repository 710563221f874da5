# Tests of the arithmetic, logic, shift, rotate and bit step bodies. Needs the
# targets and functions of this folder's CMakeLists (vask_vector_rows,
# vector_file.cpp, vector_run.cpp, vask_vector_groups) and
# vask_generate_step_module: include it at the end of that file.
#
# vask_arith_edge / vask_shift_edge: edge-case tables and exhaustive checks on
# rows generated from arith_edge.rows and shift_edge.rows.
# vask_arith_vectors: the vector groups of these instructions whose vectors
# differ in reasoned ways (the exact ones are in vector_groups.txt).
set(_as_dir ${CMAKE_CURRENT_LIST_DIR})

foreach(_as_rows arith_edge shift_edge)
  vask_generate_step_module(${_as_rows} PREFIX ${_as_rows} PARTS 4
    GEN_ARGS --prefix ${_as_rows} --rows ${_as_dir}/${_as_rows}.rows --quiet
    DEPENDS ${_as_dir}/${_as_rows}.rows
    COMPILE_OPTIONS -O1 -g0)
endforeach()

vask_gtest(vask_arith_edge
  SOURCES ${_as_dir}/arith_edge_test.cpp
  LIBS arith_edge vask_cpu
  LABELS generated)
vask_gtest(vask_shift_edge
  SOURCES ${_as_dir}/shift_edge_test.cpp
  LIBS shift_edge vask_cpu
  LABELS generated)

# <file> [<mask> <value>] per group, as in vector_groups.txt.
vask_vector_groups(av Arith arith_shift.cmake _as_registry _as_libs "ABCD.bin.gz" "SBCD.bin.gz")

vask_gtest(vask_arith_vectors
  SOURCES ${_as_dir}/arith_vectors_test.cpp ${_as_dir}/vector_file.cpp ${_as_dir}/vector_run.cpp ${_as_registry}
  LIBS ${_as_libs} vask_cpu vask_machine z
  LABELS generated m68k_suite)

# The cartridge routine arith_selftest in a minimal cartridge of its own, run
# on the step CPU by vask_arith_selftest (the assembler tools come from
# tests/cart).
if(VASK_M68K_AS AND VASK_M68K_LD AND VASK_M68K_OBJCOPY)
  set(_as_cart ${CMAKE_CURRENT_BINARY_DIR}/arith_cart)
  set(_as_cart_src ${_as_dir}/arith_selftest_cart.s ${PROJECT_SOURCE_DIR}/tests/cart/arith_selftest.s)
  add_custom_command(
    OUTPUT ${_as_cart}.bin
    COMMAND ${VASK_M68K_AS} -m68000 -o ${_as_cart}_main.o ${_as_dir}/arith_selftest_cart.s
    COMMAND ${VASK_M68K_AS} -m68000 -o ${_as_cart}_selftest.o ${PROJECT_SOURCE_DIR}/tests/cart/arith_selftest.s
    COMMAND ${VASK_M68K_LD} -Ttext=0 -e _start -o ${_as_cart}.elf ${_as_cart}_main.o ${_as_cart}_selftest.o
    COMMAND ${VASK_M68K_OBJCOPY} -O binary --pad-to=0x2000 ${_as_cart}.elf ${_as_cart}.bin
    DEPENDS ${_as_cart_src}
    COMMENT "Assembling the arith_selftest cartridge"
    VERBATIM)
  vask_generate_step_module(arith_cart PREFIX arith_cart PARTS 4
    GEN_ARGS --prefix arith_cart --image ${_as_cart}.bin --base 0 --size 2000 --dense 200:2000 --quiet
    DEPENDS ${_as_cart}.bin
    COMPILE_OPTIONS -O1 -g0)
  vask_gtest(vask_arith_selftest
    SOURCES ${_as_dir}/arith_selftest_test.cpp
    LIBS arith_cart vask_cpu
    LABELS generated)
  target_compile_definitions(vask_arith_selftest PRIVATE ARITH_CART_IMAGE="${_as_cart}.bin")
endif()
