# Game 2's video table per frame (the producer's rows and the frame's end),
# and the battlefield model's terrain prediction and healing search on the
# battle fixture.
vask_bench(kd2_video_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kd2_video_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/kd2/kd2_battle_fixture.cpp ${PROJECT_SOURCE_DIR}/tests/kd2/kd2_objects_fixture.cpp)
vask_link_runtime(kd2_video_bench vask_kd2 vask_kd2_english_crc vask_kd2step_empty vask_kd2overlay_empty
  ${VASK_KD2_HOST_LIBS})
