# The 68000 interpreter: a dense loop, and the cartridge driven by it
# (cartridge and its libraries: tests/cart/e2e.cmake).
vask_bench(interp_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/interp_bench.cpp)
target_compile_definitions(interp_bench PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(interp_bench ${VASK_E2E_LIBS})
