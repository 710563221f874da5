# Dear ImGui from Debian's libimgui-dev (scripts/setup): the headers, the
# static archive with the SDL2 platform and OpenGL 3 back ends, and the SDL
# renderer back end, which the package ships only as a source file among its
# examples and which is compiled here.
#
# vask_imgui: link this to use Dear ImGui and its three back ends. The archive
# is built with a 16-bit ImWchar, so IMGUI_USE_WCHAR32 must never be defined.

set(_vask_imgui_hint "install Debian's libimgui-dev (scripts/setup)")
pkg_check_modules(IMGUI QUIET imgui)
find_path(VASK_IMGUI_INCLUDE_DIR imgui.h HINTS ${IMGUI_INCLUDE_DIRS} PATH_SUFFIXES imgui)
find_library(VASK_IMGUI_ARCHIVE NAMES libimgui.a imgui HINTS ${IMGUI_LIBRARY_DIRS})
find_file(VASK_IMGUI_SDLRENDERER_SOURCE imgui_impl_sdlrenderer.cpp
          PATHS /usr/share/doc/libimgui-dev/examples/backends NO_DEFAULT_PATH)
if(NOT VASK_IMGUI_INCLUDE_DIR OR NOT VASK_IMGUI_ARCHIVE)
  message(FATAL_ERROR "Dear ImGui not found (imgui.h, libimgui.a): ${_vask_imgui_hint}")
endif()
if(NOT VASK_IMGUI_SDLRENDERER_SOURCE)
  message(FATAL_ERROR "Dear ImGui's SDL renderer back end not found "
          "(/usr/share/doc/libimgui-dev/examples/backends/imgui_impl_sdlrenderer.cpp): ${_vask_imgui_hint}")
endif()
find_library(VASK_STB_LIBRARY stb)
if(NOT VASK_STB_LIBRARY)
  message(FATAL_ERROR "libstb, which Dear ImGui's archive needs, not found: install libstb-dev (scripts/setup)")
endif()

add_library(vask_imgui STATIC ${VASK_IMGUI_SDLRENDERER_SOURCE})
# Debian's source, not ours: its warnings do not fail a VASK_WERROR build.
target_compile_options(vask_imgui PRIVATE -Wno-error)
target_include_directories(vask_imgui SYSTEM PUBLIC ${VASK_IMGUI_INCLUDE_DIR} ${VASK_IMGUI_INCLUDE_DIR}/backends)
# SDL2 only by its headers: the runtime's programs link SDL2 inside their
# module group, which a dependency of ours on SDL2::SDL2 would turn into a
# cycle. Programs that use the SDL back ends link SDL2::SDL2 themselves.
target_include_directories(vask_imgui SYSTEM PUBLIC $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(vask_imgui PUBLIC ${VASK_IMGUI_ARCHIVE} ${VASK_STB_LIBRARY} ${CMAKE_DL_LIBS})
