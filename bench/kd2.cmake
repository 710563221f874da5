# The game-2 retire hook on the synthetic game-2 program (its modules and
# libraries: tests/kd2/CMakeLists.txt), driven by the end-to-end host.
vask_bench(kd2_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kd2_bench.cpp)
target_compile_definitions(kd2_bench PRIVATE VASK_KD2_SYNTH_IMAGE="${VASK_KD2_SYNTH_IMAGE}")
vask_link_runtime(kd2_bench ${VASK_KD2_SYNTH_LIBS} vask_e2e_host)
# One smoke run leaves nothing new in the build tree (alone, so that no
# other test's files count).
add_test(NAME kd2_bench_leaves_the_build_tree
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/build_tree_unchanged.sh ${CMAKE_BINARY_DIR}
          $<TARGET_FILE:kd2_bench> --benchmark_min_time=0)
set_tests_properties(kd2_bench_leaves_the_build_tree PROPERTIES RUN_SERIAL TRUE LABELS bench_smoke)
