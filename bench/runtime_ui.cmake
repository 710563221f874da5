# One open in-game menu frame with a toast drawn by the software renderer, at
# the native and at a 4x frame size, beside a plain copy of the same frame.
vask_bench(runtime_ui_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_ui_bench.cpp LIBS vask_launcher)
