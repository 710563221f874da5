# Achievements: the catalogues, the profile reader and writer (with refused
# profiles kept aside and killed writers), and both detectors.
vask_gtest(features_achievements_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/achievements_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/achievement_events_test.cpp
  LIBS vask_features vask_host vask_platform
  LABELS features)
