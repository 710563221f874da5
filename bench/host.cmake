# The host's cost per frame beyond the machine: row sinks, colour model,
# upload, draw and present, frame input, and the cartridge's frame through
# the runner's sinks (cartridge and its libraries: tests/cart/e2e.cmake).
vask_bench(host_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_bench.cpp TEMP_USER_DIR)
target_compile_definitions(host_bench PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(host_bench ${VASK_E2E_LIBS})
target_link_libraries(host_bench PRIVATE SDL2::SDL2)
set(_host_bench_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _host_bench_env ASAN_OPTIONS=detect_leaks=0)  # Mesa's unloaded driver
endif()
# Its shown window takes the display's keyboard focus: it waits for the tests
# that type into windows.
set_tests_properties(host_bench_smoke PROPERTIES ENVIRONMENT "${_host_bench_env}" RESOURCE_LOCK x_display)
