# Included by the tests' CMake scripts (-P) that take -DWORK=<folder in the
# build tree>: as test_work_dir.h does for the test programs, WORK moves under
# the test's own temporary user folder (GENESIS_USER_DIR, given by
# with_user_dir.sh) unless VASK_KEEP_TEST_WORK asks to keep what a run left.
if(DEFINED ENV{GENESIS_USER_DIR} AND NOT "$ENV{GENESIS_USER_DIR}" STREQUAL "" AND
   ("$ENV{VASK_KEEP_TEST_WORK}" STREQUAL ""))
  get_filename_component(_work_name "${WORK}" NAME)
  set(WORK "$ENV{GENESIS_USER_DIR}/work/${_work_name}")
endif()
