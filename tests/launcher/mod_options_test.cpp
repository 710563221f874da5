// The mod option widgets over the tests' recording feature provider and its
// "All options" feature: the integer rules and the widget each range gets,
// the binding texts and slots, capture through the run loop's event step,
// the choice preview, locked options, and the text option's file browser.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_mod_options.h"
#include "launcher/screens/fui_mod_options_internal.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/fui_pickers.h"
#include "launcher/screens/launcher_backend_internal.h"
#include "tests/launcher/fake_features.h"
#include "tests/launcher/pick_file_recorder.h"
#include "tests/launcher/screens_test_support.h"
#include "tests/support/sdl_events.h"

namespace {

using Texts = std::vector<std::string>;

// Builds an integer option with the other fields zeroed. The slider flag travels in editor_value
// and the scale in editor_value64; a scale of 0 or 1 means unscaled.
FerroxLauncherCModOption integer(int64_t minimum, int64_t maximum, int64_t step, int32_t slider = 0,
                                 int64_t scale = 0) {
  FerroxLauncherCModOption o{};
  o.type = FERROX_MOD_OPTION_INTEGER;
  o.minimum = minimum;
  o.maximum = maximum;
  o.step = step;
  o.editor_value = slider;
  o.editor_value64 = scale;
  return o;
}

// Text that does not parse commits as the minimum; a number is clamped first and then moved down
// to the grid. "500" in 0..100 by 7 becomes 100, which holds 14 whole steps, so 98 is stored. The
// last case spans the whole int64 range: the distance from the minimum is 2^64 - 1, more than a
// signed 64-bit value can hold, and the result must still land on the grid.
TEST(ModIntegerRules, ParseClampAndSnapToTheStepGrid) {
  struct Case {
    const char* text;
    int64_t minimum, maximum, step;
    const char* committed;
  };
  const Case cases[] = {
      {"50", 0, 100, 7, "49"},
      {"500", 0, 100, 7, "98"},
      {"12x", 0, 100, 7, "0"},
      {"", 0, 100, 7, "0"},
      {"", 10, 100, 7, "10"},  // empty reads 0, clamped up to the minimum
      {"abc", 10, 100, 7, "10"},
      {"-5", -10, 10, 4, "-6"},  // the grid counts from the minimum: -10, -6, -2 ...
      {"99999999999999999999", 3, 100, 1, "3"},  // out of range is a parse error
      {"7", 0, 100, 0, "7"},                       // a step of 0 counts as 1
      {"7", 0, 100, -3, "7"},
      {"5", 10, 0, 1, "10"},  // a minimum above the maximum wins
      {"9223372036854775807", INT64_MIN, INT64_MAX, 10, "9223372036854775802"},
  };
  for (const Case& c : cases) {
    const FerroxLauncherCModOption o = integer(c.minimum, c.maximum, c.step);
    const int64_t v = mod_integer_commit(mod_integer_parse(c.text, c.minimum), o);
    EXPECT_EQ(std::to_string(v), c.committed) << c.text << " in " << c.minimum << ".." << c.maximum;
  }
}

TEST(ModIntegerRules, WidgetByRangeScaleAndTheAudioBuffer) {
  // ImGui's 64-bit sliders accept bounds only within half the int64 range, so 2^62 - 1 is the
  // largest usable maximum. One more and the option has to fall back to the input field.
  const int64_t two62 = int64_t(1) << 62;
  // A scaled slider works in doubles, which hold integers exactly up to 2^53. The cases put the
  // last scaled range at 2^53 - 1 on either side of zero.
  const int64_t two53 = int64_t(1) << 53;
  struct Case {
    const char* name;
    FerroxLauncherCModOption option;
    bool audio;
    ModIntegerWidget want;
  };
  const Case cases[] = {
      {"plain", integer(0, 100, 1), false, MOD_INTEGER_INPUT},
      {"slider", integer(0, 100, 1, 1), false, MOD_INTEGER_SLIDER},
      {"slider at +-2^62", integer(-two62, two62 - 1, 1, 1), false, MOD_INTEGER_SLIDER},
      {"slider past 2^62", integer(-two62, two62, 1, 1), false, MOD_INTEGER_INPUT},
      {"slider of +-2^63", integer(INT64_MIN, INT64_MAX, 1, 1), false, MOD_INTEGER_INPUT},
      {"scaled", integer(0, 2000, 1, 1, 1000), false, MOD_INTEGER_SCALED_SLIDER},
      {"scaled at 2^53 - 1", integer(-(two53 - 1), two53 - 1, 1, 1, 10), false, MOD_INTEGER_SCALED_SLIDER},
      {"scaled past 2^53", integer(0, two53, 1, 1, 10), false, MOD_INTEGER_INPUT},
      {"scale 1 is unscaled", integer(0, 100, 1, 1, 1), false, MOD_INTEGER_SLIDER},
      {"audio buffer", integer(20, 180, 5), true, MOD_INTEGER_AUDIO_BUFFER},
      {"audio buffer, other step", integer(20, 180, 10), true, MOD_INTEGER_INPUT},
      {"audio range elsewhere", integer(20, 180, 5), false, MOD_INTEGER_INPUT},
  };
  // The range 20..180 by 5 gets the audio widget only together with the audio flag; either one
  // alone leaves a plain input.
  for (const Case& c : cases) EXPECT_EQ(mod_integer_widget(c.option, c.audio), c.want) << c.name;
}

TEST(ModIntegerRules, ScaledSliderDecimalsAndRounding) {
  // The table fits counting integer divisions by 10 until 1 or less is left: 19 gives 1 after one
  // division, 20 gives 2 and then 0 after two.
  const std::pair<int64_t, int> decimals[] = {{2, 1}, {10, 1}, {19, 1}, {20, 2}, {100, 2}, {1000, 3}, {5000, 4}};
  for (const auto& d : decimals) EXPECT_EQ(mod_integer_decimals(d.first), d.second) << d.first;
  // Dragged to 1.2345 at scale 1000: 1235 after rounding, then onto the step grid.
  EXPECT_EQ(mod_integer_from_scaled(1.2345, 1000), 1235);
  EXPECT_EQ(mod_integer_commit(mod_integer_from_scaled(1.2345, 1000), integer(0, 2000, 1, 1, 1000)), 1235);
  // The step grid rounds down after the scaling has rounded to nearest: 1235 holds 123 whole steps
  // of 10, so 1230 is stored.
  EXPECT_EQ(mod_integer_commit(mod_integer_from_scaled(1.2345, 1000), integer(0, 2000, 10, 1, 1000)), 1230);
  // A negative value keeps its sign and size: -0.5 times 10 is -5.
  EXPECT_EQ(mod_integer_from_scaled(-0.5, 10), -5);
}

TEST(ModBindingTexts, ButtonTextOfEachSlotForm) {
  // SDL scancodes run from 0 to 511. 511 is in range but has no name, 512 is out of range, and
  // both show the raw text, as do a number with trailing characters and an unknown device. An
  // empty slot and "none" both invite a new binding.
  const std::pair<const char*, std::string> cases[] = {
      {"key:4", SDL_GetScancodeName(SDL_Scancode(4))},
      {"key:511", "key:511"},  // no name for it: the text itself
      {"none", "Add..."},
      {"", "Add..."},
      {"mouse:1", "Left mouse"},
      {"mouse:2", "Middle mouse"},
      {"mouse:3", "Right mouse"},
      {"mouse:4", "Mouse X1"},
      {"mouse:5", "Mouse X2"},
      {"mouse:6", "mouse:6"},
      {"wheel:up", "Wheel up"},
      {"wheel:down", "Wheel down"},
      {"key:0", "key:0"},
      {"key:512", "key:512"},
      {"key:4x", "key:4x"},
      {"pad:3", "pad:3"},
  };
  // Without a real name, the "key:4" case would compare against an empty string and say nothing
  // about the name lookup.
  ASSERT_STRNE(SDL_GetScancodeName(SDL_Scancode(4)), "");
  for (const auto& c : cases) {
    char out[128];
    EXPECT_EQ(mod_binding_label(c.first, out, sizeof out), c.second) << c.first;
  }
}

// Splitting fills all three slots, turns a missing or empty part into "none" and drops a fourth
// part. Joining removes "none" only from the end, because one in front or in the middle holds the
// position of the slots after it: "none,key:5" must not become "key:5". With nothing bound, a
// single "none" remains.
TEST(ModBindingTexts, SlotsSplitAndJoinDroppingTrailingNone) {
  struct Case {
    const char* value;
    Texts slots;
    const char* joined;
  };
  const Case cases[] = {
      {"key:4", {"key:4", "none", "none"}, "key:4"},
      {"key:4,none,none", {"key:4", "none", "none"}, "key:4"},
      {"none,key:5", {"none", "key:5", "none"}, "none,key:5"},
      {"key:4,none,key:6", {"key:4", "none", "key:6"}, "key:4,none,key:6"},
      {"key:4,,key:6", {"key:4", "none", "key:6"}, "key:4,none,key:6"},
      {"a,b,c,d", {"a", "b", "c"}, "a,b,c"},
      {"", {"none", "none", "none"}, "none"},
  };
  for (const Case& c : cases) {
    char slots[3][128];
    mod_binding_split(c.value, slots);
    EXPECT_EQ((Texts{slots[0], slots[1], slots[2]}), c.slots) << c.value;
    char joined[128];
    mod_binding_join(slots, joined);
    EXPECT_STREQ(joined, c.joined) << c.value;
  }
  // A long value is cut to 127 characters.
  char slots[3][128];
  // Three slots of 127 characters and two commas make 383 characters, far more than the 128-byte
  // target. The join has to stop at 127 and still end the string.
  for (char* s : slots) {
    std::memset(s, 'k', 127);
    s[127] = 0;
  }
  char joined[128];
  mod_binding_join(slots, joined);
  EXPECT_EQ(std::strlen(joined), 127u);
}

// The model is large: one per test program.
LauncherModel s_model;

// The "All options" feature drawn in a 1000 x 400 display, one option a frame
// at the window's first row.
class ModOptions : public ImguiContext {
 protected:
  // The model, the capture and the pick recorder are globals shared by the tests, so they are set
  // up afresh here. The base class goes first, since the ImGui calls below need its context.
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    ImGui::GetIO().DisplaySize = ImVec2(1000.0f, 400.0f);
    fake_.add_all_options();
    FerroxLauncherCIntegration host = {};
    host.title = "Options Test";
    host.system_name = "SEGA GENESIS";
    host.mods = fake_.table();
    launcher_model_init(&s_model, nullptr, &host, nullptr);
    s_mod_binding_capture = ModBindingCapture{};
    g_picks = 0;
    g_pick_answer.clear();
    const ImGuiStyle& style = ImGui::GetStyle();
    // The clicks aim at computed positions: row_y_ is the middle of the first row and control_x_
    // the left edge of the control column, 260 past the window padding. If the drawing code moves
    // its controls, these numbers have to follow, or the clicks miss.
    row_y_ = style.WindowPadding.y + ImGui::GetFrameHeight() / 2.0f;
    control_x_ = style.WindowPadding.x + 260.0f;
  }
  void TearDown() override {
    // A capture still running at the end of a test must not reach the next one.
    s_mod_binding_capture = ModBindingCapture{};
    ImguiContext::TearDown();
  }
  // Returns the fake's own option by reference, so a test can change a value behind the widget's
  // back. An unknown key fails the test and yields the first option, which keeps the reference
  // valid.
  FakeFeatures::Option& option(const char* key) {
    for (FakeFeatures::Option& o : fake_.features[0].options)
      if (o.key == key) return o;
    ADD_FAILURE() << key;
    return fake_.features[0].options[0];
  }
  // The records as the features page reads them.
  FerroxLauncherCModFeature feature_record() {
    FerroxLauncherCModFeature f{};
    s_model.mods->feature_get(s_model.mods->user, 0, &f);
    return f;
  }
  // Goes through the provider table by index instead of reading the fake directly, so the widget
  // gets what the provider reports. An unknown key fails the test and gives a zeroed record.
  FerroxLauncherCModOption option_record(const char* key) {
    const FerroxLauncherCModFeature f = feature_record();
    for (int32_t i = 0; i < f.option_count; ++i) {
      FerroxLauncherCModOption o{};
      s_model.mods->option_get(s_model.mods->user, f.package_id, f.id, i, &o);
      if (std::strcmp(o.key, key) == 0) return o;
    }
    ADD_FAILURE() << key;
    return {};
  }
  // The records are read again on each draw, so a value changed between two frames reaches the
  // widget in the next one.
  void draw_option(const char* key) {
    const FerroxLauncherCModFeature f = feature_record();
    const FerroxLauncherCModOption o = option_record(key);
    draw_mod_feature_option(&s_model, &f, &o);
  }
  // One frame with the option drawn (none for an empty key).
  void draw(const char* key) {
    frame([&] {
      if (key[0]) draw_option(key);
    });
  }
  void mouse(float x, float y) { fui_imgui_mouse_pos(ImGui::GetIO(), x, y); }
  // A click of the button (0 left, 1 right) at (x, y) over three frames.
  void click(const char* key, float x, float y, int button = 0) {
    mouse(x, y);
    draw(key);
    fui_imgui_mouse_button(ImGui::GetIO(), button, true);
    draw(key);
    fui_imgui_mouse_button(ImGui::GetIO(), button, false);
    draw(key);
  }
  // The middle of a binding slot: slots are 120 wide with the item spacing between them. With a
  // spacing of 8, slot 1 would be at control_x_ + 128 + 60.
  float slot_x(int slot) const {
    return control_x_ + float(slot) * (120.0f + ImGui::GetStyle().ItemSpacing.x) + 60.0f;
  }
  // Only the stores, in call order; the reads that each draw makes are left out.
  Texts sets() const {
    Texts out;
    for (const std::string& c : fake_.calls)
      if (c.rfind("option_set", 0) == 0) out.push_back(c);
    return out;
  }
  bool tooltip_shown() const {
    // This is the name ImGui gives its first tooltip window. The window stays in ImGui's list
    // after it is hidden, so finding it is not enough: Active tells whether it was submitted in
    // the latest frame.
    ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    return tip && tip->Active;
  }
  FakeFeatures fake_;
  float row_y_ = 0.0f;
  float control_x_ = 0.0f;
};

TEST_F(ModOptions, TypedIntegerCommitsOnceOnTheGridWhenTheFieldIsLeft) {
  click("count", control_x_ + 20.0f, row_y_);
  // The click selects the whole number, so the typed digits replace it instead of being added to
  // it.
  ImGui::GetIO().AddInputCharactersUTF8("50");
  draw("count");
  draw("count");
  EXPECT_TRUE(sets().empty()) << "nothing is stored while the field is being edited";
  // A click on an empty part of the window takes the focus from the field, and that is what
  // commits the edit. The typed 50 is moved to the grid on the way, so 49 is stored.
  click("count", 900.0f, 350.0f);
  EXPECT_EQ(sets(), Texts{"option_set pack/all/count=49"});
  EXPECT_EQ(option("count").value, "49");
  // One more frame without any input: the finished edit must not be stored a second time.
  draw("count");
  EXPECT_EQ(sets().size(), 1u);
}

TEST_F(ModOptions, AnOutsideChangeDuringAnEditWins) {
  click("count", control_x_ + 20.0f, row_y_);
  ImGui::GetIO().AddInputCharactersUTF8("5");
  draw("count");
  // Changed while the field still holds the typed 5. The next draw reads the new value, and that
  // has to cancel the edit before the click outside could store it over the 21.
  option("count").value = "21";  // the provider changed it meanwhile
  draw("count");
  click("count", 900.0f, 350.0f);
  EXPECT_TRUE(sets().empty()) << "the unfinished edit is dropped";
  EXPECT_EQ(option("count").value, "21");
}

TEST_F(ModOptions, StepButtonsCommitAtOnce) {
  // The plus button is a square as wide as the frame is high, at the right end of the 230-wide
  // control; half that width back from the edge is its middle.
  const float plus = control_x_ + 230.0f - ImGui::GetFrameHeight() / 2.0f;
  click("count", plus, row_y_);
  EXPECT_EQ(sets(), Texts{"option_set pack/all/count=21"});
}

TEST_F(ModOptions, ChoicePreviewAndPicking) {
  const FerroxLauncherCModFeature f = feature_record();
  struct Case {
    const char* value;
    const char* preview;
  };
  // A value that matches a choice shows the label of that choice; any other value is shown as it
  // is, so nothing stored is hidden from the user.
  const Case cases[] = {{"fast", "Fast"}, {"slow", "Slow"}, {"raw", "raw"}, {"turbo", "turbo"}};
  for (const Case& c : cases) {
    option("choice").value = c.value;
    EXPECT_EQ(mod_choice_preview(s_model.mods, f, option_record("choice")), c.preview) << c.value;
  }
  // Only this copy loses choice_get, so the model's own table still works for the combo below.
  // Without the function there are no labels, and the value itself is the preview.
  FerroxLauncherCModProvider no_choices = *s_model.mods;
  no_choices.choice_get = nullptr;
  EXPECT_EQ(mod_choice_preview(&no_choices, f, option_record("choice")), "turbo");

  // Open the combo and pick the first choice.
  option("choice").value = "fast";
  click("choice", control_x_ + 20.0f, row_y_);
  draw("choice");  // the list is placed on its second frame
  // ImGui's name for a combo list opened at the first popup level.
  ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->Active);
  // The middle of the first row, measured from the top of the list. It holds "slow" while "fast"
  // is current, so the pick makes a real change.
  const float first = popup->Pos.y + ImGui::GetStyle().WindowPadding.y + ImGui::GetTextLineHeight() / 2.0f;
  click("choice", popup->Pos.x + 30.0f, first);
  EXPECT_EQ(sets(), Texts{"option_set pack/all/choice=slow"});
}

TEST_F(ModOptions, SwitchStoresTrueOrFalse) {
  // The switch box sits at the left edge of the row, not in the control column.
  const float box = ImGui::GetStyle().WindowPadding.x + ImGui::GetFrameHeight() / 2.0f;
  // The switch starts on, so the first click stores false. The second can store true only if the
  // widget has read the new value back.
  click("switch", box, row_y_);
  click("switch", box, row_y_);
  EXPECT_EQ(sets(), (Texts{"option_set pack/all/switch=false", "option_set pack/all/switch=true"}));
}

TEST_F(ModOptions, LockedOptionShowsItsTipAndIsNeverStored) {
  const float box = ImGui::GetStyle().WindowPadding.x + ImGui::GetFrameHeight() / 2.0f;
  mouse(box, row_y_);
  // ImGui finds the hovered window from the windows of the frame before, so the tip needs a second
  // frame.
  draw("locked");
  draw("locked");
  EXPECT_TRUE(tooltip_shown());
  click("locked", box, row_y_);
  EXPECT_TRUE(sets().empty());
  // An unlocked switch without a description shows no tip.
  option("switch").description.clear();
  mouse(box, row_y_);
  draw("switch");
  draw("switch");
  EXPECT_FALSE(tooltip_shown());
}

TEST_F(ModOptions, RefusedValueGoesToTheModStatus) {
  fake_.error = "no such count";
  // A copy that differs only in option_set, so the error text still comes from the fake. The model
  // points at this local until the next SetUp, so nothing may be drawn from the model once the
  // test body has ended.
  FerroxLauncherCModProvider refusing = *s_model.mods;
  refusing.option_set = [](void*, const char*, const char*, const char*, const char*) { return int32_t(0); };
  s_model.mods = &refusing;
  const float box = ImGui::GetStyle().WindowPadding.x + ImGui::GetFrameHeight() / 2.0f;
  click("switch", box, row_y_);
  EXPECT_STREQ(s_model.mod_status, "no such count");
}

TEST_F(ModOptions, BindingSlotsCaptureRightClickAndReset) {
  option("bind").value = "key:4";
  draw("bind");
  // The middle slot captures the left mouse button as the run loop hands it over.
  click("bind", slot_x(1), row_y_);
  ASSERT_NE(s_mod_binding_capture.owner, 0u);
  EXPECT_EQ(s_mod_binding_capture.slot, 1);
  EXPECT_EQ(s_mod_binding_capture.allow_wheel, 1);
  // Stands in for the event step, which only leaves the binding text in the capture. The widget
  // picks it up on its next draw, stores it and ends the capture.
  std::snprintf(s_mod_binding_capture.value, sizeof s_mod_binding_capture.value, "mouse:1");
  draw("bind");
  EXPECT_EQ(s_mod_binding_capture.owner, 0u);
  // Slot 1 is filled beside the existing "key:4", and the empty third slot is dropped from the
  // stored text.
  EXPECT_EQ(sets(), Texts{"option_set pack/all/bind=key:4,mouse:1"});

  // A right click clears a slot.
  fake_.calls.clear();
  option("bind").value = "key:4,key:5";
  // Clearing the first slot must leave key:5 in the second, so the stored text begins with "none".
  click("bind", slot_x(0), row_y_, 1);
  EXPECT_EQ(sets(), Texts{"option_set pack/all/bind=none,key:5"});

  // Reset copies the default and ends a capture.
  fake_.calls.clear();
  // Starts a capture on the third slot, so that the click on Reset has one to end.
  click("bind", slot_x(2), row_y_);
  ASSERT_NE(s_mod_binding_capture.owner, 0u);
  // From the middle of the third slot, 60 reaches its right edge; the spacing and 15 more end up
  // inside the Reset button.
  const float reset = slot_x(2) + 60.0f + ImGui::GetStyle().ItemSpacing.x + 15.0f;
  click("bind", reset, row_y_);
  EXPECT_EQ(s_mod_binding_capture.owner, 0u);
  EXPECT_EQ(sets(), Texts{"option_set pack/all/bind=key:4"});
}

// The slots and "Reset" stay inside the pane they are drawn in: beside the
// label in a wide pane, below it in a narrower one, narrower still below that.
TEST_F(ModOptions, BindingRowFitsItsPane) {
  option("bind").value = "key:4";
  for (float width : {1000.0f, 560.0f, 420.0f, 300.0f}) {
    float reset_right = 0.0f, pane_right = 0.0f, reset_top = 0.0f, label_bottom = 0.0f;
    // Each width is drawn twice, since ImGui takes part of a window's layout from the frame
    // before. The checks use what the second frame left in the variables.
    for (int i = 0; i < 2; ++i)
      frame([&] {
        fui_imgui_begin_child("pane", ImVec2(width, 200.0f), true);
        label_bottom = ImGui::GetCursorScreenPos().y + ImGui::GetFrameHeight();
        draw_option("bind");
        // Reset is the last item the row draws, so ImGui's last-item rectangle is its own.
        reset_right = ImGui::GetItemRectMax().x;
        reset_top = ImGui::GetItemRectMin().y;
        pane_right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        ImGui::EndChild();
      });
    EXPECT_LE(reset_right, pane_right + 0.5f) << width;
    // A Reset whose top is above the bottom of the label's line shares that line. Of the four
    // widths only 1000 leaves room for it; at 560 the slots are already below the label.
    EXPECT_EQ(reset_top < label_bottom, width >= 1000.0f) << width << ": beside the label only when wide";
  }
}

// In the detail pane of a 700-wide window (about 280 wide) the slots keep
// their texts readable: they wrap onto further lines rather than shrinking,
// every slot and "Reset" end inside the pane, and no slot's text is cut.
TEST_F(ModOptions, NarrowPaneKeepsSlotTextsWhole) {
  // ImGui can draw smooth lines as textured quads from the font atlas, and in the draw data those
  // look like glyphs. With this off, lines cannot be mistaken for text when cut glyphs are
  // counted.
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;
  option("bind").value = "mouse:1,none,mouse:3";
  for (float width : {280.0f, 200.0f, 150.0f, 125.0f}) {
    float widest_right = 0.0f, pane_right = 0.0f;
    for (int i = 0; i < 2; ++i)
      frame([&] {
        fui_imgui_begin_child("pane", ImVec2(width, 300.0f), true);
        pane_right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        draw_option("bind");
        // The furthest point reached by anything laid out. With wrapped slots the last item need
        // not be the widest, so its rectangle alone would not do.
        widest_right = ImGui::GetCurrentWindow()->DC.CursorMaxPos.x;
        ImGui::EndChild();
      });
    std::vector<ImVec2> at;
    EXPECT_EQ(cut_glyphs(&at), 0) << width;
    EXPECT_LE(widest_right, pane_right + 0.5f) << width;
  }
}

TEST_F(ModOptions, CaptureEndsWhenItsWidgetIsNotDrawn) {
  struct Case {
    int frames_without;
    bool still_capturing;
  };
  // A single frame without the widget is tolerated; after two in a row the capture is dropped.
  // Otherwise it would go on swallowing input for a slot that is no longer on the page.
  const Case cases[] = {{1, true}, {2, false}};
  for (const Case& c : cases) {
    // The first case ends with its capture still running, and the next has to start its own.
    s_mod_binding_capture = ModBindingCapture{};
    click("bind", slot_x(0), row_y_);
    ASSERT_NE(s_mod_binding_capture.owner, 0u);
    // Moves the pointer off the slot, so the frames that follow have nothing under it.
    mouse(900.0f, 350.0f);
    for (int i = 0; i < c.frames_without; ++i) draw("");
    draw("bind");
    EXPECT_EQ(s_mod_binding_capture.owner != 0, c.still_capturing) << c.frames_without;
  }
}

TEST_F(ModOptions, CaptureEndsWithoutKeyboardFocus) {
  // The capture starts before SDL's video does. The next draw then finds video running and no
  // focused window, and has to end the capture without storing anything.
  click("bind", slot_x(0), row_y_);
  ASSERT_NE(s_mod_binding_capture.owner, 0u);
  // The dummy driver needs no display. SDL reads the hint during SDL_Init, so it has to be set
  // before that call.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);  // no window has the focus
  draw("bind");
  // Shuts video down again, so the tests that follow do not run with it.
  SDL_Quit();
  EXPECT_EQ(s_mod_binding_capture.owner, 0u);
  EXPECT_TRUE(sets().empty());
}

// Events through the run loop's event step while a capture runs.
TEST_F(ModOptions, CaptureTakesTheRunLoopsEvents) {
  LauncherPlatform platform{};
  platform.window_ratio = 1.0f;
  LauncherModPreparation prep;
  BackendRun run{&platform, &s_model, nullptr, &prep, 0x9000};
  using sdl_events::key;
  using sdl_events::wheel;
  struct Case {
    const char* name;
    int32_t wheel_flag;
    std::vector<SDL_Event> events;
    bool captured;
    const char* stored;  // the binding stored, "" for none
  };
  // A flipped wheel reports its direction reversed, so the same amount of 2 reads as down. A wheel
  // the option does not allow neither stores nor ends the capture, and a key after it is still
  // taken. Escape ends the capture and stores nothing.
  const Case cases[] = {
      {"a key", 1, {key(SDLK_b, SDL_SCANCODE_B)}, false, "key:5"},
      {"escape", 1, {key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}, false, ""},
      {"wheel up", 1, {wheel(2, SDL_MOUSEWHEEL_NORMAL)}, false, "wheel:up"},
      {"flipped wheel", 1, {wheel(2, SDL_MOUSEWHEEL_FLIPPED)}, false, "wheel:down"},
      {"wheel, not allowed", 0, {wheel(2, SDL_MOUSEWHEEL_NORMAL)}, true, ""},
      {"wheel, not allowed, then a key", 0, {wheel(-1, SDL_MOUSEWHEEL_NORMAL), key(SDLK_a, SDL_SCANCODE_A)}, false,
       "key:4"},
  };
  for (const Case& c : cases) {
    // The case with the refused wheel leaves its capture open, so each case begins from an empty
    // one.
    s_mod_binding_capture = ModBindingCapture{};
    fake_.calls.clear();
    option("bind").value = "none";
    option("bind").wheel = c.wheel_flag;
    click("bind", slot_x(0), row_y_);
    ASSERT_NE(s_mod_binding_capture.owner, 0u) << c.name;
    // The loop takes a copy because the event step wants a pointer it may write through. Even a
    // refused wheel counts as taken by the capture, so it cannot scroll the page behind it.
    for (SDL_Event e : c.events)
      EXPECT_EQ(backend_route_event(run, &e), BACKEND_EVENT_OPTION_CAPTURE) << c.name;
    // The event step stores nothing itself; this draw hands the captured text to the provider.
    draw("bind");
    EXPECT_EQ(s_mod_binding_capture.owner != 0, c.captured) << c.name;
    const Texts want = c.stored[0] ? Texts{std::string("option_set pack/all/bind=") + c.stored} : Texts{};
    EXPECT_EQ(sets(), want) << c.name;
  }
}

TEST_F(ModOptions, BrowseStoresAPendingEditFirstThenThePickedPath) {
  // Near the right end of the 230-wide field, past its text, so the click puts the caret at the
  // end and the typed character is appended.
  const float field_end = control_x_ + 225.0f;
  // 20 inside the Browse button, which follows the field after one item spacing.
  const float browse = control_x_ + 230.0f + ImGui::GetStyle().ItemSpacing.x + 20.0f;
  g_pick_answer = "/picked/new.bin";
  click("path", field_end, row_y_);
  ImGui::GetIO().AddInputCharactersUTF8("x");
  draw("path");
  // Pressing Browse takes the focus from the field, so the typed text is stored before the
  // picker's answer. The other order would let the old edit overwrite the picked path.
  click("path", browse, row_y_);
  EXPECT_EQ(sets(), (Texts{"option_set pack/all/path=/tmp/game.binx", "option_set pack/all/path=/picked/new.bin"}));
  EXPECT_EQ(g_picks, 1);
  EXPECT_EQ(g_pick_title, "Path");
  EXPECT_EQ(g_pick_description, "Fake game files");
  EXPECT_EQ(g_pick_patterns, (Texts{"*.bin", "*.md"}));
}

// Two text fields on one page: the second one drawn keeps its own text and
// leaves the edit of the first alone.
TEST_F(ModOptions, EditedTextSurvivesTheOtherTextFields) {
  // Both fields are drawn in each frame. Only one text field can be active in ImGui at a time, so
  // a draw of the inactive one must not touch the text being edited.
  auto both = [&] {
    frame([&] {
      draw_option("note");
      draw_option("path");
    });
  };
  // A left click at (x, y) over three frames of both fields.
  auto click_both = [&](float x, float y) {
    mouse(x, y);
    both();
    fui_imgui_mouse_button(ImGui::GetIO(), 0, true);
    both();
    fui_imgui_mouse_button(ImGui::GetIO(), 0, false);
    both();
  };
  click_both(control_x_ + 225.0f, row_y_);
  ImGui::GetIO().AddInputCharactersUTF8("!");
  both();
  both();
  click_both(900.0f, 380.0f);
  EXPECT_EQ(sets(), Texts{"option_set pack/all/note=hello!"});
  // The second field was drawn all through the edit of the first and must still have its own
  // value.
  EXPECT_EQ(option("path").value, "/tmp/game.bin");

  // The second field edited, then the first one clicked: the second keeps its edit.
  fake_.calls.clear();
  const float second_row = row_y_ + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
  click_both(control_x_ + 225.0f, second_row);
  ImGui::GetIO().AddInputCharactersUTF8("2");
  both();
  both();
  // Going straight from one field to the other ends the first edit and begins the next in the same
  // click; the text of the second field has to be stored before the first one takes over.
  click_both(control_x_ + 20.0f, row_y_);
  EXPECT_EQ(sets(), Texts{"option_set pack/all/path=/tmp/game.bin2"});
  ImGui::GetIO().AddInputCharactersUTF8("?");
  both();
  click_both(900.0f, 380.0f);
  ASSERT_EQ(sets().size(), 2u);
  EXPECT_EQ(sets()[1].rfind("option_set pack/all/note=", 0), 0u) << sets()[1];
  // The click landed inside the text, so where the character goes depends on the font. Only its
  // presence is checked.
  EXPECT_NE(sets()[1].find('?'), std::string::npos) << sets()[1];
}

// Calls the browse step directly, without widgets. A pending text is stored before the picker
// opens, and an empty answer means the user cancelled. An option without a registered path is left
// alone altogether: no picker, and not even the pending text is stored.
TEST_F(ModOptions, TextBrowseStoresThroughTheRegistry) {
  struct Case {
    const char* name;
    const char* key;
    const char* pending;  // may be null
    std::string answer;
    int picks;
    Texts sets;
    const char* status;
  };
  // 131 characters with the slash. The case expects no store and a message in the status.
  const std::string long_path = "/" + std::string(130, 'p');
  const Case cases[] = {
      {"pending, then picked", "path", "/typed.bin", "/picked.bin", 1,
       {"option_set pack/all/path=/typed.bin", "option_set pack/all/path=/picked.bin"}, ""},
      {"cancelled", "path", nullptr, "", 1, {}, ""},
      {"too long", "path", nullptr, long_path, 1, {}, "fake refusal"},
      {"no registered path", "note", "/typed.bin", "/picked.bin", 0, {}, ""},
  };
  for (const Case& c : cases) {
    fake_.calls.clear();
    g_picks = 0;
    g_pick_answer = c.answer;
    // Cleared for each case, or the refusal of the long path would still be there when the next
    // case expects an empty status.
    s_model.mod_status[0] = 0;
    fui_mod_text_browse(s_model.mods, "pack", "all", c.key, "Path", &s_model, c.pending);
    EXPECT_EQ(g_picks, c.picks) << c.name;
    EXPECT_EQ(sets(), c.sets) << c.name;
    EXPECT_STREQ(s_model.mod_status, c.status) << c.name;
  }
}

TEST_F(ModOptions, ClearEmptiesARegisteredPathAndUnregisteredTextHasNoButtons) {
  draw("path");  // the font is current from the first frame on
  const float browse = control_x_ + 230.0f + ImGui::GetStyle().ItemSpacing.x;
  // Clear follows Browse, whose width is its text plus the frame padding on both sides; the last
  // 10 lands inside the button.
  const float clear = browse + ImGui::CalcTextSize("Browse").x + 2.0f * ImGui::GetStyle().FramePadding.x +
                      ImGui::GetStyle().ItemSpacing.x + 10.0f;
  click("path", clear, row_y_);
  EXPECT_EQ(sets(), Texts{"option_set pack/all/path="});
  fake_.calls.clear();
  // Clicks where both buttons would be on a registered option: nothing is stored and no picker
  // opens.
  click("note", clear, row_y_);
  click("note", browse + 10.0f, row_y_);
  EXPECT_TRUE(sets().empty());
  EXPECT_EQ(g_picks, 0);
}

}  // namespace
