# bench/compare_speed.sh: the short form (the working tree's three runs, 100
# frames each, no second build, no ratio) keeps the script working. e2e_bench
# is this folder's own (e2e.cmake, read after this fragment).
if(TARGET cart_run AND TARGET kd2_synth_run)
  add_test(NAME compare_speed_short COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/compare_speed.sh --short ${CMAKE_BINARY_DIR})
  set_tests_properties(compare_speed_short PROPERTIES LABELS "bench_smoke")
endif()
