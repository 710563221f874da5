# Game 2's widened menus: a canvas row's margins from the VDP state, and the
# frame preparation.
vask_bench(kd2_wide_menu_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kd2_wide_menu_bench.cpp)
vask_link_runtime(kd2_wide_menu_bench vask_kd2 vask_kd2_english_crc vask_kd2step_empty vask_kd2overlay_empty
  ${VASK_KD2_HOST_LIBS})
