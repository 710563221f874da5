# The manuals: the page-list parser against a table, paging, opening and
# closing through the hub window's own calls (without an SDL window), and the
# open book painted in memory and probed by pixel.
set(_manuals ${CMAKE_BINARY_DIR}/hub_manuals)
file(MAKE_DIRECTORY ${_manuals})
vask_gtest(hub_manuals_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/manuals_test.cpp
  LIBS vask_hub_app vask_hub_settings vask_hub vask_hub_revisions_fixture
  LABELS hub)
target_compile_definitions(hub_manuals_test PRIVATE VASK_HUB_MANUALS_DIR="${_manuals}"
  VASK_FONT_REGULAR="${VASK_FONT_LATO}" VASK_FONT_SEMIBOLD="${VASK_FONT_LATO_SEMIBOLD}")
