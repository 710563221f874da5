# Netplay basics and the moderation list over a fake netplay client: error
# codes, the network settings file, names, sign-in, the moderation file and
# the dialogs on a headless Dear ImGui context; the launcher's writers on a
# full and a read-only file system.
add_library(vask_fake_netplay STATIC ${CMAKE_CURRENT_LIST_DIR}/fake_netplay.cpp)
target_include_directories(vask_fake_netplay PUBLIC ${PROJECT_SOURCE_DIR})

vask_gtest(launcher_netplay_basics_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netplay_basics_test.cpp ${CMAKE_CURRENT_LIST_DIR}/moderation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/netplay_front_test.cpp ${CMAKE_CURRENT_LIST_DIR}/netplay_join_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/netplay_host_test.cpp ${CMAKE_CURRENT_LIST_DIR}/netplay_room_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/netplay_match_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unsaved_writes_test.cpp
  LIBS vask_launcher_screens vask_fake_netplay SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_netplay_basics_test NO_INSTALL)
target_compile_definitions(launcher_netplay_basics_test PRIVATE
  VASK_SCREENS_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/netplay_frames")
