// The in-game menu's model over small fake catalogues: a table of input
// sequences against the navigation state, the message and the host calls
// they leave; then the row texts, text entry, the closed menu's answers and
// the section rules.
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/core/ferrox_runtime_ui.h"

namespace {

// The fake host: values by key, disabled keys, and the calls that change
// something (gets are not noted).
struct Host {
  // Filled in by make(), because action() has to call back into the menu to ask for a
  // confirmation.
  FerroxRuntimeUi* ui = nullptr;
  // A key that is missing here makes get_value answer 0, which the menu shows as an unknown value.
  std::map<std::string, int32_t> values;
  std::set<std::string> disabled;
  // One line for each call in order, such as "set a 1", "save" or "capture 0", so a single
  // comparison checks which calls came, with what values and in what sequence.
  std::vector<std::string> calls;
  std::string text;            // what get_text answers
  int confirm_actions = 0;     // actions ask the menu to confirm first
  bool save_fails = false;     // save answers 0 with save_reason
  std::string save_reason;
};

std::string key_of(const FerroxRuntimeUiItem* item) { return item->key ? item->key : "(null)"; }

int get_value(void* user, const FerroxRuntimeUiItem* item, int32_t* value) {
  Host* h = static_cast<Host*>(user);
  auto it = h->values.find(key_of(item));
  // Leaves value untouched on failure, so the caller must go by the answer and not by the number.
  if (it == h->values.end()) return 0;
  *value = it->second;
  return 1;
}
int set_value(void* user, const FerroxRuntimeUiItem* item, int32_t value) {
  Host* h = static_cast<Host*>(user);
  h->calls.push_back("set " + key_of(item) + " " + std::to_string(value));
  h->values[key_of(item)] = value;
  return 1;
}
int action(void* user, const FerroxRuntimeUiItem* item) {
  Host* h = static_cast<Host*>(user);
  // The first accept asks and returns 0, so nothing is noted and the menu does not say "Done". The
  // second accept within the time gets 1 from the confirmation and goes on to the action.
  if (h->confirm_actions && !ferrox_runtime_ui_confirm(h->ui, item, nullptr)) return 0;
  h->calls.push_back("action " + key_of(item));
  return 1;
}
int is_enabled(void* user, const FerroxRuntimeUiItem* item) {
  return static_cast<Host*>(user)->disabled.count(key_of(item)) == 0;
}
int save(void* user, char* reason, size_t size) {
  Host* h = static_cast<Host*>(user);
  // Noted before the outcome is decided, so a failed save appears in calls as well.
  h->calls.push_back("save");
  if (!h->save_fails) return 1;
  snprintf(reason, size, "%s", h->save_reason.c_str());
  return 0;
}
// Called with 1 when the menu opens and 0 when it closes, which makes "capture 1" the first entry
// after any opening.
void capture(void* user, int32_t open) { static_cast<Host*>(user)->calls.push_back("capture " + std::to_string(open)); }
int get_text(void* user, const FerroxRuntimeUiItem*, char* buffer, size_t size) {
  snprintf(buffer, size, "%s", static_cast<Host*>(user)->text.c_str());
  return 1;
}
// Notes the text but does not store it, so get_text goes on answering the old one after a commit.
int set_text(void* user, const FerroxRuntimeUiItem* item, const char* text) {
  static_cast<Host*>(user)->calls.push_back("text " + key_of(item) + " " + text);
  return 1;
}

// The key doubles as the label. Only the pointers are kept, so both strings must outlive the item;
// the tests pass literals or strings held in static storage.
FerroxRuntimeUiItem toggle(const char* key, const char* section) {
  return {key, section, key, "", FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr};
}
FerroxRuntimeUiItem range(const char* key, const char* section, int32_t min, int32_t max, int32_t step) {
  return {key, section, key, "", FERROX_RUNTIME_UI_RANGE, min, max, step, nullptr, 0, nullptr};
}
FerroxRuntimeUiItem act(const char* key, const char* section) {
  return {key, section, key, "", FERROX_RUNTIME_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr};
}

const char* const kAbc[] = {"Alpha", "Beta", "Gamma"};
// Values that belong to kAbc by position: the host stores 20 and the menu shows "Beta".
const int32_t kTens[] = {10, 20, 30};
// With a values list the host's number is looked up in it; with null the number itself counts from
// the minimum, here 0 to 2.
FerroxRuntimeUiItem choice(const char* key, const char* section, const int32_t* values) {
  return {key, section, key, "", FERROX_RUNTIME_UI_CHOICE, 0, 2, 1, kAbc, 3, values};
}

// A menu over items for host (with every callback, flags as given).
FerroxRuntimeUi* make(Host* host, const std::vector<FerroxRuntimeUiItem>& items, uint32_t flags = 0) {
  FerroxRuntimeUiDesc d = {};
  d.title = "Test";
  // The menu's rows point into an item array, so each test keeps its vector in a named variable
  // until the menu is destroyed.
  d.items = items.data();
  d.item_count = items.size();
  d.user = host;
  d.get_value = get_value;
  d.set_value = set_value;
  d.action = action;
  d.is_enabled = is_enabled;
  d.save = save;
  d.capture_changed = capture;
  d.get_text = get_text;
  d.set_text = set_text;
  d.flags = flags;
  // Set right after creation and before any input, since an action may need it during the first
  // accept.
  host->ui = ferrox_runtime_ui_create(&d);
  return host->ui;
}

// Plays steps: T B U D L R A are the actions, "*" after one makes it a
// repeat, "~" a release; "W<n>" lets n frames of the message pass.
void play(FerroxRuntimeUi* ui, const std::string& steps) {
  std::istringstream in(steps);
  for (std::string s; in >> s;) {
    if (s[0] == 'W') {
      const uint32_t n = uint32_t(std::stoul(s.substr(1)));
      // Stands in for drawn frames, as no renderer runs here. It stops at 0, because the count is
      // unsigned and would wrap round.
      ui->message_frames = ui->message_frames > n ? ui->message_frames - n : 0;
      continue;
    }
    // The position in this string is the action's number: T is 0, A is 6.
    static const std::string kActions = "TBUDLRA";
    const size_t a = kActions.find(s[0]);
    // A fatal check inside a helper leaves only the helper, so the calling test still runs its own
    // checks after a bad step.
    ASSERT_NE(a, std::string::npos) << s;
    const int repeat = s.find('*') != std::string::npos;
    const int pressed = s.find('~') == std::string::npos;
    // Every step must be taken, including repeats and releases that change nothing. This also
    // holds for the opening T, which finds the menu closed.
    EXPECT_EQ(ferrox_runtime_ui_handle_input(ui, int32_t(a), pressed, repeat), 1) << "an open menu takes " << s;
  }
}

std::vector<FerroxRuntimeUiItem> folders(void) {
  // The Display page has three rows: d.a, the folder Advanced, and d.z. Advanced stands at row 1
  // because d.c, the first item below it, comes second in the list, and d.e adds no second row for
  // a folder already shown.
  return {toggle("d.a", "Display"), toggle("d.c", "Display/Advanced/Colour"), toggle("d.b", "Display/Advanced"),
          toggle("d.z", "Display"), toggle("d.e", "Display/Advanced/Colour"), toggle("s.x", "Sound")};
}

std::vector<FerroxRuntimeUiItem> deep(int levels) {
  // The items point at the characters of these strings. Adding to the end of a deque does not move
  // its elements, where a growing vector could move short strings and leave earlier items with
  // dead pointers; static keeps them alive to the end.
  static std::deque<std::string> paths;
  std::string path = "S";
  // For 9 levels the path is "S/1/2/3/4/5/6/7/8/9", one folder more than the menu enters.
  for (int i = 1; i <= levels; ++i) path += "/" + std::to_string(i);
  paths.push_back(path);
  return {toggle("deep", paths.back().c_str())};
}

std::vector<FerroxRuntimeUiItem> long_folder(size_t length) {
  static std::deque<std::string> paths;
  // The section S is not part of the folder path, so length counts the folder's own characters:
  // 191 is accepted and 192 refused.
  paths.push_back("S/" + std::string(length, 'x'));
  return {toggle("long", paths.back().c_str())};
}

struct Case {
  const char* name;
  std::vector<FerroxRuntimeUiItem> items;
  std::map<std::string, int32_t> values;
  std::set<std::string> disabled;
  uint32_t flags;
  // When not 0, the host's actions ask for a confirmation first.
  int confirm_actions;
  std::string steps;
  // what is left
  int open, in_section;
  size_t section, row;
  std::string folder;
  size_t depth;
  std::string title, message;
  // What remains of the message's time: 90 after a change or an action, 180 after a confirmation
  // prompt, 0 when nothing was said.
  uint32_t frames;
  std::vector<std::string> calls;  // after the opening "capture 1"
};

TEST(MenuModel, InputSequences) {
  // Three rows for moving about: from row 0, "D* D* D*" goes to 1, 2 and back to 0, while U goes
  // straight to 2.
  const std::vector<FerroxRuntimeUiItem> three = {toggle("a", "S"), toggle("b", "S"), toggle("c", "S")};
  const std::vector<FerroxRuntimeUiItem> two_sections = {toggle("a", "One"), toggle("b", "Two")};
  // Steps of 5 are held inside 0 to 100: left from 100 gives 95, and left from 3 would give -2 and
  // is set to 0. At 100 a step right changes nothing, so neither set nor save is called and no
  // message appears.
  const std::vector<FerroxRuntimeUiItem> volume = {range("vol", "Audio", 0, 100, 5)};
  // The value 99 is in no place of the listed choice and counts as the first, so right gives the
  // second, 20, and left wraps round to the last, 30.
  const std::vector<FerroxRuntimeUiItem> choices = {choice("listed", "C", kTens), choice("plain", "C", nullptr)};
  // A confirmation lasts as long as its message. After "W179" one of the 180 frames is left and
  // the next accept acts; after "W180" none is left and the accept asks again.
  const std::vector<FerroxRuntimeUiItem> quit = {act("q", "System"), act("r", "System")};
  // To read a row, take "T A D A A" on folders(): T opens, A enters Display at row 0, D moves to
  // row 1, A enters Advanced at its row 0, and the last A enters Colour, which stands there. That
  // leaves row 0, the folder "Advanced/Colour" and depth 2.
  const Case cases[] = {
      {"folders two deep", folders(), {}, {}, 0, 0, "T A D A A", 1, 1, 0, 0, "Advanced/Colour", 2,
       "Display > Advanced > Colour", "", 0, {}},
      {"the folder row stands where its first item is", folders(), {}, {}, 0, 0, "T A D", 1, 1, 0, 1, "", 0,
       "Display", "", 0, {}},
      {"back in a folder returns to the entered folder's row", folders(), {}, {}, 0, 0, "T A D A A B B", 1, 1, 0, 1,
       "", 0, "Display", "", 0, {}},
      {"back one level", folders(), {}, {}, 0, 0, "T A D A A B", 1, 1, 0, 0, "Advanced", 1, "Display > Advanced", "",
       0, {}},
      {"back at a section's top keeps the section", two_sections, {}, {}, 0, 0, "T D A B", 1, 0, 1, 0, "", 0, "Two",
       "", 0, {}},
      {"back on the list closes", two_sections, {}, {}, 0, 0, "T D A B B", 0, 0, 1, 0, "", 0, "Two", "", 0,
       {"capture 0"}},
      {"toggle closes from a page", folders(), {}, {}, 0, 0, "T A D A T", 0, 0, 0, 0, "", 0, "Display", "", 0,
       {"capture 0"}},
      {"sections wrap", two_sections, {}, {}, 0, 0, "T U", 1, 0, 1, 0, "", 0, "Two", "", 0, {}},
      {"repeats wrap from the last row", three, {}, {}, 0, 0, "T A D* D* D*", 1, 1, 0, 0, "", 0, "S", "", 0, {}},
      {"up from row 0 wraps", three, {}, {}, 0, 0, "T A U", 1, 1, 0, 2, "", 0, "S", "", 0, {}},
      {"a repeated toggle and back do nothing", three, {}, {}, 0, 0, "T A D T* B*", 1, 1, 0, 1, "", 0, "S", "", 0,
       {}},
      {"releases do nothing", three, {}, {}, 0, 0, "T A D~ B~ T~", 1, 1, 0, 0, "", 0, "S", "", 0, {}},
      {"a toggle flips on left, right and accept", three, {{"a", 0}}, {}, 0, 0, "T A L R A", 1, 1, 0, 0, "", 0, "S",
       "Saved", 90, {"set a 1", "save", "set a 0", "save", "set a 1", "save"}},
      {"a repeated toggle press is no flip", three, {{"a", 0}}, {}, 0, 0, "T A R*", 1, 1, 0, 0, "", 0, "S", "", 0,
       {}},
      {"a range steps down", volume, {{"vol", 100}}, {}, 0, 0, "T A L", 1, 1, 0, 0, "", 0, "Audio", "Saved", 90,
       {"set vol 95", "save"}},
      {"a range at its top stays without a call", volume, {{"vol", 100}}, {}, 0, 0, "T A R A R*", 1, 1, 0, 0, "", 0,
       "Audio", "", 0, {}},
      {"a range clamps at its bottom", volume, {{"vol", 3}}, {}, 0, 0, "T A L", 1, 1, 0, 0, "", 0, "Audio", "Saved",
       90, {"set vol 0", "save"}},
      {"a range repeats", volume, {{"vol", 50}}, {}, 0, 0, "T A R* R*", 1, 1, 0, 0, "", 0, "Audio", "Saved", 90,
       {"set vol 55", "save", "set vol 60", "save"}},
      {"a value missing from the list: right gives the second", choices, {{"listed", 99}}, {}, 0, 0, "T A R", 1, 1,
       0, 0, "", 0, "C", "Saved", 90, {"set listed 20", "save"}},
      {"a value missing from the list: left gives the last", choices, {{"listed", 99}}, {}, 0, 0, "T A L", 1, 1, 0,
       0, "", 0, "C", "Saved", 90, {"set listed 30", "save"}},
      {"a listed choice wraps forward", choices, {{"listed", 30}}, {}, 0, 0, "T A A", 1, 1, 0, 0, "", 0, "C",
       "Saved", 90, {"set listed 10", "save"}},
      {"a plain choice wraps both ways", choices, {{"plain", 0}}, {}, 0, 0, "T A D L R R R", 1, 1, 0, 1, "", 0, "C",
       "Saved", 90, {"set plain 2", "save", "set plain 0", "save", "set plain 1", "save", "set plain 2", "save"}},
      {"no value: nothing changes", choices, {}, {}, 0, 0, "T A R", 1, 1, 0, 0, "", 0, "C", "", 0, {}},
      {"a disabled row takes no change", three, {{"a", 0}}, {"a"}, 0, 0, "T A R", 1, 1, 0, 0, "", 0, "S", "", 0, {}},
      {"an action runs on accept only", quit, {}, {}, 0, 0, "T A R L A* A", 1, 1, 0, 0, "", 0, "System", "Done", 90,
       {"action q"}},
      {"the host's confirmation: shown once", quit, {}, {}, 0, 1, "T A A", 1, 1, 0, 0, "", 0, "System", "Press again to confirm", 180, {}},
      {"the host's confirmation: acted on within its time", quit, {}, {}, 0, 1, "T A A W179 A", 1, 1, 0, 0, "", 0,
       "System", "Done", 90, {"action q"}},
      {"the host's confirmation: shown again after it ran out", quit, {}, {}, 0, 1, "T A A W180 A", 1, 1, 0, 0, "",
       0, "System", "Press again to confirm", 180, {}},
      {"another item asks again", quit, {}, {}, 0, 1, "T A A D A", 1, 1, 0, 1, "", 0, "System",
       "Press again to confirm", 180, {}},
      {"closing drops a pending confirmation and its message", quit, {}, {}, 0, 1, "T A A T T A A", 1, 1, 0, 0, "", 0,
       "System", "Press again to confirm", 180, {"capture 0", "capture 1"}},
      {"a message outlives closing", volume, {{"vol", 50}}, {}, 0, 0, "T A R T", 0, 0, 0, 0, "", 0, "Audio", "Saved",
       90, {"set vol 55", "save", "capture 0"}},
      {"flag bit 0, every row disabled", three, {}, {"a", "b", "c"}, 1, 0, "T A D U", 1, 1, 0, 0, "", 0, "S", "", 0,
       {}},
      {"flag bit 0 starts on the first enabled row", three, {}, {"a"}, 1, 0, "T A", 1, 1, 0, 1, "", 0, "S", "", 0,
       {}},
      {"flag bit 0 passes over disabled rows", three, {}, {"b"}, 1, 0, "T A D U U", 1, 1, 0, 2, "", 0, "S", "", 0,
       {}},
      {"without flag bit 0 disabled rows are chosen", three, {}, {"b"}, 0, 0, "T A D", 1, 1, 0, 1, "", 0, "S", "", 0,
       {}},
      {"eight folder levels", deep(9), {}, {}, 0, 0, "T A A A A A A A A A", 1, 1, 0, 0, "1/2/3/4/5/6/7/8", 8,
       "S > 1 > 2 > 3 > 4 > 5 > 6 > 7 > 8", "", 0, {}},
      {"a ninth level is refused", deep(9), {}, {}, 0, 0, "T A A A A A A A A A A", 1, 1, 0, 0, "1/2/3/4/5/6/7/8", 8,
       "S > 1 > 2 > 3 > 4 > 5 > 6 > 7 > 8", "", 0, {}},
      {"a 191-character folder path", long_folder(191), {}, {}, 0, 0, "T A A", 1, 1, 0, 0, std::string(191, 'x'), 1,
       "S > " + std::string(191, 'x'), "", 0, {}},
      {"a 192-character folder path is refused", long_folder(192), {}, {}, 0, 0, "T A A", 1, 1, 0, 0, "", 0, "S", "",
       0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host and menu for each case, so no value, message or noted call carries over to the
    // next.
    Host host;
    host.values = c.values;
    host.disabled = c.disabled;
    host.confirm_actions = c.confirm_actions;
    // Flag bit 0 makes movement pass over disabled rows: with b disabled, "D U U" goes from row 0
    // to 2, 0 and 2. If every row is disabled, the selection stays at 0.
    FerroxRuntimeUi* ui = make(&host, c.items, c.flags);
    ASSERT_NE(ui, nullptr);
    play(ui, c.steps);
    EXPECT_EQ(ui->open, uint32_t(c.open));
    EXPECT_EQ(ui->in_section, uint32_t(c.in_section));
    EXPECT_EQ(ui->current_section, c.section);
    EXPECT_EQ(ui->row, c.row);
    EXPECT_EQ(ui->folder, c.folder);
    EXPECT_EQ(ui->depth, c.depth);
    char title[256];
    ferrox_runtime_ui_page_title(ui, title, sizeof title);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(ui->message, c.message);
    EXPECT_EQ(ui->message_frames, c.frames);
    // Each case begins with T, so the opening call is added here and not repeated in the table.
    std::vector<std::string> calls = {"capture 1"};
    calls.insert(calls.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(host.calls, calls);
    ferrox_runtime_ui_destroy(ui);
  }
}

TEST(MenuModel, SectionsAndHiddenPaths) {
  // A path with an empty part, such as "/x", "a//b" or "a/", puts its item on no page and makes no
  // section. An empty or null path goes to "Settings". "Video/Deep" creates the section Video
  // before any item lies directly in it, and "video" is a section of its own because case counts.
  const std::vector<FerroxRuntimeUiItem> items = {toggle("hidden1", "/x"), toggle("empty", ""),
                                                  toggle("hidden2", "a//b"), toggle("none", nullptr),
                                                  toggle("hidden3", "a/"), toggle("deep", "Video/Deep"),
                                                  toggle("video", "Video"), toggle("case", "video")};
  Host host;
  FerroxRuntimeUi* ui = make(&host, items);
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->section_count, 3u);
  EXPECT_STREQ(ui->sections[0], "Settings");
  EXPECT_STREQ(ui->sections[1], "Video");
  EXPECT_STREQ(ui->sections[2], "video");
  // The values a new menu starts with, before ferrox_runtime_ui_set_backdrop is called.
  EXPECT_EQ(ui->backdrop_dim, 150.0f / 255.0f);
  EXPECT_EQ(ui->panel_opacity, 1.0f);
  ferrox_runtime_ui_enter_section(ui, 0);
  ASSERT_EQ(ferrox_runtime_ui_page_entry_count(ui), 2u) << "the hidden items are on no page";
  char name[8];
  EXPECT_STREQ(ferrox_runtime_ui_page_entry(ui, 0, name, sizeof name)->key, "empty");
  EXPECT_STREQ(ferrox_runtime_ui_page_entry(ui, 1, name, sizeof name)->key, "none");
  EXPECT_EQ(ferrox_runtime_ui_page_entry(ui, 2, name, sizeof name), nullptr);
  // "Settings" holds the empty paths on its page, but as a section path
  // only items naming it exactly count.
  EXPECT_EQ(ferrox_runtime_ui_section_item_count(ui, 0), 0u);
  // The item under "Video/Deep" is not counted, because only the exact path "Video" matches.
  EXPECT_EQ(ferrox_runtime_ui_section_item_count(ui, 1), 1u);
  EXPECT_STREQ(ferrox_runtime_ui_section_item(ui, 1, 0)->key, "video");
  EXPECT_EQ(ferrox_runtime_ui_section_item(ui, 1, 1), nullptr);
  // There are sections 0 to 2, so an index past the end answers 0.
  EXPECT_EQ(ferrox_runtime_ui_section_item_count(ui, 3), 0u);

  ferrox_runtime_ui_enter_section(ui, 1);
  ASSERT_EQ(ferrox_runtime_ui_page_entry_count(ui), 2u);
  // A folder row has no item and answers null, as does an index past the end. The name written to
  // the buffer is what tells that this is a folder.
  EXPECT_EQ(ferrox_runtime_ui_page_entry(ui, 0, name, sizeof name), nullptr);
  EXPECT_STREQ(name, "Deep");
  // Room for two characters and the closing zero.
  EXPECT_EQ(ferrox_runtime_ui_page_entry(ui, 0, name, 3), nullptr);
  EXPECT_STREQ(name, "De") << "cut to the buffer";
  EXPECT_EQ(ferrox_runtime_ui_enter_folder(ui, 1), 0) << "row 1 is an item";
  EXPECT_EQ(ferrox_runtime_ui_enter_folder(ui, 0), 1);
  // The first call goes from Deep back to the top of Video; the second has nowhere to go and
  // answers 0.
  EXPECT_EQ(ferrox_runtime_ui_leave_folder(ui), 1);
  EXPECT_EQ(ferrox_runtime_ui_leave_folder(ui), 0) << "at the top";

  // The name must match with its case. The failed call leaves the menu closed, as the single
  // "capture 1" further down shows.
  EXPECT_EQ(ferrox_runtime_ui_open_section(ui, "VIDEO"), 0);
  EXPECT_EQ(ferrox_runtime_ui_open_section(ui, "video"), 1);
  EXPECT_EQ(ui->open, 1u);
  EXPECT_EQ(ui->current_section, 2u);
  EXPECT_EQ(ui->in_section, 1u);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"capture 1"}));
  // Destroying an open menu still calls the host to give the capture back, so the host has to
  // outlive the menu.
  ferrox_runtime_ui_destroy(ui);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"capture 1", "capture 0"})) << "destroying an open menu";

  // Creation needs both items and a count above zero, and answers null otherwise.
  FerroxRuntimeUiDesc none = {};
  EXPECT_EQ(ferrox_runtime_ui_create(&none), nullptr);
  none.items = items.data();
  EXPECT_EQ(ferrox_runtime_ui_create(&none), nullptr) << "no count";
  EXPECT_EQ(ferrox_runtime_ui_create(nullptr), nullptr);
}

TEST(MenuModel, PageTitleFitsItsBuffer) {
  Host host;
  const std::vector<FerroxRuntimeUiItem> items = folders();
  FerroxRuntimeUi* ui = make(&host, items);
  char out[32];
  ferrox_runtime_ui_enter_section(ui, 0);
  // Row 1 of Display is the folder Advanced; see folders().
  ferrox_runtime_ui_enter_folder(ui, 1);
  // In these cases a section name that does not fit is cut to the size less 4: nothing at 4, "D"
  // at 5, "Disp" at 8. The separator goes in whole or not at all, so 11 gives "Display" and 12
  // gives "Display > " with nothing after it.
  const struct {
    size_t size;
    const char* title;
  } cases[] = {{32, "Display > Advanced"}, {4, ""}, {5, "D"}, {8, "Disp"}, {11, "Display"}, {12, "Display > "}};
  for (const auto& c : cases) {
    // Overwrites the result of the case before, so a call that wrote nothing or left out the
    // closing zero could not pass on old text.
    memset(out, '#', sizeof out);
    ferrox_runtime_ui_page_title(ui, out, c.size);
    EXPECT_STREQ(out, c.title) << c.size;
  }
  ferrox_runtime_ui_destroy(ui);
}

TEST(MenuModel, ClosedMenuTakesOnlyAPressedToggle) {
  Host host;
  const std::vector<FerroxRuntimeUiItem> items = {toggle("a", "S")};
  FerroxRuntimeUi* ui = make(&host, items);
  // The actions run from 0 to 6, so -1 and 7 try a number just outside on either side.
  for (int32_t a = -1; a <= 7; ++a)
    for (int pressed = 0; pressed < 2; ++pressed)
      for (int repeat = 0; repeat < 2; ++repeat) {
        // The one combination that opens the menu is left out here and tried after the loop.
        if (a == FERROX_UI_TOGGLE_MENU && pressed && !repeat) continue;
        EXPECT_EQ(ferrox_runtime_ui_handle_input(ui, a, pressed, repeat), 0) << a << pressed << repeat;
        EXPECT_EQ(ferrox_runtime_ui_is_open(ui), 0);
      }
  EXPECT_EQ(ferrox_runtime_ui_handle_input(ui, FERROX_UI_TOGGLE_MENU, 1, 0), 1);
  EXPECT_EQ(ferrox_runtime_ui_is_open(ui), 1);
  EXPECT_EQ(ferrox_runtime_ui_handle_input(ui, 7, 1, 0), 1) << "open: every input is the menu's";
  EXPECT_EQ(ferrox_runtime_ui_handle_input(nullptr, FERROX_UI_TOGGLE_MENU, 1, 0), 0);
  ferrox_runtime_ui_destroy(ui);
}

TEST(MenuModel, RowTexts) {
  static const char* const kWords[] = {"Zero", "One"};
  // Longer than the 95 characters a row can hold, so that the cut can be seen.
  const std::string long_label(120, 'L');
  // The choices cover each way to find a name. Listed looks 20 up in kTens and gets "Beta". Plain
  // counts from its minimum, 6 - 5 = 1, and gets "One" although its count is 0. Below gives 4 - 5
  // = -1, Beyond asks for a third name out of two, and Missing has 15, which is not in the list;
  // all three show "?".
  const std::vector<FerroxRuntimeUiItem> items = {
      toggle("on", "S"),
      toggle("off", "S"),
      toggle("unknown", "S"),
      act("go", "S"),
      {"listed", "S", "Listed", "", FERROX_RUNTIME_UI_CHOICE, 0, 2, 1, kAbc, 3, kTens},
      {"plain", "S", "Plain", "", FERROX_RUNTIME_UI_CHOICE, 5, 6, 1, kWords, 0, nullptr},
      {"below", "S", "Below", "", FERROX_RUNTIME_UI_CHOICE, 5, 6, 1, kWords, 0, nullptr},
      {"beyond", "S", "Beyond", "", FERROX_RUNTIME_UI_CHOICE, 0, 9, 1, kWords, 2, nullptr},
      {"missing", "S", "Missing", "", FERROX_RUNTIME_UI_CHOICE, 0, 2, 1, kAbc, 3, kTens},
      range("number", "S", -50, 50, 1),
      {"name", "S", long_label.c_str(), "", FERROX_RUNTIME_UI_TEXT, 0, 0, 0, nullptr, 0, nullptr},
      toggle("inner", "S/Folder"),
  };
  Host host;
  // "unknown" is left out on purpose, so its row shows "?". The 7 for "on" shows that a toggle
  // reads as On for a value other than 1.
  host.values = {{"on", 7}, {"off", 0}, {"listed", 20}, {"plain", 6}, {"below", 4}, {"beyond", 2},
                 {"missing", 15}, {"number", -42}};
  host.text = std::string(150, 't');
  host.disabled = {"off"};
  FerroxRuntimeUi* ui = make(&host, items);
  FerroxRuntimeUiRow row;
  // Before a section is entered the view lists the sections, and here there is just one; after
  // entering it the same calls give the rows of the page.
  ASSERT_EQ(ferrox_runtime_ui_view_row_count(ui), 1u);
  ASSERT_EQ(ferrox_runtime_ui_view_row(ui, 0, &row), 1);
  EXPECT_STREQ(row.label, "S");
  EXPECT_EQ(row.item, nullptr);
  EXPECT_EQ(ferrox_runtime_ui_view_row(ui, 1, &row), 0);
  ferrox_runtime_ui_enter_section(ui, 0);
  const struct {
    const char* label;
    std::string value;
    int enabled;
  } want[] = {{"on", "On", 1},      {"off", "Off", 0},       {"unknown", "?", 1},   {"go", ">", 1},
              {"Listed", "Beta", 1}, {"Plain", "One", 1},     {"Below", "?", 1},     {"Beyond", "?", 1},
              {"Missing", "?", 1},  {"number", "-42", 1},    {"", std::string(95, 't'), 1}, {"Folder", "", 1}};
  ASSERT_EQ(ferrox_runtime_ui_view_row_count(ui), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    ASSERT_EQ(ferrox_runtime_ui_view_row(ui, i, &row), 1);
    EXPECT_EQ(row.value, want[i].value) << i;
    EXPECT_EQ(row.enabled, want[i].enabled) << i;
    // An empty label in the table means it is checked separately below, as the long one is.
    if (want[i].label[0]) {
      EXPECT_STREQ(row.label, want[i].label) << i;
    }
  }
  ferrox_runtime_ui_view_row(ui, 10, &row);
  EXPECT_EQ(row.label, std::string(95, 'L')) << "labels are cut to 95 characters";
  // The row points at the menu's own descriptor entry, which lets a caller pass it on to other
  // calls.
  EXPECT_EQ(row.item, &ui->desc.items[10]);
  ferrox_runtime_ui_view_row(ui, 11, &row);
  EXPECT_EQ(row.item, nullptr) << "a folder row";
  EXPECT_EQ(ferrox_runtime_ui_view_row(ui, 12, &row), 0);
  EXPECT_EQ(ferrox_runtime_ui_view_selected_row(ui), 0u);

  // Without a get_value callback every value is unknown.
  FerroxRuntimeUiDesc bare = ui->desc;
  bare.get_value = nullptr;
  FerroxRuntimeUi* plain = ferrox_runtime_ui_create(&bare);
  ferrox_runtime_ui_enter_section(plain, 0);
  ferrox_runtime_ui_view_row(plain, 0, &row);
  EXPECT_STREQ(row.value, "?");
  int32_t v = 0;
  EXPECT_EQ(ferrox_runtime_ui_current_value(plain, &items[0], &v), 0);
  EXPECT_EQ(ferrox_runtime_ui_current_value(ui, &items[0], &v), 1);
  EXPECT_EQ(v, 7);
  // With nowhere to put the value the call answers 0 even though the host knows it.
  EXPECT_EQ(ferrox_runtime_ui_current_value(ui, &items[0], nullptr), 0);
  ferrox_runtime_ui_destroy(plain);
  ferrox_runtime_ui_destroy(ui);
}

TEST(MenuModel, TextEntry) {
  const std::vector<FerroxRuntimeUiItem> items = {
      {"name", "S", "Name", "", FERROX_RUNTIME_UI_TEXT, 0, 0, 0, nullptr, 0, nullptr}};
  Host host;
  // Longer than the edit buffer, to show the cut at 127 characters.
  host.text = std::string(200, 'n');
  FerroxRuntimeUi* ui = make(&host, items);
  // Opens the menu and enters the section, which stops short of the text row's own accept.
  play(ui, "T A");
  EXPECT_EQ(ferrox_runtime_ui_wants_text_input(ui), 0);
  play(ui, "A*");
  EXPECT_EQ(ferrox_runtime_ui_wants_text_input(ui), 0) << "a repeat starts nothing";
  play(ui, "A");
  EXPECT_EQ(ferrox_runtime_ui_wants_text_input(ui), 1);
  EXPECT_EQ(ui->edit_text, std::string(127, 'n')) << "the edit buffer holds 127 characters";
  // A null text is refused before it reaches the host, so the calls listed below hold only one
  // "text" entry.
  EXPECT_EQ(ferrox_runtime_ui_commit_text(ui, &items[0], nullptr), 0);
  EXPECT_EQ(ferrox_runtime_ui_commit_text(ui, &items[0], "Vask"), 1);
  EXPECT_STREQ(ui->message, "Saved");
  EXPECT_EQ(ui->message_frames, 90u);
  EXPECT_EQ(ferrox_runtime_ui_wants_text_input(ui), 1) << "the caller ends text entry";
  // The text goes to the host first and the save follows, the same order as for a changed value.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"capture 1", "text name Vask", "save"}));
  char buffer[5];
  // Reads from the host, not from the text just committed. This host does not store commits, so
  // the old n's come back, four of them and a closing zero.
  ferrox_runtime_ui_current_text(ui, &items[0], buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "nnnn");
  // Closing ends text entry as well, so the menu no longer asks for the keyboard.
  ferrox_runtime_ui_close(ui);
  EXPECT_EQ(ferrox_runtime_ui_wants_text_input(ui), 0);
  EXPECT_EQ(ui->text_entry, 0u);
  ferrox_runtime_ui_destroy(ui);
}

// The host writes a change before the menu says "Saved": a write that failed
// says why in the same slot, for as long as a status, and the next change
// that is written says "Saved" again.
TEST(MenuModel, SavedOnlyAfterAWriteThatWorked) {
  const std::vector<FerroxRuntimeUiItem> volume = {range("vol", "Audio", 0, 100, 5)};
  const std::vector<FerroxRuntimeUiItem> text = {
      {"name", "S", "Name", "", FERROX_RUNTIME_UI_TEXT, 0, 0, 0, nullptr, 0, nullptr}};
  // Each case makes one change and then a second that works. A message of null means the expected
  // text is built by cutting, and the frames tell a plain "Saved" (90) from a failure that stays
  // as long as a status (180).
  const struct {
    const char* name;
    bool text_row;
    bool fails;
    std::string reason;
    const char* message;
    uint32_t frames;
  } cases[] = {
      {"a write that worked", false, false, "", "Saved", 90},
      {"a full disk", false, true, "No space left on device", "Not saved: No space left on device", 180},
      {"no reason given", false, true, "", "Not saved", 180},
      {"a reason longer than the slot", false, true, std::string(80, 'r'), nullptr, 180},
      {"committed text on a full disk", true, true, "No space left on device", "Not saved: No space left on device",
       180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    host.values = {{"vol", 50}};
    host.save_fails = c.fails;
    host.save_reason = c.reason;
    FerroxRuntimeUi* ui = make(&host, c.text_row ? text : volume);
    play(ui, "T A");
    if (c.text_row) {
      // The answer is about the host taking the text, not about the save, so it is 1 even when the
      // save fails.
      EXPECT_EQ(ferrox_runtime_ui_commit_text(ui, &text[0], "Vask"), 1) << "the host took the text";
      EXPECT_EQ(host.calls, (std::vector<std::string>{"capture 1", "text name Vask", "save"}));
    } else {
      play(ui, "R");
      EXPECT_EQ(host.calls, (std::vector<std::string>{"capture 1", "set vol 55", "save"}));
      // A failed save does not undo the change: the host keeps 55 for this session, and only the
      // message tells that it was not written.
      EXPECT_EQ(host.values["vol"], 55) << "the value stays";
    }
    if (c.message) {
      EXPECT_STREQ(ui->message, c.message);
    } else {
      // "Not saved: " and 80 more characters make 91, more than the slot holds. The front is kept,
      // so the text still begins with the failure.
      EXPECT_EQ(std::string(ui->message), ("Not saved: " + c.reason).substr(0, FERROX_UI_MESSAGE_SIZE - 1));
    }
    EXPECT_EQ(ui->message_frames, c.frames);
    // Space is back: the next change is written and says so.
    host.save_fails = false;
    if (c.text_row)
      ferrox_runtime_ui_commit_text(ui, &text[0], "Vask");
    else
      play(ui, "R");
    // The new message replaces the failure at once and brings its own shorter time with it.
    EXPECT_STREQ(ui->message, "Saved");
    EXPECT_EQ(ui->message_frames, 90u);
    ferrox_runtime_ui_destroy(ui);
  }
}

TEST(MenuModel, StatusToastAndBackdrop) {
  const std::vector<FerroxRuntimeUiItem> items = {act("q", "S")};
  Host host;
  FerroxRuntimeUi* ui = make(&host, items);
  // The first call only asks, so it answers 0 and the item is now pending.
  EXPECT_EQ(ferrox_runtime_ui_confirm(ui, &items[0], "Twice"), 0);
  ferrox_runtime_ui_set_status(ui, std::string(60, 's').c_str());
  // The slot holds 47 characters and a closing zero, so 13 of the 60 are lost.
  EXPECT_EQ(ui->message, std::string(47, 's'));
  EXPECT_EQ(ui->message_frames, 180u);
  // Without the status in between, this second call for the same item would have answered 1.
  EXPECT_EQ(ferrox_runtime_ui_confirm(ui, &items[0], "Twice"), 0) << "a status message dropped the pending one";
  ferrox_runtime_ui_set_status(ui, nullptr);
  EXPECT_EQ(ui->message_frames, 0u);
  // Null keys compare as empty.
  const FerroxRuntimeUiItem a = {}, b = {};
  EXPECT_EQ(ferrox_runtime_ui_confirm(ui, &a, nullptr), 0);
  EXPECT_STREQ(ui->message, "Press again to confirm");
  EXPECT_EQ(ferrox_runtime_ui_confirm(ui, &b, nullptr), 1);
  // A null item can never be confirmed and answers 0.
  EXPECT_EQ(ferrox_runtime_ui_confirm(ui, nullptr, nullptr), 0);

  EXPECT_EQ(ferrox_runtime_ui_toast_visible(ui), 0);
  // Title and body are cut separately, at 95 and 319 characters.
  ferrox_runtime_ui_set_toast(ui, std::string(100, 'T').c_str(), std::string(400, 'B').c_str());
  EXPECT_EQ(ui->toast_title, std::string(95, 'T'));
  EXPECT_EQ(ui->toast_body, std::string(319, 'B'));
  EXPECT_EQ(ferrox_runtime_ui_toast_visible(ui), 1);
  // A null title with an empty body takes the toast away.
  ferrox_runtime_ui_set_toast(ui, nullptr, "");
  EXPECT_EQ(ferrox_runtime_ui_toast_visible(ui), 0);

  // Both values are held inside 0 to 1, so 2 becomes 1 and -1 becomes 0.
  ferrox_runtime_ui_set_backdrop(ui, 2.0f, -1.0f);
  EXPECT_EQ(ui->backdrop_dim, 1.0f);
  EXPECT_EQ(ui->panel_opacity, 0.0f);
  // Inside the range the values pass through unchanged. 0.25 and 0.5 are exact in binary, so
  // comparing them for equality is sound.
  ferrox_runtime_ui_set_backdrop(ui, 0.25f, 0.5f);
  EXPECT_EQ(ui->backdrop_dim, 0.25f);
  EXPECT_EQ(ui->panel_opacity, 0.5f);
  ferrox_runtime_ui_destroy(ui);
}

}  // namespace
