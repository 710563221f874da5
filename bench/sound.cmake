# Sound: one frame of each chip, of both with the mixer, and the audio bridge, in microseconds.
vask_bench(sound_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp
  LIBS vask_sound vask_fm vask_state)
