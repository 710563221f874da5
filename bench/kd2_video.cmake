# Game 2's video table per frame (the producer's rows and the frame's end:
# the widened menu frame, battle frames with RAM still or written before
# every row), and the battlefield model's terrain prediction and healing
# search on the battle fixture. A failed check makes the run exit 1.
vask_bench(kd2_video_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kd2_video_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/kd2/kd2_battle_fixture.cpp ${PROJECT_SOURCE_DIR}/tests/kd2/kd2_objects_fixture.cpp)
vask_link_runtime(kd2_video_bench vask_kd2 vask_kd2_english_crc vask_kd2step_empty vask_kd2overlay_empty
  ${VASK_KD2_HOST_LIBS})
# The smoke run fails when a check fails: with the battle fixture broken on
# purpose the battle frame is refused, and the run must say so and exit 1.
add_test(NAME kd2_video_bench_fails_on_a_broken_fixture
  COMMAND sh -c "out=$(\"$0\" --break-battle-fixture --benchmark_min_time=0 --benchmark_filter=BM_BattleFrame 2>&1); code=$?; echo \"$out\"; [ $code -eq 1 ] && echo \"$out\" | grep -q 'the battle frame was not accepted'"
    $<TARGET_FILE:kd2_video_bench>)
set_tests_properties(kd2_video_bench_fails_on_a_broken_fixture PROPERTIES LABELS "bench_smoke")
