# The end-to-end cartridge's frame rate in the step form and in its
# whole-function form (units vask_gamefunc: tests/cart/e2e.cmake).
vask_bench(func_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/func_bench.cpp LIBS vask_gamefunc TEMP_USER_DIR)
target_compile_definitions(func_bench PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(func_bench ${VASK_E2E_LIBS})

# Generation and compile time of the whole-function form of a dense 2.5 MiB
# synthetic image of routines (gen_bench_code_image): not built by default;
# bench/func_compile_time.sh builds and times it.
set(_code_img ${CMAKE_CURRENT_BINARY_DIR}/code2560.bin)
add_custom_command(OUTPUT ${_code_img}
  COMMAND vask_gen_bench_image 2560 ${_code_img} code
  DEPENDS vask_gen_bench_image
  VERBATIM)
vask_generate_func_units(vask_bench_func2560 PREFIX func2560
  GEN_ARGS --prefix func2560 --image ${_code_img} --base 0 --size 280000 --dense 200:280000 --quiet
  DEPENDS ${_code_img})
set_target_properties(vask_bench_func2560 PROPERTIES EXCLUDE_FROM_ALL TRUE)
