# The machine-state blob on the end-to-end cartridge (its libraries: tests/cart/e2e.cmake).
vask_bench(rb_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/rb_bench.cpp TEMP_USER_DIR)
target_compile_definitions(rb_bench PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(rb_bench ${VASK_E2E_LIBS})
