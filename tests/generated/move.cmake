# Vector groups of the moves and line-4 operations whose vectors differ from
# this system in reasoned ways (undefined flags the step bodies fix, STOP's
# program counter, the trace bit in a rerun, extension words a user-mode
# vector never lists). They run in vask_move_vectors, which names the reason
# for every difference it accepts and fails on any other. Needs the targets and
# functions of this folder's CMakeLists (vask_vector_rows, vector_file.cpp,
# vector_run.cpp, vask_vector_group_module): include it at its end.
set(_mv_files NBCD.bin.gz CHK.bin.gz STOP.bin.gz MOVEfromSR.bin.gz MOVEtoSR.bin.gz)
set(_mv_dir "${VASK_TESTDATA_DIR}/m68000")
set(_mv_decls "")
set(_mv_entries "")
set(_mv_libs "")
set(_mv_count 0)
if(IS_DIRECTORY "${_mv_dir}")
  foreach(_file IN LISTS _mv_files)
    string(REGEX REPLACE "\\.bin\\.gz$" "" _stem "${_file}")
    string(MAKE_C_IDENTIFIER "mv_${_stem}" _prefix)
    string(TOLOWER "${_prefix}" _prefix)
    vask_vector_group_module(${_prefix} ${_mv_dir}/${_file} 0 0)
    list(APPEND _mv_libs ${_prefix})
    string(APPEND _mv_decls "extern const StepOperation ${_prefix}_rows[];\nextern const uint64_t ${_prefix}_row_count;\n")
    string(APPEND _mv_entries "    {\"${_stem}\", \"${_file}\", 0u, 0u, ${_prefix}_rows, &${_prefix}_row_count},\n")
    math(EXPR _mv_count "${_mv_count} + 1")
  endforeach()
endif()
if(_mv_count EQUAL 0)
  set(_mv_entries "    {\"\", \"\", 0u, 0u, nullptr, nullptr},\n")
endif()
set(_mv_registry ${CMAKE_CURRENT_BINARY_DIR}/move_vector_groups.gen.cpp)
file(CONFIGURE OUTPUT ${_mv_registry} CONTENT
"// Vector groups of the move and line-4 runner (configured from move.cmake).
#include \"tests/generated/vector_groups.h\"

${_mv_decls}
extern const VectorGroup kMoveVectorGroups[];
extern const size_t kMoveVectorGroupCount;
extern const char* const kMoveVectorDir;
const VectorGroup kMoveVectorGroups[] = {
${_mv_entries}};
const size_t kMoveVectorGroupCount = ${_mv_count};
const char* const kMoveVectorDir = \"${_mv_dir}\";
")

vask_gtest(vask_move_vectors
  SOURCES gen_move_vectors_test.cpp vector_file.cpp vector_run.cpp ${_mv_registry}
  LIBS ${_mv_libs} vask_cpu z
  LABELS generated m68k_suite)

# The edge-case table's instructions, translated like any row list.
vask_generate_step_module(mv_edge PREFIX mv_edge PARTS 1
  GEN_ARGS --prefix mv_edge --rows ${CMAKE_CURRENT_SOURCE_DIR}/gen_move_edge.rows --quiet
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gen_move_edge.rows)
vask_gtest(vask_move_edge
  SOURCES gen_move_edge_test.cpp
  LIBS mv_edge vask_cpu
  LABELS generated)
