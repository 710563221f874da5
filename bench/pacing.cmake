# Paced frames over the end-to-end cartridge (its libraries: tests/cart/e2e.cmake);
# the smoke run paces 10 frames a path.
vask_bench(pacing_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pacing_bench.cpp TEMP_USER_DIR)
target_compile_definitions(pacing_bench PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(pacing_bench ${VASK_E2E_LIBS} vask_launcher)
set_tests_properties(pacing_bench_smoke PROPERTIES ENVIRONMENT "PACING_BENCH_FRAMES=10")
