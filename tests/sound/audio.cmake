# The audio output without a device (setters, frame mix, delivery records and
# the dump, WAV capture with its failures and killed writers), on SDL's dummy
# driver (device, turbo flushes, playback switch, trace lines), and on its
# disk driver (the tone in the driver's file at the device rate). The device
# tests share the bridge with SDL's audio thread (label tsan).
vask_gtest(audio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp
  LABELS sound
  ENV SDL_AUDIODRIVER=dummy DISPLAY=)
vask_link_runtime(audio_test vask_sound vask_host vask_platform)
vask_gtest(audio_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_device_test.cpp
  LABELS sound tsan
  ENV SDL_AUDIODRIVER=dummy DISPLAY=)
vask_link_runtime(audio_device_test vask_sound vask_host vask_platform)
vask_gtest(audio_disk_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_disk_test.cpp
  LABELS sound tsan
  ENV SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${CMAKE_CURRENT_BINARY_DIR}/audio_disk_test.raw DISPLAY=)
vask_link_runtime(audio_disk_test vask_sound vask_host vask_platform)
add_dependencies(tsan_tests audio_device_test audio_disk_test)
