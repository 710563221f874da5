// A launcher smoke run through the tests' launcher host: the colour-emoji
// line names the FreeType renderer over the font beside the program, and
// the missing flag sheet leaves flags to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/child_process.h"

namespace {

TEST(EmojiSmoke, RunReportsTheFreetypeBackend) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !display[0]) GTEST_SKIP() << "no display";
  const ChildResult r = run_child(VASK_FUI_HOST, {}, {{"REZ_SMOKE_FRAMES", "3"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[fui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("[fui] color emoji backend: freetype; flags: provider\n"), std::string::npos) << r.output;
}

}  // namespace
