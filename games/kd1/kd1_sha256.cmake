# Writes the game-1 identities of the configured images: their SHA-256.
#   cmake -DOUT=<file.cpp> [-DREFERENCE=<image>] [-DJAPANESE=<image>] -P kd1_sha256.cmake
# Run at build time, so that the texts follow the images.
set(_texts "")
set(_count 0)
foreach(_image "${REFERENCE}" "${JAPANESE}")
  if(NOT _image STREQUAL "")
    file(SHA256 "${_image}" _sha)
    string(APPEND _texts "    \"${_sha}\",\n")
    math(EXPR _count "${_count} + 1")
  endif()
endforeach()
file(WRITE "${OUT}"
"// Generated from the configured game-1 images by kd1_sha256.cmake.
#include \"games/kd1/kd1_internal.h\"

const char* const kd1_language_sha256[kd1::LANGUAGE_VARIANTS] = {
${_texts}};
const uint32_t kd1_language_sha256_count = ${_count}u;
")
