// The SNES host settings file: a table of ini texts and the settings they
// load, a table of changes and the lines they save, all for a synthetic
// "SUPER NINTENDO" host in a temporary folder. Opens of the file are seen
// through the file layer, so a host that must not read it shows it never
// did.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_settings.h"
#include "platform/files.h"
#include "tests/support/text_file.h"

namespace {

// Drives launcher_settings_load and launcher_settings_save over a real ini file and compares the
// resulting record, or the resulting file text, with tables of expected values. Both directions
// start from base_settings(), and host() builds the record that names the console, the file and
// the rows on offer. The tests reuse one path, so each writes or removes the file before it relies
// on it. A link-time wrapper counts opens of g_watched, which lets the load table check that a
// host without support never touches the file.
std::string g_watched;  // the path whose opens are counted
// Set back to 0 directly before each counted load, so opens from preparing the file are not
// included.
int g_opens = 0;

}  // namespace

// The __real_ and __wrap_ prefixes are what the linker's --wrap option expects, followed by the
// mangled name of platform_file_open_regular(const char*, unsigned long*). extern "C" keeps the
// compiler from mangling the name a second time. If the signature of the wrapped function changes,
// both names here must change with it.
extern "C" int __real__Z26platform_file_open_regularPKcPm(const char* path, uint64_t* size);

// Calls that reach the file layer from other objects land here first and are passed on unchanged,
// so the code under test sees real results.
extern "C" int __wrap__Z26platform_file_open_regularPKcPm(const char* path, uint64_t* size) {
  // The null test must come first, because comparing a std::string with a null pointer is
  // undefined. An open is counted before its outcome is known, so a failed one counts too.
  if (path && path == g_watched) ++g_opens;
  return __real__Z26platform_file_open_regularPKcPm(path, size);
}

namespace {

// An unset and an empty GENESIS_USER_DIR both fall back to /tmp.
std::string ini_path() {
  const char* user = std::getenv("GENESIS_USER_DIR");
  return std::string(user && user[0] ? user : "/tmp") + "/snes-settings.ini";
}

// The starting values are valid and differ from what the load cases write, so a refused line shows
// as the old value: Volume stays 80 where an accepted line would give 40.
FerroxLauncherCSettings base_settings() {
  FerroxLauncherCSettings s;
  // Clears the padding and the text fields as well as the numbers; a later test compares whole
  // records byte by byte.
  std::memset(&s, 0, sizeof s);
  s.WindowScale = 2;
  s.VSync = 1;
  s.EnableAudio = 1;
  s.AudioFreq = 48000;
  s.Volume = 80;
  s.RewindDepth = 100;
  s.RewindInterval = 4;
  // The arrays are indexed by player, so element 1 of SourceP1 belongs to player 2. In the save
  // cases 1 stands for the keyboard and 2 for a gamepad.
  s.SourceP1[0] = 1;
  s.SourceP1[1] = 2;
  s.Deadzone[0] = 20;
  s.Deadzone[1] = 25;
  return s;
}

// The record keeps only the pointers it is given. Both the name and the path string must outlive
// it, so callers pass a named string and not a temporary.
FerroxLauncherCIntegration host(const char* system_name, const std::string& path, bool offers) {
  FerroxLauncherCIntegration in{};
  in.system_name = system_name;
  in.settings_path = path.c_str();
  const int32_t on = offers ? 1 : 0;
  // One flag drives all eight offers, so a case either offers every optional row or none of them.
  in.shader_offered = in.display_aspect_offered = in.frame_blend_offered = in.vsync_offered = on;
  in.renderer_offered = in.msu1_offered = in.run_ahead_offered = in.rewind_offered = on;
  return in;
}

// The settings fields the cases look at, as text.
std::string field(const FerroxLauncherCSettings& s, const std::string& name) {
  auto n = [](int32_t v) { return std::to_string(v); };
  if (name == "WindowScale") return n(s.WindowScale);
  if (name == "LinearFiltering") return n(s.LinearFiltering);
  if (name == "OutputMethod") return n(s.OutputMethod);
  if (name == "Shader") return s.Shader;
  if (name == "DisplayAspect") return n(s.DisplayAspect);
  if (name == "VSync") return n(s.VSync);
  if (name == "Renderer") return s.Renderer;
  if (name == "EnableAudio") return n(s.EnableAudio);
  if (name == "AudioFreq") return n(s.AudioFreq);
  if (name == "Volume") return n(s.Volume);
  if (name == "RewindDepth") return n(s.RewindDepth);
  // Player 2 is read from element 1 of an array whose name says P1; the same holds for the dead
  // zone and the GUID below.
  if (name == "SourceP2") return n(s.SourceP1[1]);
  if (name == "DeadzoneP2") return n(s.Deadzone[1]);
  if (name == "GuidP1") return s.GuidP1[0];
  if (name == "GuidP2") return s.GuidP1[1];
  // A misspelt field name fails the test here. The empty string alone could pass unnoticed where a
  // case expects "".
  ADD_FAILURE() << "no probe for " << name;
  return "";
}

// Each case loads one ini text over a fresh base record and looks only at the fields it lists. A
// refused or ignored line is expected to leave the base value, for example WindowScale 2.
TEST(SnesHostSettings, IniTextsLoadIntoTheSettings) {
  struct Case {
    const char* name;
    const char* system;
    std::string ini;
    std::vector<std::pair<std::string, std::string>> expect;  // field, value after the load
    // Comes last with a default, so that only the case with no rows on offer has to spell it out.
    bool offers = true;
  };
  // The longest text the GUID field accepts: 39 characters load, and the same text with one more
  // is refused whole instead of being cut.
  const std::string guid39(39, 'g');
  // Limits are tested from both sides: a depth of 600 loads while 601 leaves 100. 4294967296 is 2
  // to the power 32 and would become 0 in 32 bits, so it must be refused, not wrapped. In the
  // long-line cases the key text is part of the padding sum: "WindowScale = 5" has 15 characters
  // and 2985 blanks follow, 3000 in all. Number and word rows drop a trailing comment, but text
  // rows keep it as part of the value.
  const Case cases[] = {
      {"system name in lower case", "super nintendo", "[Graphics]\nWindowScale=4\n", {{"WindowScale", "4"}}},
      {"trailing blank in the system name", "SUPER NINTENDO ", "[Graphics]\nWindowScale=4\n", {{"WindowScale", "2"}}},
      {"another console", "SEGA GENESIS", "[Graphics]\nWindowScale=4\n", {{"WindowScale", "2"}}},
      {"vsync 2 is no vsync word", "SUPER NINTENDO", "[Graphics]\nVSync=2\n", {{"VSync", "1"}}},
      {"vsync words", "SUPER NINTENDO", "[Graphics]\nVSync = adaptive ; comment\n", {{"VSync", "3"}}},
      {"vsync off", "SUPER NINTENDO", "[Graphics]\nVSync=FALSE\n", {{"VSync", "2"}}},
      {"text keeps its comment", "SUPER NINTENDO", "[Graphics]\nShader = shaders/crt.glslp ; comment\n",
       {{"Shader", "shaders/crt.glslp ; comment"}}},
      {"depth over the limit", "SUPER NINTENDO", "[Rewind]\nDepth=601\nInterval=61\n", {{"RewindDepth", "100"}}},
      {"depth at the limit", "SUPER NINTENDO", "[Rewind]\nDepth=600 # frames\n", {{"RewindDepth", "600"}}},
      {"section with blanks and lower case", "SUPER NINTENDO", "[ graphics ]\nlinearfiltering = true\n",
       {{"LinearFiltering", "1"}}},
      {"long line read whole, the next one read", "SUPER NINTENDO",
       "[Graphics]\nWindowScale = 5" + std::string(3000 - 15, ' ') + "\nOutputMethod=opengl\n",
       {{"WindowScale", "5"}, {"OutputMethod", "2"}}},
      {"long comment whose tail reads as a key", "SUPER NINTENDO",
       "[Graphics]\n# " + std::string(2100, 'x') + "WindowScale = 7\n", {{"WindowScale", "2"}}},
      {"line of 2047 bytes read", "SUPER NINTENDO", "[Sound]\nVolume = 40" + std::string(2047 - 11, ' ') + "\n",
       {{"Volume", "40"}}},
      {"later line wins", "SUPER NINTENDO", "[Graphics]\nWindowScale=3\n[Sound]\n[Graphics]\nWindowScale=5\n",
       {{"WindowScale", "5"}}},
      {"keys before the first section", "SUPER NINTENDO", "WindowScale=6\n[Graphics]\n", {{"WindowScale", "2"}}},
      {"unclosed section header", "SUPER NINTENDO", "[Graphics]\n[Graphics\nWindowScale=6\n", {{"WindowScale", "2"}}},
      {"comment lines", "SUPER NINTENDO", "[Graphics]\n# WindowScale=6\n; WindowScale=7\n", {{"WindowScale", "2"}}},
      {"carriage returns", "SUPER NINTENDO", "[Graphics]\r\nWindowScale=4\r\n[Sound]\r\nVolume=10\r\n",
       {{"WindowScale", "4"}, {"Volume", "10"}}},
      {"rows not offered", "SUPER NINTENDO", "[Graphics]\nShader=a.glslp\nRenderer=gl\nVSync=adaptive\n",
       {{"Shader", ""}, {"Renderer", ""}, {"VSync", "1"}}, false},
      {"output method words only", "SUPER NINTENDO", "[Graphics]\nOutputMethod=Vulkan\nOutputMethod=2\n",
       {{"OutputMethod", "0"}}},
      {"aspect words", "SUPER NINTENDO", "[Graphics]\nDisplayAspect=squarepixels\n", {{"DisplayAspect", "1"}}},
      {"flags: words or 0 and 1", "SUPER NINTENDO", "[Sound]\nEnableAudio=false\n", {{"EnableAudio", "0"}}},
      {"flag of 2 refused", "SUPER NINTENDO", "[Sound]\nEnableAudio=2\n", {{"EnableAudio", "1"}}},
      {"numbers whole and without overflow", "SUPER NINTENDO",
       "[Sound]\nAudioFreq=44100hz\nAudioFreq=4294967296\nVolume=\n", {{"AudioFreq", "48000"}, {"Volume", "80"}}},
      {"number at the limit", "SUPER NINTENDO", "[Sound]\nAudioFreq=96000\n", {{"AudioFreq", "96000"}}},
      {"player 2 rows", "SUPER NINTENDO", "[Controller]\nSourceP2=0\n[GamepadMap]\nDeadzoneP2=33\n",
       {{"SourceP2", "0"}, {"DeadzoneP2", "33"}}},
      {"text shorter than its field", "SUPER NINTENDO",
       "[Controller]\nGuidP1=" + guid39 + "\nGuidP2=" + guid39 + "g\n", {{"GuidP1", guid39}, {"GuidP2", ""}}},
      {"lines without '='", "SUPER NINTENDO", "[Graphics]\nWindowScale\nWindowScale 4\n", {{"WindowScale", "2"}}},
  };
  const std::string path = ini_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, c.ini);
    FerroxLauncherCSettings s = base_settings();
    const FerroxLauncherCIntegration in = host(c.system, path, c.offers);
    g_watched = path;
    g_opens = 0;
    launcher_settings_load(&s, &in);
    // A supported host must open the file exactly once and any other host not at all. The
    // expectation comes from launcher_settings_supported, so the load and that query have to
    // agree.
    EXPECT_EQ(g_opens, launcher_settings_supported(&in) ? 1 : 0);
    for (const auto& [name, value] : c.expect) EXPECT_EQ(field(s, name), value) << name;
  }
}

// The record is not reset between the four loads, so the one comparison at the end catches a
// change made by any of them.
TEST(SnesHostSettings, NothingToLoadFromLeavesTheSettingsAlone) {
  const FerroxLauncherCSettings base = base_settings();
  FerroxLauncherCSettings s = base;
  const std::string missing = ini_path() + ".missing";
  const FerroxLauncherCIntegration in = host("SUPER NINTENDO", missing, true);
  launcher_settings_load(&s, &in);
  launcher_settings_load(&s, nullptr);
  launcher_settings_load(nullptr, &in);
  FerroxLauncherCIntegration unnamed = in;
  unnamed.system_name = nullptr;
  launcher_settings_load(&s, &unnamed);
  // Compares every byte, padding included, so fields that field() has no probe for are covered
  // too.
  EXPECT_EQ(std::memcmp(&s, &base, sizeof s), 0);
  EXPECT_EQ(launcher_settings_supported(&unnamed), 0);
  EXPECT_EQ(launcher_settings_supported(nullptr), 0);
}

// Each case changes a copy of the base record and saves it against the unchanged one. Only
// differing rows that are valid and on offer may reach the file.
TEST(SnesHostSettings, ChangedRowsAreSavedInTheirWords) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(FerroxLauncherCSettings*);
    std::string file;  // after the save, from a missing file ("" : still missing)
    const char* system = "SUPER NINTENDO";
    bool offers = true;
  };
  // A changed source writes two keys: SourceP1 = 2 also sets EnableGamepad1 to true, and any other
  // value sets it to false. With 3 the source line is dropped as out of range, yet the gamepad
  // line is still written.
  const Case cases[] = {
      {"flag written as a number", [](FerroxLauncherCSettings* s) { s->LinearFiltering = 1; },
       "[Graphics]\nLinearFiltering = 1\n"},
      {"nothing changed", [](FerroxLauncherCSettings*) {}, ""},
      {"player 1 to a gamepad", [](FerroxLauncherCSettings* s) { s->SourceP1[0] = 2; },
       "[Controller]\nSourceP1 = 2\n\n[GamepadMap]\nEnableGamepad1 = true\n"},
      {"player 2 to the keyboard", [](FerroxLauncherCSettings* s) { s->SourceP1[1] = 1; },
       "[Controller]\nSourceP2 = 1\n\n[GamepadMap]\nEnableGamepad2 = false\n"},
      {"player 1 out of range still switches the gamepad", [](FerroxLauncherCSettings* s) { s->SourceP1[0] = 3; },
       "[GamepadMap]\nEnableGamepad1 = false\n"},
      {"words of the kinds",
       [](FerroxLauncherCSettings* s) {
         // Three rows change at once, which also fixes the order of the lines in the section.
         s->OutputMethod = 1;
         s->DisplayAspect = 2;
         s->VSync = 2;
       },
       "[Graphics]\nOutputMethod = SDL-Software\nDisplayAspect = 1:1\nVSync = 0\n"},
      {"adaptive vsync", [](FerroxLauncherCSettings* s) { s->VSync = 3; }, "[Graphics]\nVSync = adaptive\n"},
      {"values outside the limits", [](FerroxLauncherCSettings* s) {
         // Each of the three values lies outside its row's range, 4 being one above adaptive
         // vsync, so no line remains and no file is created.
         s->VSync = 4;
         s->WindowScale = 9;
         s->RewindDepth = 0;
       },
       ""},
      {"changed text", [](FerroxLauncherCSettings* s) { std::strcpy(s->Shader, "crt.glslp"); },
       "[Graphics]\nShader = crt.glslp\n"},
      {"text with a line end", [](FerroxLauncherCSettings* s) { std::strcpy(s->Shader, "crt\n[General]"); }, ""},
      {"text without its end", [](FerroxLauncherCSettings* s) { std::memset(s->Renderer, 'r', sizeof s->Renderer); },
       ""},
      {"rows not offered", [](FerroxLauncherCSettings* s) {
         std::strcpy(s->Shader, "crt.glslp");
         s->RewindDepth = 200;
       },
       "", "SUPER NINTENDO", false},
      {"another console", [](FerroxLauncherCSettings* s) { s->LinearFiltering = 1; }, "", "SEGA GENESIS"},
  };
  const std::string path = ini_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file left by the case before would hide a save that wrote nothing. The result is ignored
    // because the file may well be missing.
    std::remove(path.c_str());
    const FerroxLauncherCSettings start = base_settings();
    FerroxLauncherCSettings now = start;
    c.change(&now);
    const FerroxLauncherCIntegration in = host(c.system, path, c.offers);
    launcher_settings_save(&now, &start, &in);
    // Empty text stands for no file at all; an empty file would fail.
    if (c.file.empty()) {
      EXPECT_FALSE(exists(path));
    } else {
      EXPECT_EQ(slurp(path), c.file);
    }
  }
}

// WindowScale is unchanged and its line stays as it was. LinearFiltering=0 is replaced where it
// stands and takes the writer's spacing around '='.
TEST(SnesHostSettings, SavedLinesReplaceTheirKeysAndKeepTheRest) {
  const std::string path = ini_path();
  write_file(path, "; user notes\n[Graphics]\nWindowScale = 2\nLinearFiltering=0\n\n[Other]\nkeep=me\n");
  const FerroxLauncherCSettings start = base_settings();
  FerroxLauncherCSettings now = start;
  now.LinearFiltering = 1;
  const FerroxLauncherCIntegration in = host("SUPER NINTENDO", path, true);
  launcher_settings_save(&now, &start, &in);
  EXPECT_EQ(slurp(path), "; user notes\n[Graphics]\nWindowScale = 2\nLinearFiltering = 1\n\n[Other]\nkeep=me\n");
  // What was saved loads back.
  FerroxLauncherCSettings again = start;
  // The record starts with LinearFiltering 0, so the 1 can only have come from the file.
  launcher_settings_load(&again, &in);
  EXPECT_EQ(again.LinearFiltering, 1);
  // Without all three records nothing is written.
  now.WindowScale = 5;
  // WindowScale now differs from the start record, 5 against 2, so a call that went ahead despite
  // its null argument would change the file.
  launcher_settings_save(&now, nullptr, &in);
  launcher_settings_save(nullptr, &start, &in);
  launcher_settings_save(&now, &start, nullptr);
  EXPECT_EQ(slurp(path), "; user notes\n[Graphics]\nWindowScale = 2\nLinearFiltering = 1\n\n[Other]\nkeep=me\n");
}

// A section header longer than any line buffer is the section the writer
// writes under and the reader reads: what was saved loads back.
TEST(SnesHostSettings, ALongHeaderReadsBackWhatWasSavedUnderIt) {
  const std::string path = ini_path();
  // 9 + 2100 + 1 = 2110 bytes, with the blanks inside the brackets, so the name has to be trimmed
  // before it matches Graphics.
  const std::string header = "[Graphics" + std::string(2100, ' ') + "]";
  write_file(path, header + "\nWindowScale = 3\n");
  const FerroxLauncherCIntegration in = host("SUPER NINTENDO", path, true);
  const FerroxLauncherCSettings start = base_settings();
  FerroxLauncherCSettings loaded = start;
  launcher_settings_load(&loaded, &in);
  EXPECT_EQ(loaded.WindowScale, 3);
  // Starts from the loaded record, so the change from 3 to 6 is the only difference to save.
  FerroxLauncherCSettings now = loaded;
  now.WindowScale = 6;
  launcher_settings_save(&now, &loaded, &in);
  // The line is replaced under the long header; a writer that missed the header would add a second
  // [Graphics] section.
  EXPECT_EQ(slurp(path), header + "\nWindowScale = 6\n");
  FerroxLauncherCSettings again = start;
  launcher_settings_load(&again, &in);
  EXPECT_EQ(again.WindowScale, 6);
}

// The comparison ignores case, needs the whole text to match and treats null as equal to nothing.
// The loops then compare each pair of rows once, since two rows with one key would read and write
// the same line.
TEST(SnesHostSettings, RowsAndWords) {
  EXPECT_EQ(equal("Graphics", "gRAPHICS"), 1);
  EXPECT_EQ(equal("Graphic", "Graphics"), 0);
  EXPECT_EQ(equal(nullptr, "x"), 0);
  // Every row names a distinct key of its section.
  for (int i = 0; i < LAUNCHER_SETTINGS_ROWS; ++i)
    for (int j = i + 1; j < LAUNCHER_SETTINGS_ROWS; ++j)
      EXPECT_FALSE(equal(kSettings[i].section, kSettings[j].section) && equal(kSettings[i].key, kSettings[j].key))
          << kSettings[i].key;
}

}  // namespace
