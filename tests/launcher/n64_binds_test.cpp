// The Nintendo 64 input.cfg in a temporary working folder: a table of lines
// and the slots they leave, the default file against a hand-written copy,
// a device reset, labels, unbound slots that survive a save, and writers
// killed mid-write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/binds/fui_n64_binds.h"
#include "tests/launcher/binds_test_support.h"

namespace {

// Input numbers as the binds functions take them, limited to those the tests name. They run from 0
// to 17, as 18 is refused below, and B is written as a plain 1 in the table.
enum Input { A = 0, Z = 2, START = 3, L = 8, C_UP = 10 };
enum Device { KB = 0, PAD = 1 };

const char* const kFile = "input.cfg";

// One expected binding. Kinds are 0 none, 1 key, 2 button, 3 axis+, 4 axis-, 5 joybtn, 6 joyaxis+
// and 7 joyaxis-. The value is the number after the colon in the file, or -1 for none. Each input
// has slots 0 and 1.
struct Slot {
  int device, input, slot;
  int32_t kind, value;
};

std::string defaults_file() { return read_file(VASK_BINDS_FIXTURES "/n64_input_default.cfg"); }

void expect_slot(const Slot& s, const std::string& what) {
  // 99 is neither a kind nor a value the tests expect, so a get that writes nothing fails the
  // checks.
  int32_t kind = 99, value = 99;
  fui_n64_binds_get(kFile, s.device, s.input, s.slot, &kind, &value);
  EXPECT_EQ(kind, s.kind) << what << ": device " << s.device << " input " << s.input << " slot " << s.slot;
  EXPECT_EQ(value, s.value) << what << ": device " << s.device << " input " << s.input << " slot " << s.slot;
}

using N64Binds = InTempFolder;

TEST_F(N64Binds, LinesToSlots) {
  struct Case {
    const char* what;
    const char* file;
    std::vector<Slot> slots;
  };
  // Keyboard A is key 27 by default, so 27 in a row means the line was ignored and the default
  // stayed. A line for slot 0 also clears slot 1, which is why a slot 1 line counts only when it
  // comes after its slot 0 line: "pad.Z.1=axis+:5" followed by "pad.Z.0=axis+:4" leaves slot 1 at
  // none.
  const std::vector<Case> cases = {
      {"a key", "kb.A.0=key:4\n", {{KB, A, 0, 1, 4}}},
      {"a carriage return", "kb.A.0=key:4\r\n", {{KB, A, 0, 1, 4}}},
      {"a leading blank", " kb.A.0=key:4\n", {{KB, A, 0, 1, 27}}},
      {"blanks around =", "kb.A.0 = key:4\n", {{KB, A, 0, 1, 27}}},
      {"a lower-case input", "kb.a.0=key:4\n", {{KB, A, 0, 1, 27}}},
      {"a comment", "#kb.A.0=key:4\n", {{KB, A, 0, 1, 27}}},
      {"slot 1 before slot 0 is lost", "pad.Z.1=axis+:5\npad.Z.0=axis+:4\n", {{PAD, Z, 0, 3, 4}, {PAD, Z, 1, 0, -1}}},
      {"slot 1 after slot 0 stays", "pad.Z.0=axis+:3\npad.Z.1=joyaxis-:2\n", {{PAD, Z, 0, 3, 3}, {PAD, Z, 1, 7, 2}}},
      {"slot 0 alone clears slot 1", "kb.START.0=key:41\n", {{KB, START, 0, 1, 41}, {KB, START, 1, 0, -1}}},
      {"slot 2", "kb.A.2=key:4\n", {{KB, A, 0, 1, 27}}},
      {"another device", "joy.A.0=key:4\n", {{KB, A, 0, 1, 27}}},
      {"an unknown kind word", "kb.A.0=keys:4\n", {{KB, A, 0, 1, 27}}},
      {"no number", "kb.A.0=key:\nkb.A.0=key4\nkb.A.0=key:4x\nkb.A.0=key: 4\n", {{KB, A, 0, 1, 27}}},
      {"one dot", "kb.A=key:4\n", {{KB, A, 0, 1, 27}}},
      {"three dots", "kb.A.B.0=key:4\n", {{KB, A, 0, 1, 27}}},
      {"a slot that is no number", "kb.A.x=key:4\nkb.A.=key:4\n", {{KB, A, 0, 1, 27}}},
      {"every kind word",
       "pad.A.0=button:3\npad.B.0=axis-:1\npad.L.0=joybtn:7\npad.L.1=joyaxis+:9\nkb.C_UP.0=none\n",
       {{PAD, A, 0, 2, 3}, {PAD, 1, 0, 4, 1}, {PAD, L, 0, 5, 7}, {PAD, L, 1, 6, 9}, {KB, C_UP, 0, 0, -1}}},
      {"the later line wins", "kb.L.0=key:5\nkb.L.0=key:6\n", {{KB, L, 0, 1, 6}}},
  };
  for (const Case& c : cases) {
    write_file(kFile, c.file);
    // Loading must start again from the defaults each time. Otherwise key 4 from the first rows
    // would still be bound in the rows that expect 27.
    fui_n64_binds_init(kFile);
    for (const Slot& s : c.slots) expect_slot(s, c.what);
  }
}

TEST_F(N64Binds, DefaultsWithoutAFileAndByteForByte) {
  fui_n64_binds_init(kFile);
  EXPECT_TRUE(list_folder(".").empty());  // a missing file is not created
  expect_slot({PAD, START, 0, 2, 6}, "default");
  expect_slot({KB, Z, 1, 1, 44}, "default");
  // A set saves even when nothing changes, and it writes the whole table, so this one call creates
  // the complete default file.
  EXPECT_EQ(fui_n64_binds_set(kFile, KB, A, 0, 1, 27), 1);  // the value it already has
  EXPECT_EQ(read_file(kFile), defaults_file());
  // Loads the file just written and saves it again, which shows that reading and writing are exact
  // inverses for the defaults.
  fui_n64_binds_init(kFile);
  EXPECT_EQ(fui_n64_binds_set(kFile, KB, A, 0, 1, 27), 1);
  EXPECT_EQ(read_file(kFile), defaults_file());  // a file of defaults is unchanged by a save
  fui_n64_binds_init(nullptr);                   // the default name is the same file
  expect_slot({KB, A, 0, 1, 27}, "null path");
}

TEST_F(N64Binds, AnUnboundSlotSurvivesSaveAndLoad) {
  write_file(kFile, "pad.START.0=none\n");
  fui_n64_binds_init(kFile);
  expect_slot({PAD, START, 0, 0, -1}, "loaded");
  // Changes an unrelated binding to force a save. The whole file is rewritten, so the controller's
  // unbound START has to be written out as "none", or the next load would bring back its default,
  // button 6.
  EXPECT_EQ(fui_n64_binds_set(kFile, KB, A, 0, 1, 5), 1);
  EXPECT_TRUE(has_line(read_file(kFile), "pad.START.0=none"));
  fui_n64_binds_init(kFile);
  expect_slot({PAD, START, 0, 0, -1}, "after a save");
  // Unbinding slot 1 of Z keeps slot 0; slots none by default stay unwritten.
  EXPECT_EQ(fui_n64_binds_set(kFile, PAD, Z, 1, 0, -1), 1);
  const std::string text = read_file(kFile);
  EXPECT_TRUE(has_line(text, "pad.Z.0=axis+:4"));
  EXPECT_TRUE(has_line(text, "pad.Z.1=none"));
  // Slot 1 of A is none by default, so leaving its line out loses nothing. Slot 1 of Z has a
  // default binding, so its "none" has to be written.
  EXPECT_FALSE(has_line(text, "pad.A.1=none"));
  fui_n64_binds_init(kFile);
  expect_slot({PAD, Z, 0, 3, 4}, "Z kept");
  expect_slot({PAD, Z, 1, 0, -1}, "Z unbound");
  // Key 0 and kinds outside 0..7.
  EXPECT_EQ(fui_n64_binds_set(kFile, KB, L, 0, 1, 0), 1);
  EXPECT_EQ(fui_n64_binds_set(kFile, KB, C_UP, 0, 12, 3), 1);
  EXPECT_TRUE(has_line(read_file(kFile), "kb.L.0=key:0"));
  EXPECT_TRUE(has_line(read_file(kFile), "kb.C_UP.0=none"));
}

TEST_F(N64Binds, ResettingTheKeyboardWritesItsDefaultsThenTheController) {
  // Both devices start away from their defaults, so the first reset can show that it restores the
  // keyboard and leaves the controller alone.
  write_file(kFile, "kb.A.0=key:4\npad.A.0=button:3\n");
  fui_n64_binds_init(kFile);
  EXPECT_EQ(fui_n64_binds_reset_device(kFile, KB), 1);
  std::vector<std::string> lines;
  for (const std::string& line : lines_of_text(read_file(kFile))) lines.push_back(line);
  const std::vector<std::string> want = lines_of_text(defaults_file());
  // Has to hold before the lines are compared by index, since a shorter file would be read past
  // its end.
  ASSERT_EQ(lines.size(), want.size());
  // The four header lines and the 20 keyboard lines as by default.
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(lines[i], want[i]) << i;
  // Index 24 is the first controller line: 4 header lines and 20 keyboard lines come before it. It
  // still holds the custom button 3 after the keyboard reset.
  EXPECT_EQ(lines[24], "pad.A.0=button:3");
  EXPECT_EQ(fui_n64_binds_reset_device(kFile, PAD), 1);
  EXPECT_EQ(read_file(kFile), defaults_file());
  // Device 2 does not exist, and the 0 reports that nothing was reset.
  EXPECT_EQ(fui_n64_binds_reset_device(kFile, 2), 0);
}

TEST_F(N64Binds, OutOfRangeAndUnwritable) {
  int32_t kind = 5, value = 5;
  // An invalid device, input or slot reads as an unbound one: both outputs are overwritten with 0
  // and -1.
  fui_n64_binds_get(kFile, 2, A, 0, &kind, &value);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(value, -1);
  kind = value = 5;
  fui_n64_binds_get(kFile, KB, 18, 0, &kind, &value);
  // The two start at 5 + 5 = 10, and the sum is -1 once they hold 0 and -1.
  EXPECT_EQ(kind + value, -1);
  // Either output pointer may be null, or both. These calls check nothing beyond returning without
  // a crash.
  fui_n64_binds_get(kFile, KB, A, 2, nullptr, nullptr);
  fui_n64_binds_get(kFile, KB, A, 0, nullptr, &value);
  EXPECT_EQ(fui_n64_binds_set(kFile, KB, A, 2, 1, 4), 0);
  EXPECT_EQ(fui_n64_binds_set(kFile, -1, A, 0, 1, 4), 0);
  EXPECT_EQ(fui_n64_binds_set(kFile, KB, -1, 0, 1, 4), 0);
  // Refused sets must not create the file either.
  EXPECT_TRUE(list_folder(".").empty());
  fui_n64_binds_init(kFile);
  // The folder does not exist, so the save fails and the call returns 0. The binding has already
  // changed in memory by then, so a 0 from a valid slot means "not saved", not "not changed".
  EXPECT_EQ(fui_n64_binds_set("missing/input.cfg", KB, A, 0, 1, 9), 0);
  expect_slot({KB, A, 0, 1, 9}, "kept in memory");
}

TEST(N64BindLabels, Texts) {
  struct Case {
    int32_t kind, value;
    const char* text;
  };
  // Numbers without a name get a general text: "Key 600" keeps the number, while buttons and axes
  // outside their named range become "Button", "Axis+" or "Axis-". The joystick kinds 5 to 7 show
  // their number each time. Kind 0 and kinds outside the known range share one placeholder.
  const std::vector<Case> cases = {
      {1, 27, "X"},           {1, 225, "Left Shift"},  {1, 0, "Key 0"},       {1, 600, "Key 600"},
      {2, 0, "A"},            {2, 14, "D-Pad Right"},  {2, 20, "Button"},     {2, -1, "Button"},
      {3, 1, "L-Stick Down"}, {3, 5, "RT"},            {3, 6, "Axis+"},       {4, 1, "L-Stick Up"},
      {4, 4, "LT"},           {4, 9, "Axis-"},         {5, 3, "Btn 3"},       {6, 2, "Axis 2+"},
      {7, 0, "Axis 0-"},      {0, -1, "\xE2\x80\x94"}, {8, 1, "\xE2\x80\x94"}, {-2, 1, "\xE2\x80\x94"},
  };
  for (const Case& c : cases) {
    char text[32] = "unchanged";
    fui_n64_binds_label(c.kind, c.value, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.kind << " " << c.value;
  }
  // Four bytes hold three characters and the terminator, so the label is cut to "D-P". A size of 0
  // leaves the buffer untouched, and a null buffer is accepted whatever size is given.
  char small[4] = "abc";
  fui_n64_binds_label(2, 11, small, sizeof small);
  EXPECT_STREQ(small, "D-P");
  fui_n64_binds_label(2, 11, small, 0);
  EXPECT_STREQ(small, "D-P");
  fui_n64_binds_label(2, 11, nullptr, 32);
}

TEST_F(N64Binds, KilledWritersLeaveAWholeFile) {
  fui_n64_binds_init(kFile);
  // Takes the two complete texts the writer will switch between, b with key 4 and a with key 27,
  // before any writer starts. After a kill the file has to equal one of them, and a mix or a
  // cut-off text would fail.
  ASSERT_EQ(fui_n64_binds_set(kFile, KB, A, 0, 1, 4), 1);
  const std::string b = read_file(kFile);
  ASSERT_EQ(fui_n64_binds_set(kFile, KB, A, 0, 1, 27), 1);
  const std::string a = read_file(kFile);
  expect_killed_writers_leave_whole_files(kFile, a, b, [] {
    // Endless on purpose: the writer ends only by being killed, so the kill can land at any point
    // of a save.
    for (;;) {
      fui_n64_binds_set(kFile, KB, A, 0, 1, 4);
      fui_n64_binds_set(kFile, KB, A, 0, 1, 27);
    }
  });
}

}  // namespace
