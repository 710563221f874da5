# The end-to-end cartridge's frame rate (cartridge and its libraries: tests/cart/e2e.cmake).
vask_bench(e2e_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_bench.cpp TEMP_USER_DIR)
target_compile_definitions(e2e_bench PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(e2e_bench ${VASK_E2E_LIBS})
