# The panel registry, the input-source list and the controller card on a
# headless Dear ImGui context.
vask_gtest(launcher_dashboard_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dashboard_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_dashboard_test NO_INSTALL)
