# Feedback replay recording on the end-to-end cartridge (its libraries:
# tests/cart/e2e.cmake).
vask_bench(replay_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/replay_bench.cpp TEMP_USER_DIR)
target_compile_definitions(replay_bench PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(replay_bench ${VASK_E2E_LIBS})
