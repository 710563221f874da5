# The game-1 retire hook on the synthetic game-1 program (its modules and
# libraries: tests/kd1/CMakeLists.txt), driven by the end-to-end host.
vask_bench(kd1_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kd1_bench.cpp TEMP_USER_DIR)
target_compile_definitions(kd1_bench PRIVATE VASK_KD1_SYNTH_IMAGE="${VASK_KD1_SYNTH_IMAGE}")
vask_link_runtime(kd1_bench ${VASK_KD1_SYNTH_LIBS} vask_e2e_host)
