# hd_gpu_check: the end-to-end cartridge's recorded frames through the HD
# OpenGL renderer in a hidden window (Mesa's software rasteriser), read back
# against the native frames at scales 1, 2, 3 and 5; skipped (exit code 77)
# without a display.
add_executable(hd_gpu_check ${CMAKE_CURRENT_LIST_DIR}/hd_gpu_check.cpp)
target_include_directories(hd_gpu_check PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(hd_gpu_check PRIVATE VASK_E2E_IMAGE="${VASK_E2E_IMAGE}")
vask_link_runtime(hd_gpu_check ${VASK_E2E_LIBS})
target_link_libraries(hd_gpu_check PRIVATE SDL2::SDL2)
add_test(NAME hd_gpu_check COMMAND sh ${VASK_WITH_USER_DIR} $<TARGET_FILE:hd_gpu_check> --frames 240)
set(_hd_check_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _hd_check_env ASAN_OPTIONS=detect_leaks=0)
endif()
set_tests_properties(hd_gpu_check PROPERTIES LABELS "cart;machine" SKIP_RETURN_CODE 77
                     ENVIRONMENT "${_hd_check_env}")
set_tests_properties(hd_gpu_check PROPERTIES RESOURCE_LOCK x_display)
