/*
 * Answers file picks without showing a dialog: linked with the wrap option, each ui_pick_file call
 * lands here, is counted, has its arguments copied into globals for the test to compare, and runs
 * its completion before returning.
 */
#include "tests/launcher/pick_file_recorder.h"

#include "launcher/screens/fui_pickers.h"

std::string g_pick_title, g_pick_description, g_pick_answer;
std::vector<std::string> g_pick_patterns;
int g_picks = 0;

// The asm label is needed because C++ mangling would give this function another symbol than the
// one the linker redirects to.
void wrap_ui_pick_file(LauncherModel*, const char* title, std::vector<std::string> patterns, const char* description,
                       PickCompletion completion)
    __asm__("__wrap__Z12ui_pick_fileP13LauncherModelPKcSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS9_EES2_St8functionIFvS2_EE");
void wrap_ui_pick_file(LauncherModel*, const char* title, std::vector<std::string> patterns, const char* description,
                       PickCompletion completion) {
  ++g_picks;
  g_pick_title = title ? title : "";
  g_pick_description = description ? description : "";
  g_pick_patterns = patterns;
  // The answer must be set before the call, and the pointer lasts only until g_pick_answer
  // changes.
  if (completion) completion(g_pick_answer.empty() ? nullptr : g_pick_answer.c_str());
}
