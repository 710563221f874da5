// ui_pick_file answered by the test: a program linked with this file and
// "--wrap=" ui_pick_file's mangled name records each call here and gets
// g_pick_answer at once (an empty answer is a cancel).
#pragma once

#include <string>
#include <vector>

extern std::string g_pick_title, g_pick_description, g_pick_answer;
extern std::vector<std::string> g_pick_patterns;
extern int g_picks;
