# Generator throughput (rows per second).
vask_bench(gen_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gen_bench.cpp $<TARGET_OBJECTS:vask_gen_core>
  LIBS vask_cpu vask_machine vask_platform)

# Generation and compile time of dense synthetic images' step modules: a
# 256 KiB one and a game-sized 2.5 MiB one (the size of game 2's image). Not
# built by default; bench/gen_compile_time.sh builds and times them.
add_executable(vask_gen_bench_image EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gen_bench_image.cpp)
target_include_directories(vask_gen_bench_image PRIVATE ${PROJECT_SOURCE_DIR})
foreach(_kib_size 256:40000 2560:280000)
  string(REPLACE ":" ";" _kib_size ${_kib_size})
  list(GET _kib_size 0 _kib)
  list(GET _kib_size 1 _size)
  set(_dense_img ${CMAKE_CURRENT_BINARY_DIR}/dense${_kib}.bin)
  add_custom_command(OUTPUT ${_dense_img}
    COMMAND vask_gen_bench_image ${_kib} ${_dense_img}
    DEPENDS vask_gen_bench_image
    VERBATIM)
  vask_generate_step_module(vask_bench_dense${_kib} PREFIX dense${_kib} SLICES 4 EXCLUDE_FROM_ALL
    GEN_ARGS --prefix dense${_kib} --image ${_dense_img} --base 0 --size ${_size} --dense 200:${_size} --quiet
    DEPENDS ${_dense_img})
endforeach()
