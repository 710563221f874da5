# The 68000 interpreter: its edge cases and entry points, the public vectors
# (one program over every file of the vectors' folder, read at run time) and a
# differential against generated step code. All run on a flat test memory
# behind the guest accessors (interp_flat.cpp).
find_package(ZLIB REQUIRED)
# The layout is a member of its own, so that a program with generated
# whole-function units takes theirs instead.
add_library(vask_interp_flat STATIC ${CMAKE_CURRENT_LIST_DIR}/interp_flat.cpp ${CMAKE_CURRENT_LIST_DIR}/interp_flat_layout.cpp)
target_include_directories(vask_interp_flat PUBLIC ${PROJECT_SOURCE_DIR})

vask_gtest(interp_vectors_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/interp_vectors_test.cpp ${PROJECT_SOURCE_DIR}/tests/generated/vector_file.cpp
  LABELS cpu m68k_suite)
vask_link_runtime(interp_vectors_test vask_interp_flat vask_cpu vask_host vask_state vask_platform vask_machine)
target_link_libraries(interp_vectors_test PRIVATE ZLIB::ZLIB)

# interp_test defines a dispatch unit of its own (hook sites, no rows).
vask_gtest(interp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/interp_test.cpp
  LABELS cpu)
vask_link_runtime(interp_test vask_interp_flat vask_cpu vask_host vask_state vask_platform vask_machine)

# The differential: a seeded stream of random instructions (vask_interp_diff_rows)
# translated into the step module interp_diff and run by both tiers.
add_executable(vask_interp_diff_rows ${CMAKE_CURRENT_LIST_DIR}/interp_diff_rows.cpp)
target_include_directories(vask_interp_diff_rows PRIVATE ${PROJECT_SOURCE_DIR})
vask_link_runtime(vask_interp_diff_rows vask_cpu vask_machine vask_platform)
set(_diff_rows ${CMAKE_CURRENT_BINARY_DIR}/interp_diff.rows)
add_custom_command(
  OUTPUT ${_diff_rows}
  COMMAND vask_interp_diff_rows 0x5EED68000 6000 ${_diff_rows}
  DEPENDS vask_interp_diff_rows
  COMMENT "Seeded instruction stream for the interpreter differential"
  VERBATIM)
vask_generate_step_module(interp_diff PREFIX interp_diff PARTS 4
  GEN_ARGS --prefix interp_diff --rows ${_diff_rows} --quiet
  DEPENDS ${_diff_rows}
  COMPILE_OPTIONS -O1 -g0)
vask_gtest(interp_diff_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/interp_diff_test.cpp
  LABELS cpu)
vask_link_runtime(interp_diff_test interp_diff vask_interp_flat vask_cpu vask_host vask_state vask_platform vask_machine)
