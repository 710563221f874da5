// What the message box's own file and its tests share.
#pragma once

#include <string>

// text with every line longer than columns characters (UTF-8 code points)
// broken at its last blank that fits, the blank dropped; a word longer
// than a line is broken after its last "/" that fits, else at columns.
// Line feeds in text stay; columns below 1 count as 1.
std::string platform_message_wrap(const char* text, int columns);
