# HD raster recorder: its calls, limits, slots and caches, the composition
# rule, and recorded frames drawn back against the VDP renderer's rows.
vask_gtest(hd_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hd_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/hd_diff_test.cpp
  LIBS vask_machine
  LABELS machine)

# A writer and readers on threads; also built and run under ThreadSanitizer
# (-DVASK_SANITIZE=thread, label tsan).
vask_gtest(hd_stress_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hd_stress_test.cpp
  LIBS vask_machine
  LABELS machine tsan)
add_dependencies(tsan_tests hd_stress_test)
