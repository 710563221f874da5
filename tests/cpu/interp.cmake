# The 68000 interpreter: its edge cases and entry points, the public vectors
# (one program over every file of the vectors' folder, read at run time) and a
# differential against generated step code. All run on a flat test memory
# behind the guest accessors (interp_flat.cpp).
find_package(ZLIB REQUIRED)
add_library(vask_interp_flat STATIC ${CMAKE_CURRENT_LIST_DIR}/interp_flat.cpp)
target_include_directories(vask_interp_flat PUBLIC ${PROJECT_SOURCE_DIR})

vask_gtest(interp_vectors_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/interp_vectors_test.cpp ${PROJECT_SOURCE_DIR}/tests/generated/vector_file.cpp
  LABELS cpu m68k_suite)
vask_link_runtime(interp_vectors_test vask_interp_flat vask_cpu vask_host vask_state vask_platform vask_machine)
target_link_libraries(interp_vectors_test PRIVATE ZLIB::ZLIB)

# interp_test lists hook sites of its own (game_instruction_hook_site).
vask_gtest(interp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/interp_test.cpp
  LABELS cpu)
vask_link_runtime(interp_test vask_interp_flat vask_cpu vask_host vask_state vask_platform vask_machine)
