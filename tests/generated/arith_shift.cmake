# Tests of the arithmetic, logic, shift, rotate and bit step bodies. Needs the
# targets and functions of this folder's CMakeLists (vask_vector_rows,
# vector_file.cpp, vector_run.cpp, vask_vector_group_module) and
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
set(_as_groups "ABCD.bin.gz" "SBCD.bin.gz")
set(_as_vec "${VASK_TESTDATA_DIR}/m68000")
set(_as_decls "")
set(_as_entries "")
set(_as_libs "")
set(_as_count 0)
if(IS_DIRECTORY "${_as_vec}")
  foreach(_as_line IN LISTS _as_groups)
    string(REPLACE " " ";" _as_f "${_as_line}")
    list(LENGTH _as_f _as_nf)
    list(GET _as_f 0 _as_file)
    set(_as_mask 0)
    set(_as_value 0)
    if(_as_nf EQUAL 3)
      list(GET _as_f 1 _as_mask)
      list(GET _as_f 2 _as_value)
    endif()
    string(REGEX REPLACE "\\.bin\\.gz$" "" _as_stem "${_as_file}")
    string(MAKE_C_IDENTIFIER "av_${_as_stem}_${_as_mask}_${_as_value}" _as_prefix)
    string(TOLOWER "${_as_prefix}" _as_prefix)
    set(_as_label "${_as_stem}")
    if(NOT _as_mask STREQUAL "0")
      set(_as_label "${_as_stem} ${_as_mask}=${_as_value}")
    endif()
    vask_vector_group_module(${_as_prefix} ${_as_vec}/${_as_file} ${_as_mask} ${_as_value})
    list(APPEND _as_libs ${_as_prefix})
    string(APPEND _as_decls "extern const StepOperation ${_as_prefix}_rows[];\nextern const uint64_t ${_as_prefix}_row_count;\n")
    string(APPEND _as_entries "    {\"${_as_label}\", \"${_as_file}\", 0x${_as_mask}u, 0x${_as_value}u, ${_as_prefix}_rows, &${_as_prefix}_row_count},\n")
    math(EXPR _as_count "${_as_count} + 1")
  endforeach()
endif()
if(_as_count EQUAL 0)
  set(_as_entries "    {\"\", \"\", 0u, 0u, nullptr, nullptr},\n")
endif()
set(_as_registry ${CMAKE_CURRENT_BINARY_DIR}/arith_vector_groups.gen.cpp)
file(CONFIGURE OUTPUT ${_as_registry} CONTENT
"// Vector groups of the arithmetic and shift runner (configured from arith_shift.cmake).
#include \"tests/generated/vector_groups.h\"

${_as_decls}
extern const VectorGroup kArithVectorGroups[];
extern const size_t kArithVectorGroupCount;
extern const char* const kArithVectorDir;
const VectorGroup kArithVectorGroups[] = {
${_as_entries}};
const size_t kArithVectorGroupCount = ${_as_count};
const char* const kArithVectorDir = \"${_as_vec}\";
")

vask_gtest(vask_arith_vectors
  SOURCES ${_as_dir}/arith_vectors_test.cpp ${_as_dir}/vector_file.cpp ${_as_dir}/vector_run.cpp ${_as_registry}
  LIBS ${_as_libs} vask_cpu z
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
