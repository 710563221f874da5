// The message box's text wrapped at word boundaries to a number of
// characters, over a table of texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/message_box_internal.h"

namespace {

TEST(MessageBoxWrap, BreaksAtBlanksKeepsLineFeedsAndSplitsLongWords) {
  // A break replaces a blank: at width 9 "one two" takes 7 and " three" would make 13, so the line
  // ends after "two". A word too long for a line is cut after its last "/" that fits, so at 12
  // "/work/user/" (11) stands alone, or else at the width. An accented letter counts as one
  // character though it takes two bytes, and width 0 works as 1.
  const struct {
    const char* name;
    const char* text;
    int columns;
    const char* wrapped;
  } cases[] = {
      {"fits", "short enough", 20, "short enough"},
      {"exactly the width", "abcde fghij", 11, "abcde fghij"},
      {"at the last blank that fits", "one two three four", 9, "one two\nthree\nfour"},
      {"a blank right after the width", "abcd efgh", 4, "abcd\nefgh"},
      {"line feeds stay, each line wrapped", "aa bb cc\n\ndd ee ff", 5, "aa bb\ncc\n\ndd ee\nff"},
      {"a long path after its last slash", "in /work/user/data now", 12, "in\n/work/user/\ndata now"},
      {"a word without a slash at the width", "abcdefghij", 4, "abcd\nefgh\nij"},
      {"characters, not bytes", "\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich", 5,
       "\xC3\xA9t\xC3\xA9 \xC3\xA0\nZ\xC3\xBCric\nh"},
      {"empty", "", 10, ""},
      {"no width", "ab", 0, "a\nb"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform_message_wrap(c.text, c.columns), c.wrapped) << c.name;
  EXPECT_EQ(platform_message_wrap(nullptr, 10), "");
}

// The start refusal of a read-only install, as long as it comes: every line
// fits 80 characters and no word is lost.
TEST(MessageBoxWrap, TheReadOnlyRefusalFitsItsLines) {
  const std::string text =
      "user folder '/opt/games/vaskorin/data' cannot be used: Read-only file system (without GENESIS_USER_DIR "
      "the program's folder keeps the settings and saves; set GENESIS_USER_DIR to a folder that can be written)";
  const std::string wrapped = platform_message_wrap(text.c_str(), 80);
  std::string joined;
  size_t start = 0;
  // The last line has no line feed, so its end is the text's end; start then passes the size and
  // the loop stops.
  for (size_t end; (end = wrapped.find('\n', start)) != std::string::npos || start < wrapped.size();) {
    if (end == std::string::npos) end = wrapped.size();
    EXPECT_LE(end - start, 80u) << wrapped;
    // One blank is put back for each break, so a word split in two would come out with an extra
    // blank and differ from the text.
    joined += (joined.empty() ? "" : " ") + wrapped.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(joined, text);
  // The text has 207 characters and two lines hold at most 160, so at least two breaks are needed.
  EXPECT_GE(std::count(wrapped.begin(), wrapped.end(), '\n'), 2);
}

}  // namespace
