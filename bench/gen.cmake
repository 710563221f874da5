# Generator throughput (rows per second).
vask_bench(gen_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gen_bench.cpp $<TARGET_OBJECTS:vask_gen_core>
  LIBS vask_cpu vask_machine vask_platform)

# Compile time of a dense 256 KiB synthetic image's step module: not built by
# default; bench/gen_compile_time.sh builds and times it.
add_executable(vask_gen_bench_image EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gen_bench_image.cpp)
target_include_directories(vask_gen_bench_image PRIVATE ${PROJECT_SOURCE_DIR})
set(_dense_img ${CMAKE_CURRENT_BINARY_DIR}/dense256.bin)
add_custom_command(OUTPUT ${_dense_img}
  COMMAND vask_gen_bench_image 256 ${_dense_img}
  DEPENDS vask_gen_bench_image
  VERBATIM)
vask_generate_step_module(vask_bench_dense256 PREFIX dense256
  GEN_ARGS --prefix dense256 --image ${_dense_img} --base 0 --size 40000 --dense 200:40000 --quiet
  DEPENDS ${_dense_img})
set_target_properties(vask_bench_dense256 PROPERTIES EXCLUDE_FROM_ALL TRUE)
