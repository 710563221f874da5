# Vector groups of the moves and line-4 operations whose vectors differ from
# this system in reasoned ways (undefined flags the step bodies fix, STOP's
# program counter, the trace bit in a rerun, extension words a user-mode
# vector never lists). They run in vask_move_vectors, which names the reason
# for every difference it accepts and fails on any other. Needs the targets and
# functions of this folder's CMakeLists (vask_vector_rows, vector_file.cpp,
# vector_run.cpp, vask_vector_groups): include it at its end.
vask_vector_groups(mv Move move.cmake _mv_registry _mv_libs
  NBCD.bin.gz CHK.bin.gz STOP.bin.gz MOVEfromSR.bin.gz MOVEtoSR.bin.gz)

vask_gtest(vask_move_vectors
  SOURCES gen_move_vectors_test.cpp vector_file.cpp vector_run.cpp ${_mv_registry}
  LIBS ${_mv_libs} vask_cpu vask_machine z
  LABELS generated m68k_suite)

# The edge-case table's instructions, translated like any row list.
vask_generate_step_module(mv_edge PREFIX mv_edge PARTS 1
  GEN_ARGS --prefix mv_edge --rows ${CMAKE_CURRENT_SOURCE_DIR}/gen_move_edge.rows --quiet
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gen_move_edge.rows)
vask_gtest(vask_move_edge
  SOURCES gen_move_edge_test.cpp
  LIBS mv_edge vask_cpu
  LABELS generated)
