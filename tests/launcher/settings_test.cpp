// The launcher model's settings operations, driven from host records through
// the set-up: one table of (host, starting settings, operation) to (committed
// settings, label) over every option, the renderer choice, the view mode and
// aspect, listing a cycle's labels, view switching, restoring defaults, the
// mod that forces vsync off, and null models.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_model.h"
#include "tests/support/fake_mod_provider.h"

namespace {

// The model is large: one per test program, and one copy to compare with.
LauncherModel s_model;
// Holds a byte snapshot of s_model for the label listing test, which compares the two with memcmp
// to show that walking a cycle left the caller's model alone. It sits at file scope like s_model
// because of its size.
LauncherModel s_before;

// The working settings as the set-up left them (repaired).
FerroxLauncherCSettings s_repaired;

// Resets the one shared s_model, so pointers from earlier calls all name the same object and its
// previous state is lost; read what you need before calling this again. The integration may be
// null, which stands for a host that gives no record at all. The fourth argument of the init call
// stays null throughout these tests.
LauncherModel* set_up(const FerroxLauncherCIntegration* in, const FerroxLauncherCSettings& settings) {
  launcher_model_init(&s_model, &settings, in, nullptr);
  // Taken after the init call, not from the settings argument, because init may already have
  // replaced values it does not accept. unchanged() therefore measures what an operation did and
  // not what the set-up did.
  s_repaired = s_model.settings;
  return &s_model;
}

// Gives back the settings as the host would receive them. Most checks go through here and not
// through m->settings, so they also cover the commit step.
FerroxLauncherCSettings committed(LauncherModel* m) {
  FerroxLauncherCSettings out;
  // The filler makes a gap in the commit visible. A field that the commit skipped would read as a
  // pattern of 0xA5 bytes, where a zeroed struct would show a believable 0 and could pass a check
  // that wants 0.
  memset(&out, 0xA5, sizeof out);
  launcher_model_commit(m, &out);
  return out;
}

// The committed settings equal want byte for byte.
bool same_as(LauncherModel* m, const FerroxLauncherCSettings& want) {
  // The comparison covers the whole struct, including padding and the bytes after the terminator
  // of each text field. For that reason want should itself come from a model's settings or from
  // committed(), not from a struct filled in by hand.
  const FerroxLauncherCSettings out = committed(m);
  return memcmp(&out, &want, sizeof out) == 0;
}

// Nothing changed since the set-up.
bool unchanged(LauncherModel* m) { return same_as(m, s_repaired); }

// Serves as the display layout list. The count set beside it in offer_all has to match its length:
// with 3 entries, layout 2 wraps to 0 and shows "One".
const char* const kThree[] = {"One", "Two", "Three"};
// Two entries are enough to show wrapping: language 1 goes to 0 and shows "English", while -4
// counts as 0 and steps to 1, "Deutsch".
const char* const kLanguages[] = {"English", "Deutsch"};
// Paired by index with kResLabels. The setting stores the value and the set operation takes the
// index, so choosing index 2 commits 1080 and shows "1080p". Keep both arrays the same length and
// in the same order.
const int32_t kResValues[] = {480, 720, 1080};
const char* const kResLabels[] = {"480p", "720p", "1080p"};
// The values are neither 0-based nor consecutive, so code that confuses a value with its index
// fails. Value 7 sits at index 1 and is followed by 9; 9 wraps to 3; a value such as 4 is not
// listed and leads to the first entry, 3.
const int32_t kFilterValues[] = {3, 7, 9};
const char* const kFilterNames[] = {"Point", "Smooth", "Sharp"};

// Every offer and list the option table reads.
void offer_all(FerroxLauncherCIntegration& i) {
  // VRR is left out here on purpose of the table: the vsync rows need one host with it and one
  // without. The renderer, shader and netplay offers are also absent, since the tests for those
  // build their own records.
  i.linear_filter_offered = 1;
  i.affine_filter_offered = 1;
  i.frame_blend_offered = 1;
  i.run_ahead_offered = 1;
  i.widescreen_offered = 1;
  i.adaptive_view_offered = 1;
  // A list and its count are set together, since the count is the bound the model has for the
  // list. The same holds for the languages and for the resolution labels and values below.
  i.display_layout_names = kThree;
  i.display_layout_count = 3;
  i.fmv_filter_offered = 1;
  i.screen_kind_offered = 1;
  i.scanlines_offered = 1;
  i.rewind_offered = 1;
  i.vsync_offered = 1;
  i.language_names = kLanguages;
  i.language_count = 2;
  i.supersampling_offered = 1;
  i.internal_res_labels = kResLabels;
  i.internal_res_values = kResValues;
  i.internal_res_count = 3;
}
// Adds VRR on top of the full offer, because the vsync operations do nothing unless vsync_offered
// is set as well. The difference shows when cycling from 3: with VRR the next value is 4, without
// it the next is 1.
void offer_vrr(FerroxLauncherCIntegration& i) {
  offer_all(i);
  i.vrr_offered = 1;
}
// The system name is the only thing set. It selects a built-in profile, and that profile is what
// makes the widescreen cells operation act: a stored 0 counts as 8, so one step up commits 9. With
// no name the same operation changes nothing.
void genesis(FerroxLauncherCIntegration& i) { i.system_name = "SEGA GENESIS"; }
// The profile found by this name brings a longer list of screen kinds. Kind 3 then moves on to 4,
// where a host without a name wraps from 3 to 0.
void game_boy(FerroxLauncherCIntegration& i) { i.system_name = "GAME BOY"; }
const char* const kAspects[] = {"4:3", "16:9", "Stretch"};
// Names and mask are separate offers and a host may give both; the names then win, as the "names"
// walk with mask 6 shows. In the mask, 2 stands for aspect choice 1 (16:9) and 4 for choice 2
// (21:9), so 6 offers both. Choice 0 needs no bit.
void offer_aspects(FerroxLauncherCIntegration& i, bool names, int32_t mask) {
  if (names) {
    i.aspect_names = kAspects;
    i.aspect_count = 3;
  }
  i.aspect_mask = mask;
}
// Used alone, without offer_all, because the texture filter has no offer flag: giving the list is
// enough to replace the plain 0/1 switch with a walk through the listed values.
void filter_list(FerroxLauncherCIntegration& i) {
  i.texture_filter_names = kFilterNames;
  i.texture_filter_values = kFilterValues;
  i.texture_filter_count = 3;
}

// Builds a lambda with no capture, which converts to the plain function pointer that Row stores.
// The cast to void keeps an empty START() from warning about an unused parameter. Several
// statements may be given, separated by semicolons, but a comma outside parentheses would be taken
// as a second macro argument.
#define START(body) [](FerroxLauncherCSettings & s) { (void)s; body; }
// Works like START for the operation under test. An empty OP() is useful too: it leaves the model
// as set up, so the row checks the label of a starting value alone.
#define OP(body) [](LauncherModel * m) { (void)m; body; }
// Reads one committed field as int32_t so that one column type fits them all. The expression is
// pasted after "s.", which is why an element such as Deadzone[1] works as well as a plain name.
#define FIELD(expr) [](const FerroxLauncherCSettings& s) -> int32_t { return s.expr; }

// ---- Every row of the option table ---------------------------------------------------

TEST(LauncherSettingsOps, OptionTable) {
  // One row is one independent run: build the host record, start from zeroed settings plus the
  // row's changes, set up, operate, then check. The members with defaults come last so that short
  // rows can leave them out, which then means "nothing may change".
  struct Row {
    const char* what;
    void (*host)(FerroxLauncherCIntegration&);  // null: nothing offered
    // Called without a null test, so every row has to supply it, if only as START(). The same goes
    // for op; host, field and label are the ones that may be null.
    void (*start)(FerroxLauncherCSettings&);
    void (*op)(LauncherModel*);
    // Null: the committed settings equal the starting ones byte for byte.
    int32_t (*field)(const FerroxLauncherCSettings&) = nullptr;
    // Ignored when field is null. Rows that check just a label still write a 0 here, because the
    // label columns come after it and the initializer goes by position.
    int32_t want = 0;
    // Called on the model after the operation, so it also shows how a label treats a stored value
    // that the operation left alone. For example, an FMV filter of 9 with no operation is labelled
    // "Bicubic".
    LauncherModelLabelOp label = nullptr;  // null: no label to check
    const char* want_label = nullptr;
  };
  // Field and label often check different halves of one change. Cycling the scaling filter from
  // linear expects LinearFiltering 0 in the field column, while the label "Sharp fractional" shows
  // that the sharp setting came on. Vsync values are not in order of meaning: 1 is "On", 2 "Off",
  // 3 "Adaptive" and 4 "VRR", and a stored 0 counts as on, so cycling from 0 gives 2. Out-of-range
  // input differs by operation: set_scale clamps 9 to 6, but cycling supersampling from 7 restarts
  // at 1.
  const Row rows[] = {
      // Window scale.
      {"set_scale 9", nullptr, START(s.WindowScale = 2), OP(launcher_model_set_scale(m, 9)), FIELD(WindowScale), 6},
      {"set_scale 0", nullptr, START(s.WindowScale = 2), OP(launcher_model_set_scale(m, 0)), FIELD(WindowScale), 1},
      {"cycle_scale 3", nullptr, START(s.WindowScale = 3), OP(launcher_model_cycle_scale(m)), FIELD(WindowScale), 4},
      {"cycle_scale 6", nullptr, START(s.WindowScale = 6), OP(launcher_model_cycle_scale(m)), FIELD(WindowScale), 1},
      {"cycle_scale 0", nullptr, START(s.WindowScale = 0), OP(launcher_model_cycle_scale(m)), FIELD(WindowScale), 1},
      // Linear and scaling filter.
      {"toggle_filter on clears sharp", offer_all, START(s.sharp_fractional = 1), OP(launcher_model_toggle_filter(m)),
       FIELD(sharp_fractional), 0, launcher_model_scaling_filter_label, "Linear"},
      {"toggle_filter on keeps sharp unoffered", nullptr, START(s.sharp_fractional = 1),
       OP(launcher_model_toggle_filter(m)), FIELD(sharp_fractional), 1},
      {"toggle_filter off", nullptr, START(s.LinearFiltering = 1), OP(launcher_model_toggle_filter(m)),
       FIELD(LinearFiltering), 0, launcher_model_scaling_filter_label, "Nearest"},
      {"scaling filter nearest", offer_all, START(), OP(launcher_model_cycle_scaling_filter(m)),
       FIELD(LinearFiltering), 1, launcher_model_scaling_filter_label, "Linear"},
      {"scaling filter linear", offer_all, START(s.LinearFiltering = 1), OP(launcher_model_cycle_scaling_filter(m)),
       FIELD(LinearFiltering), 0, launcher_model_scaling_filter_label, "Sharp fractional"},
      {"scaling filter sharp", offer_all, START(s.sharp_fractional = 1), OP(launcher_model_cycle_scaling_filter(m)),
       FIELD(sharp_fractional), 0, launcher_model_scaling_filter_label, "Nearest"},
      {"scaling filter unoffered", nullptr, START(), OP(launcher_model_cycle_scaling_filter(m))},
      // Switches behind an offer.
      {"affine", offer_all, START(), OP(launcher_model_toggle_affine_filter(m)), FIELD(affine_filter), 1},
      {"affine unoffered", nullptr, START(), OP(launcher_model_toggle_affine_filter(m))},
      {"frame blend", offer_all, START(s.FrameBlend = 1), OP(launcher_model_toggle_frame_blend(m)), FIELD(FrameBlend),
       0},
      {"frame blend unoffered", nullptr, START(), OP(launcher_model_toggle_frame_blend(m))},
      {"run-ahead 9", offer_all, START(), OP(launcher_model_set_run_ahead(m, 9)), FIELD(RunAhead), 4},
      {"run-ahead -2", offer_all, START(s.RunAhead = 2), OP(launcher_model_set_run_ahead(m, -2)), FIELD(RunAhead), 0},
      {"run-ahead unoffered", nullptr, START(), OP(launcher_model_set_run_ahead(m, 3))},
      {"widescreen", offer_all, START(), OP(launcher_model_toggle_widescreen(m)), FIELD(widescreen), 1},
      {"widescreen unoffered", nullptr, START(), OP(launcher_model_toggle_widescreen(m))},
      {"adaptive view", offer_all, START(s.adaptive_view = 1), OP(launcher_model_toggle_adaptive_view(m)),
       FIELD(adaptive_view), 0},
      {"adaptive view unoffered", nullptr, START(), OP(launcher_model_toggle_adaptive_view(m))},
      // Display layout.
      {"layout wraps", offer_all, START(s.display_layout = 2), OP(launcher_model_cycle_display_layout(m)),
       FIELD(display_layout), 0, launcher_model_display_layout_label, "One"},
      {"layout negative counts as 0", offer_all, START(s.display_layout = -3),
       OP(launcher_model_cycle_display_layout(m)), FIELD(display_layout), 1, launcher_model_display_layout_label,
       "Two"},
      {"layout without a list", nullptr, START(s.display_layout = 1), OP(launcher_model_cycle_display_layout(m)),
       nullptr, 0, launcher_model_display_layout_label, "Default"},
      // Widescreen cells (the Genesis profile offers them).
      {"cells 0 counts as 8", genesis, START(), OP(launcher_model_ws_cells_delta(m, 1)), FIELD(widescreen_cells), 9,
       launcher_model_ws_cells_label, "9 cells"},
      {"cells above 16", genesis, START(s.widescreen_cells = 16), OP(launcher_model_ws_cells_delta(m, 5)),
       FIELD(widescreen_cells), 16, launcher_model_ws_cells_label, "16 cells"},
      {"cells below 1", genesis, START(s.widescreen_cells = 3), OP(launcher_model_ws_cells_delta(m, -10)),
       FIELD(widescreen_cells), 1, launcher_model_ws_cells_label, "1 cells"},
      {"cells without the profile's offer", nullptr, START(s.widescreen_cells = 40),
       OP(launcher_model_ws_cells_delta(m, 1)), nullptr, 0, launcher_model_ws_cells_label, "16 cells"},
      {"cells label of 0", nullptr, START(), OP(), nullptr, 0, launcher_model_ws_cells_label, "8 cells"},
      // Sample rate and volume.
      {"freq 22050", nullptr, START(s.AudioFreq = 22050), OP(launcher_model_cycle_freq(m)), FIELD(AudioFreq), 32000,
       launcher_model_freq_label, "32000 Hz"},
      {"freq 48000", nullptr, START(s.AudioFreq = 48000), OP(launcher_model_cycle_freq(m)), FIELD(AudioFreq), 32040},
      {"freq 32040", nullptr, START(s.AudioFreq = 32040), OP(launcher_model_cycle_freq(m)), FIELD(AudioFreq), 32000},
      {"freq 32000", nullptr, START(s.AudioFreq = 32000), OP(launcher_model_cycle_freq(m)), FIELD(AudioFreq), 44100},
      {"volume up", nullptr, START(s.Volume = 95), OP(launcher_model_volume_delta(m, 10)), FIELD(Volume), 100},
      {"volume down", nullptr, START(s.Volume = 5), OP(launcher_model_volume_delta(m, -10)), FIELD(Volume), 0},
      {"volume far", nullptr, START(s.Volume = 50), OP(launcher_model_volume_delta(m, INT32_MAX)), FIELD(Volume), 100},
      // Window size.
      {"window 960", nullptr, START(s.window_width = 960), OP(launcher_model_cycle_window_size(m)),
       FIELD(window_width), 1280, launcher_model_window_size_label, "1280 \u00d7 960"},
      {"window 1920", nullptr, START(s.window_width = 1920), OP(launcher_model_cycle_window_size(m)),
       FIELD(window_width), 960, launcher_model_window_size_label, "960 \u00d7 720"},
      {"window other", nullptr, START(s.window_width = 1000), OP(launcher_model_cycle_window_size(m)),
       FIELD(window_width), 1280},
      {"window 16:9", nullptr, START(s.window_width = 1920; s.DisplayAspect = 1), OP(), nullptr, 0,
       launcher_model_window_size_label, "1920 \u00d7 1080"},
      {"window 21:9", nullptr, START(s.window_width = 1920; s.DisplayAspect = 2), OP(), nullptr, 0,
       launcher_model_window_size_label, "1920 \u00d7 822"},
      {"window unset", nullptr, START(s.DisplayAspect = 3), OP(), nullptr, 0, launcher_model_window_size_label,
       "960 \u00d7 411"},
      // Supersampling and antialiasing.
      {"supersampling 0", nullptr, START(), OP(launcher_model_cycle_supersampling(m)), FIELD(supersampling), 2,
       launcher_model_supersampling_label, "2x"},
      {"supersampling 7", nullptr, START(s.supersampling = 7), OP(launcher_model_cycle_supersampling(m)),
       FIELD(supersampling), 1, launcher_model_supersampling_label, "1x"},
      {"supersampling 4", nullptr, START(s.supersampling = 4), OP(launcher_model_cycle_supersampling(m)),
       FIELD(supersampling), 1},
      {"supersampling 2", nullptr, START(s.supersampling = 2), OP(launcher_model_cycle_supersampling(m)),
       FIELD(supersampling), 3, launcher_model_supersampling_label, "3x"},
      {"supersampling label 9", nullptr, START(s.supersampling = 9), OP(), nullptr, 0,
       launcher_model_supersampling_label, "4x"},
      {"aa 0", nullptr, START(), OP(launcher_model_cycle_aa(m)), FIELD(msaa), 2, launcher_model_aa_label, "2x"},
      {"aa 8", nullptr, START(s.msaa = 8), OP(launcher_model_cycle_aa(m)), FIELD(msaa), 0, launcher_model_aa_label,
       "Off"},
      {"aa other", nullptr, START(s.msaa = 3), OP(launcher_model_cycle_aa(m)), FIELD(msaa), 0},
      {"aa label other", nullptr, START(s.msaa = 3), OP(), nullptr, 0, launcher_model_aa_label, "On"},
      // FMV filter.
      {"fmv 4", offer_all, START(s.fmv_filter = 4), OP(launcher_model_cycle_fmv_filter(m)), FIELD(fmv_filter), 1,
       launcher_model_fmv_filter_label, "Nearest"},
      {"fmv 0", offer_all, START(), OP(launcher_model_cycle_fmv_filter(m)), FIELD(fmv_filter), 1},
      {"fmv 2", offer_all, START(s.fmv_filter = 2), OP(launcher_model_cycle_fmv_filter(m)), FIELD(fmv_filter), 3,
       launcher_model_fmv_filter_label, "Sharp"},
      {"fmv unoffered", nullptr, START(s.fmv_filter = 2), OP(launcher_model_cycle_fmv_filter(m)), nullptr, 0,
       launcher_model_fmv_filter_label, "Bilinear"},
      {"fmv label invalid", nullptr, START(s.fmv_filter = 9), OP(), nullptr, 0, launcher_model_fmv_filter_label,
       "Bicubic"},
      // Screen kinds: the four defaults, or the profile's seven on Game Boy.
      {"screen kind wraps", nullptr, START(s.screen_kind = 3), OP(launcher_model_cycle_screen_kind(m)),
       FIELD(screen_kind), 0, launcher_model_screen_kind_label, "Raw"},
      {"screen kind of the profile", game_boy, START(s.screen_kind = 3), OP(launcher_model_cycle_screen_kind(m)),
       FIELD(screen_kind), 4, launcher_model_screen_kind_label, "Amber (Phosphor)"},
      {"screen kind set clamps", offer_all, START(), OP(launcher_model_set_screen_kind(m, 9)), FIELD(screen_kind), 3,
       launcher_model_screen_kind_label, "Trinitron"},
      {"screen kind set unoffered", nullptr, START(), OP(launcher_model_set_screen_kind(m, 2))},
      {"screen kind label clamps", nullptr, START(s.screen_kind = -4), OP(), nullptr, 0,
       launcher_model_screen_kind_label, "Raw"},
      // Scanlines.
      {"scanlines on at 0", offer_all, START(), OP(launcher_model_toggle_scanlines(m)), FIELD(scanline_strength), 50},
      {"scanlines on keep strength", offer_all, START(s.scanline_strength = 30), OP(launcher_model_toggle_scanlines(m)),
       FIELD(scanline_strength), 30},
      {"scanlines unoffered", nullptr, START(), OP(launcher_model_toggle_scanlines(m))},
      {"strength 0", offer_all, START(s.scanline_strength = 40), OP(launcher_model_set_scanline_strength_pct(m, 0)),
       FIELD(scanline_strength), 1},
      {"strength 150", offer_all, START(), OP(launcher_model_set_scanline_strength_pct(m, 150)),
       FIELD(scanline_strength), 100},
      {"strength unoffered", nullptr, START(), OP(launcher_model_set_scanline_strength_pct(m, 20))},
      // Frame interpolation and the plain switches.
      {"frame interp", nullptr, START(), OP(launcher_model_toggle_frame_interp(m)), FIELD(frame_interp), 1},
      {"interp 0", nullptr, START(), OP(launcher_model_cycle_interp_fps(m)), FIELD(interp_fps), 90,
       launcher_model_interp_fps_label, "90 fps"},
      {"interp 240", nullptr, START(s.interp_fps = 240), OP(launcher_model_cycle_interp_fps(m)), FIELD(interp_fps), 0,
       launcher_model_interp_fps_label, "Display refresh"},
      {"interp other", nullptr, START(s.interp_fps = 60), OP(launcher_model_cycle_interp_fps(m)), FIELD(interp_fps),
       90},
      {"spu hq", nullptr, START(s.spu_hq = 1), OP(launcher_model_toggle_spu_hq(m)), FIELD(spu_hq), 0},
      {"skip fmv", nullptr, START(s.skip_fmv = 7), OP(launcher_model_toggle_skip_fmv(m)), FIELD(skip_fmv), 0},
      {"turbo loads", nullptr, START(), OP(launcher_model_toggle_turbo_loads(m)), FIELD(turbo_loads), 1},
      // Rewind.
      {"rewind switch", offer_all, START(), OP(launcher_model_toggle_rewind_enabled(m)), FIELD(RewindEnabled), 1},
      {"rewind switch unoffered", nullptr, START(), OP(launcher_model_toggle_rewind_enabled(m))},
      {"depth 200", offer_all, START(s.RewindDepth = 200), OP(launcher_model_cycle_rewind_depth(m)), FIELD(RewindDepth),
       50, launcher_model_rewind_depth_label, "50"},
      {"depth 100", offer_all, START(s.RewindDepth = 100), OP(launcher_model_cycle_rewind_depth(m)), FIELD(RewindDepth),
       150, launcher_model_rewind_depth_label, "150"},
      {"depth 600", offer_all, START(s.RewindDepth = 600), OP(launcher_model_cycle_rewind_depth(m)), FIELD(RewindDepth),
       100},
      {"depth unoffered", nullptr, START(s.RewindDepth = 600), OP(launcher_model_cycle_rewind_depth(m)), nullptr, 0,
       launcher_model_rewind_depth_label, "50"},
      {"interval 30", offer_all, START(s.RewindInterval = 30), OP(launcher_model_cycle_rewind_interval(m)),
       FIELD(RewindInterval), 1, launcher_model_rewind_interval_label, "1"},
      {"interval 15", offer_all, START(s.RewindInterval = 15), OP(launcher_model_cycle_rewind_interval(m)),
       FIELD(RewindInterval), 30, launcher_model_rewind_interval_label, "30"},
      {"interval 7", offer_all, START(s.RewindInterval = 7), OP(launcher_model_cycle_rewind_interval(m)),
       FIELD(RewindInterval), 30},
      {"interval unoffered", nullptr, START(s.RewindInterval = 7), OP(launcher_model_cycle_rewind_interval(m)), nullptr,
       0, launcher_model_rewind_interval_label, "15"},
      // Vsync.
      {"vsync cycle 0", offer_all, START(), OP(launcher_model_cycle_vsync(m)), FIELD(VSync), 2,
       launcher_model_vsync_label, "Off"},
      {"vsync cycle 4 without VRR", offer_all, START(s.VSync = 4), OP(launcher_model_cycle_vsync(m)), FIELD(VSync), 2},
      {"vsync cycle 3", offer_all, START(s.VSync = 3), OP(launcher_model_cycle_vsync(m)), FIELD(VSync), 1,
       launcher_model_vsync_label, "On"},
      {"vsync cycle 3 with VRR", offer_vrr, START(s.VSync = 3), OP(launcher_model_cycle_vsync(m)), FIELD(VSync), 4,
       launcher_model_vsync_label, "VRR"},
      {"vsync cycle 4 with VRR", offer_vrr, START(s.VSync = 4), OP(launcher_model_cycle_vsync(m)), FIELD(VSync), 1},
      {"vsync cycle unoffered", nullptr, START(s.VSync = 1), OP(launcher_model_cycle_vsync(m))},
      {"vsync set 3", offer_all, START(s.VSync = 1), OP(launcher_model_set_vsync(m, 3)), FIELD(VSync), 3,
       launcher_model_vsync_label, "Adaptive"},
      {"vsync set 4 without VRR", offer_all, START(s.VSync = 1), OP(launcher_model_set_vsync(m, 4)), FIELD(VSync), 1},
      {"vsync set 4 with VRR", offer_vrr, START(s.VSync = 1), OP(launcher_model_set_vsync(m, 4)), FIELD(VSync), 4},
      {"vsync set 0", offer_all, START(s.VSync = 2), OP(launcher_model_set_vsync(m, 0)), FIELD(VSync), 2},
      {"vsync set unoffered", nullptr, START(s.VSync = 1), OP(launcher_model_set_vsync(m, 2))},
      {"vsync toggle 2", offer_all, START(s.VSync = 2), OP(launcher_model_toggle_vsync(m)), FIELD(VSync), 1},
      {"vsync toggle 3", offer_all, START(s.VSync = 3), OP(launcher_model_toggle_vsync(m)), FIELD(VSync), 2},
      {"vsync toggle unoffered", nullptr, START(s.VSync = 3), OP(launcher_model_toggle_vsync(m))},
      {"vsync label other", nullptr, START(s.VSync = 9), OP(), nullptr, 0, launcher_model_vsync_label, "On"},
      // Fullscreen.
      {"fullscreen set 5", nullptr, START(), OP(launcher_model_set_fullscreen(m, 5)), FIELD(Fullscreen), 2,
       launcher_model_fullscreen_label, "Exclusive"},
      {"fullscreen cycle 7", nullptr, START(s.Fullscreen = 7), OP(launcher_model_cycle_fullscreen(m)),
       FIELD(Fullscreen), 0, launcher_model_fullscreen_label, "Off"},
      {"fullscreen cycle 0", nullptr, START(), OP(launcher_model_cycle_fullscreen(m)), FIELD(Fullscreen), 1,
       launcher_model_fullscreen_label, "Borderless"},
      {"fullscreen toggle 2", nullptr, START(s.Fullscreen = 2), OP(launcher_model_toggle_fullscreen(m)),
       FIELD(Fullscreen), 0},
      {"fullscreen toggle 0", nullptr, START(), OP(launcher_model_toggle_fullscreen(m)), FIELD(Fullscreen), 1},
      {"fullscreen label -1", nullptr, START(s.Fullscreen = -1), OP(), nullptr, 0, launcher_model_fullscreen_label,
       "Off"},
      // Language.
      {"language wraps", offer_all, START(s.language = 1), OP(launcher_model_cycle_language(m)), FIELD(language), 0,
       launcher_model_language_label, "English"},
      {"language negative", offer_all, START(s.language = -4), OP(launcher_model_cycle_language(m)), FIELD(language),
       1, launcher_model_language_label, "Deutsch"},
      {"language label clamps", offer_all, START(s.language = 5), OP(), nullptr, 0, launcher_model_language_label,
       "Deutsch"},
      {"language without a list", nullptr, START(s.language = 1), OP(launcher_model_cycle_language(m)), nullptr, 0,
       launcher_model_language_label, ""},
      // Dead zone, written for both players.
      {"deadzone 13", nullptr, START(s.Deadzone[0] = 13), OP(launcher_model_cycle_deadzone_pct(m)), FIELD(Deadzone[0]),
       15, launcher_model_deadzone_pct_label, "15%"},
      {"deadzone 13 player 2", nullptr, START(s.Deadzone[0] = 13; s.Deadzone[1] = 40),
       OP(launcher_model_cycle_deadzone_pct(m)), FIELD(Deadzone[1]), 15},
      {"deadzone 50", nullptr, START(s.Deadzone[0] = 50), OP(launcher_model_cycle_deadzone_pct(m)), FIELD(Deadzone[1]),
       0, launcher_model_deadzone_pct_label, "0%"},
      {"deadzone 90", nullptr, START(s.Deadzone[0] = 90), OP(launcher_model_cycle_deadzone_pct(m)), FIELD(Deadzone[0]),
       0},
      {"deadzone label clamps", nullptr, START(s.Deadzone[0] = 70), OP(), nullptr, 0,
       launcher_model_deadzone_pct_label, "50%"},
      // Texture filter, with and without the host's values.
      {"texture 0/1", nullptr, START(), OP(launcher_model_toggle_texture_filter(m)), FIELD(texture_filter), 1,
       launcher_model_texture_filter_label, "Bilinear"},
      {"texture 5 without a list", nullptr, START(s.texture_filter = 5), OP(launcher_model_toggle_texture_filter(m)),
       FIELD(texture_filter), 0, launcher_model_texture_filter_label, "Nearest"},
      {"texture list", filter_list, START(s.texture_filter = 7), OP(launcher_model_toggle_texture_filter(m)),
       FIELD(texture_filter), 9, launcher_model_texture_filter_label, "Sharp"},
      {"texture list wraps", filter_list, START(s.texture_filter = 9), OP(launcher_model_toggle_texture_filter(m)),
       FIELD(texture_filter), 3, launcher_model_texture_filter_label, "Point"},
      {"texture list unknown", filter_list, START(s.texture_filter = 4), OP(launcher_model_toggle_texture_filter(m)),
       FIELD(texture_filter), 3},
      {"texture label unknown", filter_list, START(s.texture_filter = 4), OP(), nullptr, 0,
       launcher_model_texture_filter_label, "Point"},
      // Internal resolution.
      {"resolution set", offer_all, START(s.internal_resolution = 480),
       OP(launcher_model_set_internal_resolution(m, 2)), FIELD(internal_resolution), 1080, launcher_model_internal_resolution_label, "1080p"},
      {"resolution set outside", offer_all, START(s.internal_resolution = 720),
       OP(launcher_model_set_internal_resolution(m, 3)), FIELD(internal_resolution), 720,
       launcher_model_internal_resolution_label, "720p"},
      {"resolution repaired", offer_all, START(s.internal_resolution = 500),
       OP(launcher_model_apply_internal_resolution_settings(m)), FIELD(internal_resolution), 480},
      {"resolution unoffered", nullptr, START(s.internal_resolution = 500),
       OP(launcher_model_set_internal_resolution(m, 1); launcher_model_apply_internal_resolution_settings(m)),
       nullptr, 0, launcher_model_internal_resolution_label, ""},
  };
  // The rows share s_model but not its state, because each pass sets it up again. Their order does
  // not matter, and a failed expectation does not stop the rows after it.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Built fresh for each row so that an offer made for one row cannot carry over to the next.
    // With a null host function it stays all zero, which means nothing is offered.
    FerroxLauncherCIntegration in = {};
    if (r.host) r.host(in);
    FerroxLauncherCSettings start = {};
    r.start(start);
    LauncherModel* m = set_up(&in, start);
    // The reference for rows without a field is the state after set-up, not start itself. A row
    // such as "depth unoffered" starts at 600; if the set-up were to repair that, the repair would
    // not count as a change made by the operation.
    const FerroxLauncherCSettings repaired = m->settings;
    r.op(m);
    const FerroxLauncherCSettings out = committed(m);
    if (r.field) {
      // Checks just the one named field. Side effects on other settings need a row of their own,
      // as with dead zone, where one row reads player 1 and another reads player 2 after the same
      // operation.
      EXPECT_EQ(r.field(out), r.want);
    } else {
      // A byte comparison of the whole struct, so an operation that was not offered fails here
      // whichever field it touched.
      EXPECT_EQ(memcmp(&out, &repaired, sizeof out), 0) << "settings changed";
    }
    if (r.label) {
      EXPECT_STREQ(r.label(m), r.want_label);
    }
  }
}

// The choice exists when the offer flag, the label list and the value list are all present. Each
// case after the first removes exactly one of them, and count, labels, index and note must then
// all fall back together.
TEST(LauncherSettingsOps, InternalResolutionNeedsTheOfferAndBothLists) {
  struct Case {
    const char* what;
    int32_t offered;
    const char* const* labels;
    const int32_t* values;
    // The single expectation from which the checks below derive theirs: true means 3 entries,
    // index 1 and the note, false means 0 entries, index -1 and empty texts.
    bool listed;
  };
  const Case cases[] = {
      {"offered with both lists", 1, kResLabels, kResValues, true},
      {"without the offer", 0, kResLabels, kResValues, false},
      {"without labels", 1, nullptr, kResValues, false},
      {"without values", 1, kResLabels, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = {};
    in.supersampling_offered = c.offered;
    in.internal_res_labels = c.labels;
    in.internal_res_values = c.values;
    // Stays 3 even where a list is null, so the missing list has to be what turns the choice off.
    // A model that trusted the count alone would read through a null pointer.
    in.internal_res_count = 3;
    in.internal_res_note = "note";
    FerroxLauncherCSettings s = {};
    // 720 is the middle value, so the expected index of 1 cannot be confused with a fallback to
    // the first entry or to the last.
    s.internal_resolution = 720;
    LauncherModel* m = set_up(&in, s);
    EXPECT_EQ(launcher_model_internal_resolution_offered(m), c.listed);
    EXPECT_EQ(launcher_model_internal_resolution_count(m), c.listed ? 3 : 0);
    // When the choice is not listed the label is an empty string and not null, so callers can
    // print it without a test.
    EXPECT_STREQ(launcher_model_internal_resolution_label_at(m, 0), c.listed ? "480p" : "");
    // One below and one past the three entries. Both give an empty text and are not clamped to the
    // nearest label.
    EXPECT_STREQ(launcher_model_internal_resolution_label_at(m, -1), "");
    EXPECT_STREQ(launcher_model_internal_resolution_label_at(m, 3), "");
    EXPECT_EQ(launcher_model_internal_resolution_index(m), c.listed ? 1 : -1);
    EXPECT_STREQ(launcher_model_internal_resolution_note(m), c.listed ? "note" : "");
  }
}

// Normalizing keeps a value that is valid and replaces one that is not. With a list, 7 is found
// and stays, while 8 is missing and becomes the first listed value, 3. Without a list the values
// are 0 and 1, and any other value counts as on: 8 becomes 1, which agrees with toggling 5 to 0 in
// the table above.
TEST(LauncherSettingsOps, NormalizeTextureFilter) {
  FerroxLauncherCIntegration in = {};
  filter_list(in);
  const FerroxLauncherCSettings s = {};
  LauncherModel* m = set_up(&in, s);
  EXPECT_EQ(launcher_model_normalize_texture_filter(m, 7), 7);
  EXPECT_EQ(launcher_model_normalize_texture_filter(m, 8), 3);
  // A null integration removes the list. The pointer is the same as before, since set_up reuses
  // s_model.
  m = set_up(nullptr, s);
  EXPECT_EQ(launcher_model_normalize_texture_filter(m, 0), 0);
  EXPECT_EQ(launcher_model_normalize_texture_filter(m, 8), 1);
}

// ---- Restoring defaults ------------------------------------------------------------

TEST(LauncherSettingsOps, RestoreDefaultsRepairsRewindAndRunAhead) {
  // The host's defaults mix values that must be kept with values that must be repaired. Interval
  // 30 is valid, depth 600 is not a listed depth and run-ahead 9 is above the maximum of 4. Volume
  // 77 is a plain marker that proves the defaults were really copied in.
  FerroxLauncherCSettings defaults = {};
  defaults.RewindInterval = 30;
  defaults.RewindDepth = 600;
  defaults.RunAhead = 9;
  defaults.Volume = 77;
  FerroxLauncherCIntegration in = {};
  // Only rewind is offered, yet RunAhead is still taken from the defaults and clamped. The repair
  // during a restore does not depend on the run-ahead offer.
  in.rewind_offered = 1;
  in.default_settings = &defaults;
  FerroxLauncherCSettings s = {};
  s.RewindInterval = 30;
  s.RewindDepth = 100;
  s.Volume = 20;
  LauncherModel* m = set_up(&in, s);

  // 30 survives cycling round, labelling and the restore.
  EXPECT_STREQ(launcher_model_rewind_interval_label(m), "30");
  // The cycle goes from 30 to 1 first and reaches 30 again from 15 on the last step. Six steps
  // must come back to the start, so adding or removing an interval in the model means changing
  // this count.
  for (int i = 0; i < 6; ++i) launcher_model_cycle_rewind_interval(m);
  EXPECT_STREQ(launcher_model_rewind_interval_label(m), "30");

  // An assertion and not an expectation: the rest of the test is about a restore that takes
  // effect, so there is no point in going on without one.
  ASSERT_TRUE(launcher_model_can_restore_defaults(m));
  launcher_model_request_restore_defaults(m);
  // A request just raises the confirm flag and leaves the settings alone; a cancel lowers it
  // again. The restore is a separate call, which also lowers the flag.
  EXPECT_EQ(m->restore_defaults_confirm, 1);
  launcher_model_cancel_restore_defaults(m);
  EXPECT_EQ(m->restore_defaults_confirm, 0);
  launcher_model_request_restore_defaults(m);
  launcher_model_restore_defaults(m);
  EXPECT_EQ(m->restore_defaults_confirm, 0);
  FerroxLauncherCSettings out = committed(m);
  EXPECT_EQ(out.RewindInterval, 30);
  // 600 is not a depth the cycle knows, so the restore falls back to 50. That matches what the
  // depth label shows for 600 in the option table.
  EXPECT_EQ(out.RewindDepth, 50);
  EXPECT_EQ(out.RunAhead, 4);
  EXPECT_EQ(out.Volume, 77);
  EXPECT_STREQ(launcher_model_rewind_interval_label(m), "30");

  // The integration still points at this same struct, so changing it here changes what the next
  // restore uses. 7 is no valid interval and becomes 15; a run-ahead of -1 clamps to 0.
  defaults.RewindInterval = 7;
  defaults.RunAhead = -1;
  m = set_up(&in, s);
  // Called with no request before it, and it still acts. The confirm flag is there for the screen
  // to show its question; it does not gate the restore.
  launcher_model_restore_defaults(m);
  out = committed(m);
  EXPECT_EQ(out.RewindInterval, 15);
  EXPECT_EQ(out.RunAhead, 0);

  // Without host defaults nothing is offered and nothing changes.
  in.default_settings = nullptr;
  m = set_up(&in, s);
  // The reference is taken after the set-up, for the same reason as in the option table: repairs
  // made by init are not changes made by the restore.
  const FerroxLauncherCSettings repaired = m->settings;
  EXPECT_FALSE(launcher_model_can_restore_defaults(m));
  launcher_model_request_restore_defaults(m);
  // The request is ignored when there is nothing to restore, so a screen that reads the flag does
  // not open a question it could not act on.
  EXPECT_EQ(m->restore_defaults_confirm, 0);
  launcher_model_restore_defaults(m);
  out = committed(m);
  EXPECT_EQ(memcmp(&out, &repaired, sizeof out), 0);
}

// ---- View mode and aspect --------------------------------------------------------------

TEST(LauncherSettingsOps, ViewModeWalks) {
  // One host offer and the labels it should walk through. The whole walk is written as one string,
  // so a failure prints the complete order and not just the first wrong step.
  struct Case {
    const char* what;
    bool names;
    int32_t mask;
    int32_t adaptive, widescreen;  // offers
    const char* walk;               // the label, then after each of five cycles
  };
  // Three sources are tried in order: the host's names, then the mask, then the widescreen switch.
  // Adaptive comes last in any walk that offers it. With mask 4 and adaptive the walk is 4:3,
  // 21:9, Adaptive and round again; 16:9 is skipped because its bit is clear. The widescreen offer
  // adds a step only when there are neither names nor mask, as "16:9 fixed".
  const Case cases[] = {
      {"names, adaptive", true, 0, 1, 0, "4:3|16:9|Stretch|Adaptive|4:3|16:9"},
      {"names", true, 6, 0, 1, "4:3|16:9|Stretch|4:3|16:9|Stretch"},
      {"mask 2, adaptive", false, 2, 1, 0,
       "4:3 (Native)|16:9 (Widescreen)|Adaptive|4:3 (Native)|16:9 (Widescreen)|Adaptive"},
      {"mask 2", false, 2, 0, 0,
       "4:3 (Native)|16:9 (Widescreen)|4:3 (Native)|16:9 (Widescreen)|4:3 (Native)|16:9 (Widescreen)"},
      {"mask 4, adaptive", false, 4, 1, 0,
       "4:3 (Native)|21:9 (Ultrawide)|Adaptive|4:3 (Native)|21:9 (Ultrawide)|Adaptive"},
      {"mask 4", false, 4, 0, 1,
       "4:3 (Native)|21:9 (Ultrawide)|4:3 (Native)|21:9 (Ultrawide)|4:3 (Native)|21:9 (Ultrawide)"},
      {"mask 6, adaptive", false, 6, 1, 1,
       "4:3 (Native)|16:9 (Widescreen)|21:9 (Ultrawide)|Adaptive|4:3 (Native)|16:9 (Widescreen)"},
      {"mask 6", false, 6, 0, 0,
       "4:3 (Native)|16:9 (Widescreen)|21:9 (Ultrawide)|4:3 (Native)|16:9 (Widescreen)|21:9 (Ultrawide)"},
      {"mask 1, adaptive", false, 1, 1, 0, "4:3 (Native)|Adaptive|4:3 (Native)|Adaptive|4:3 (Native)|Adaptive"},
      {"mask 0, both", false, 0, 1, 1, "Native|16:9 fixed|Adaptive|Native|16:9 fixed|Adaptive"},
      {"mask 0, widescreen", false, 0, 0, 1, "Native|16:9 fixed|Native|16:9 fixed|Native|16:9 fixed"},
      {"mask 0, adaptive", false, 0, 1, 0, "Native|Adaptive|Native|Adaptive|Native|Adaptive"},
      {"mask 0, neither", false, 0, 0, 0, "Native|Native|Native|Native|Native|Native"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = {};
    offer_aspects(in, c.names, c.mask);
    in.adaptive_view_offered = c.adaptive;
    in.widescreen_offered = c.widescreen;
    const FerroxLauncherCSettings s = {};
    LauncherModel* m = set_up(&in, s);
    // The label before any cycle is the first part, and five cycles add five more, so a walk has
    // six parts. With at most four choices, each walk gets past its end and shows where it
    // restarts.
    std::string walk = launcher_model_view_mode_label(m);
    for (int i = 0; i < 5; ++i) {
      launcher_model_cycle_view_mode(m);
      walk += std::string("|") + launcher_model_view_mode_label(m);
    }
    EXPECT_EQ(walk, c.walk);
    // Leaving adaptive view goes back to the first aspect.
    if (c.adaptive && (c.names || c.mask)) {
      while (!m->settings.adaptive_view) launcher_model_cycle_view_mode(m);
      // While adaptive view is on, the stored aspect must still be a valid choice from 0 to 2.
      // Adaptive has its own flag and is not a fourth aspect number. The loop above ends because
      // it runs only where adaptive is offered and so is part of the walk.
      EXPECT_GE(m->settings.DisplayAspect, 0);
      EXPECT_LE(m->settings.DisplayAspect, 2);
      // One more step has to clear the flag and reset the aspect together. In the first case the
      // walk ends on 16:9, the loop goes through Stretch to Adaptive, and this step returns to 4:3
      // with DisplayAspect 0. If the old aspect stayed, the walk would restart in the middle.
      launcher_model_cycle_view_mode(m);
      const FerroxLauncherCSettings out = committed(m);
      EXPECT_EQ(out.adaptive_view, 0);
      EXPECT_EQ(out.DisplayAspect, 0);
    }
  }
}

// The walk test above compares labels; this one checks the two flags behind them for the case
// where no aspect list exists.
TEST(LauncherSettingsOps, ViewModeStatesWithoutNamesOrMask) {
  FerroxLauncherCIntegration in = {};
  in.widescreen_offered = 1;
  in.adaptive_view_offered = 1;
  const FerroxLauncherCSettings s = {};
  LauncherModel* m = set_up(&in, s);
  struct State {
    int32_t widescreen, adaptive;
  };
  // From the zeroed start the walk is widescreen on, then adaptive on, then both off. At most one
  // flag is set at a time, so moving to adaptive has to clear widescreen in the same step. The
  // states build on each other, as the model is not set up again in between.
  const State want[] = {{1, 0}, {0, 1}, {0, 0}};
  for (const State& w : want) {
    launcher_model_cycle_view_mode(m);
    const FerroxLauncherCSettings out = committed(m);
    EXPECT_EQ(out.widescreen, w.widescreen);
    EXPECT_EQ(out.adaptive_view, w.adaptive);
  }
}

// Covers the aspect cycle by itself, without the adaptive step that the view mode cycle adds, then
// when the cycle is ignored, and finally which choices the mask offers.
TEST(LauncherSettingsOps, AspectCycleAndOffers) {
  struct Case {
    const char* what;
    bool names;
    int32_t mask;
    int32_t start;
    // Written into the settings before the set-up, so out-of-range values such as -1 and 5 also
    // pass through the init call before the cycle sees them.
    int32_t want;
    const char* label;  // after the cycle
  };
  // The cycle moves to the next choice whose bit is set: mask 4 goes from 0 straight to 2, and
  // mask 2 goes from 1 back to 0. A start of -1 counts as 0 and so gives 1, while 5 with mask 6
  // gives 0. With neither names nor mask the value stays at 2, but its label still reads 21:9.
  const Case cases[] = {
      {"names", true, 0, 2, 0, "4:3"},
      {"names from -1", true, 0, -1, 1, "16:9"},
      {"mask 2 from 4:3", false, 2, 0, 1, "16:9 (Widescreen)"},
      {"mask 2 from 16:9", false, 2, 1, 0, "4:3 (Native)"},
      {"mask 4 from 4:3", false, 4, 0, 2, "21:9 (Ultrawide)"},
      {"mask 6 from 16:9", false, 6, 1, 2, "21:9 (Ultrawide)"},
      {"mask 6 from 21:9", false, 6, 2, 0, "4:3 (Native)"},
      {"mask 6 from 5", false, 6, 5, 0, "4:3 (Native)"},
      {"mask 1 stays", false, 1, 0, 0, "4:3 (Native)"},
      {"neither does nothing", false, 0, 2, 2, "21:9 (Ultrawide)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = {};
    offer_aspects(in, c.names, c.mask);
    FerroxLauncherCSettings s = {};
    s.DisplayAspect = c.start;
    LauncherModel* m = set_up(&in, s);
    launcher_model_cycle_aspect(m);
    EXPECT_EQ(committed(m).DisplayAspect, c.want);
    EXPECT_STREQ(launcher_model_aspect_label(m), c.label);
  }

  // Ignored while adaptive view is offered and on in fullscreen.
  FerroxLauncherCIntegration in = {};
  // Both aspect bits are set, so the cycle has somewhere to go in each of the three runs below. A
  // value that stays put then means the call was ignored.
  in.aspect_mask = 6;
  in.adaptive_view_offered = 1;
  FerroxLauncherCSettings s = {};
  s.adaptive_view = 1;
  s.Fullscreen = 1;
  launcher_model_cycle_aspect(set_up(&in, s));
  // set_up returns the address of s_model, so the result of the nested call can be read here by
  // name.
  EXPECT_EQ(committed(&s_model).DisplayAspect, 0);
  // The same settings in a window: adaptive view no longer blocks the cycle and the aspect goes
  // from 0 to 1.
  s.Fullscreen = 0;
  launcher_model_cycle_aspect(set_up(&in, s));
  EXPECT_EQ(committed(&s_model).DisplayAspect, 1);
  s.Fullscreen = 2;
  // Fullscreen again and the setting still says adaptive, but the host no longer offers it. A
  // leftover setting without its offer must not block the cycle.
  in.adaptive_view_offered = 0;
  launcher_model_cycle_aspect(set_up(&in, s));
  EXPECT_EQ(committed(&s_model).DisplayAspect, 1);

  struct Offer {
    int32_t mask;
    bool want[4];  // choices 0..3
  };
  // Choice 0 is offered whatever the mask is, even 0. Choice 3 has no entry here that allows it,
  // and mask 7 shows that the lowest bit adds nothing beyond choice 0.
  const Offer offers[] = {{0, {true, false, false, false}},
                          {2, {true, true, false, false}},
                          {4, {true, false, true, false}},
                          {7, {true, true, true, false}}};
  for (const Offer& o : offers) {
    in = {};
    in.aspect_mask = o.mask;
    LauncherModel* m = set_up(&in, s);
    for (int32_t choice = 0; choice < 4; ++choice)
      EXPECT_EQ(launcher_model_aspect_offered(m, choice), o.want[choice]) << o.mask << " " << choice;
    // A negative choice is refused before it can be used as a shift count or an index.
    EXPECT_FALSE(launcher_model_aspect_offered(m, -1));
  }
}

// ---- The renderer choice ------------------------------------------------------------

TEST(LauncherSettingsOps, RendererChoice) {
  // Five small lists to combine in the cases below. kIdNames has a real name, an empty one and a
  // null one, so the labels of the last two must fall back to the identifiers "vk" and "sw".
  // kNullId has a null identifier, which must read as an empty text. kNames puts the OpenGL entry
  // second and with a version after it, and kPlainNames has none.
  const char* const kIds[] = {"gl", "vk", "sw"};
  const char* const kIdNames[] = {"OpenGL", "", nullptr};
  const char* const kNullId[] = {"gl", nullptr};
  const char* const kNames[] = {"Software", "OpenGL 3.3", "Vulkan"};
  const char* const kPlainNames[] = {"Fast", "Exact"};
  // Two operations are checked in sequence. Applying makes the stored index and identifier agree
  // with what the host lists; toggling then steps on from that repaired state.
  struct Case {
    const char* what;
    const char* system;
    const char* const* ids;
    const char* const* names;
    int32_t count;
    // With identifiers listed, the starting text outranks this index. In the first case the index
    // is 0 but the text "sw" selects entry 2.
    int32_t index;         // starting renderer_index
    const char* renderer;  // starting Renderer
    // After launcher_model_apply_renderer_settings:
    int32_t applied_index;
    const char* applied_id;
    int32_t want_count;
    // One label more than the count is read, to fix what happens just past the end. A host list
    // gives an empty text there, which is why those strings end in "|". The built-in pair clamps
    // and repeats its last label, as in "Software|OpenGL|OpenGL".
    const char* labels;  // labels at 0..count, joined by "|"
    const char* label;   // the current one
    // After launcher_model_toggle_renderer:
    int32_t toggled_index;
    const char* toggled_id;
  };
  // With identifiers, an unknown text falls back to entry 0 and its identifier, whatever the index
  // was. With names alone, an index outside the list goes to the entry that mentions OpenGL, so 7
  // becomes 1, or to 0 if there is none; the text "keep" is left alone. A count below 1 makes both
  // lists count as absent, so the two built-in choices are used and toggling changes the index but
  // leaves "vk" in place.
  const Case cases[] = {
      {"ids and names", nullptr, kIds, kIdNames, 3, 0, "sw", 2, "sw", 3, "OpenGL|vk|sw|", "sw", 0, "gl"},
      {"ids, unknown id", nullptr, kIds, kIdNames, 3, 2, "nope", 0, "gl", 3, "OpenGL|vk|sw|", "OpenGL", 1, "vk"},
      {"ids without names", nullptr, kIds, nullptr, 2, 1, "", 0, "gl", 2, "gl|vk|", "gl", 1, "vk"},
      {"ids with a null entry", nullptr, kNullId, nullptr, 2, 0, "vk", 0, "gl", 2, "gl||", "gl", 1, ""},
      {"names with OpenGL", nullptr, nullptr, kNames, 3, 7, "keep", 1, "keep", 3, "Software|OpenGL 3.3|Vulkan|",
       "OpenGL 3.3", 2, "keep"},
      {"names inside the list", nullptr, nullptr, kNames, 3, 2, "", 2, "", 3, "Software|OpenGL 3.3|Vulkan|", "Vulkan",
       0, ""},
      {"names without OpenGL", nullptr, nullptr, kPlainNames, 2, -1, "", 0, "", 2, "Fast|Exact|", "Fast", 1, ""},
      {"neither on NES", "NINTENDO ENTERTAINMENT SYSTEM", nullptr, nullptr, 0, 5, "", 1, "", 2,
       "Accelerated|Software|Software", "Software", 0, ""},
      {"neither", nullptr, nullptr, nullptr, 0, 0, "", 0, "", 2, "Software|OpenGL|OpenGL", "Software", 1, ""},
      {"count below 1", nullptr, kIds, kIdNames, 0, 1, "vk", 1, "vk", 2, "Software|OpenGL|OpenGL", "OpenGL", 0, "vk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = {};
    in.system_name = c.system;
    in.renderer_offered = 1;
    in.renderer_ids = c.ids;
    in.renderer_names = c.names;
    in.renderer_count = c.count;
    in.renderer_note = "note";
    FerroxLauncherCSettings s = {};
    // Both forms of the starting choice are stored, even where they contradict each other, because
    // deciding between them is the job of the apply call.
    s.renderer_index = c.index;
    snprintf(s.Renderer, sizeof s.Renderer, "%s", c.renderer);
    LauncherModel* m = set_up(&in, s);
    EXPECT_TRUE(launcher_model_renderer_offered(m));
    launcher_model_apply_renderer_settings(m);
    FerroxLauncherCSettings out = committed(m);
    EXPECT_EQ(out.renderer_index, c.applied_index);
    EXPECT_STREQ(out.Renderer, c.applied_id);
    EXPECT_STREQ(launcher_model_renderer_id(m), c.applied_id);
    EXPECT_EQ(launcher_model_renderer_count(m), c.want_count);
    std::string labels;
    // The loop runs up to and including the count on purpose, to reach the entry past the end.
    for (int32_t i = 0; i <= c.want_count; ++i)
      labels += (i ? "|" : "") + std::string(launcher_model_renderer_label_at(m, i));
    EXPECT_EQ(labels, c.labels);
    EXPECT_STREQ(launcher_model_renderer_label(m), c.label);
    EXPECT_STREQ(launcher_model_renderer_note(m), "note");
    // Applying twice changes nothing more.
    launcher_model_apply_renderer_settings(m);
    // out still holds the state after the first apply. The repair has to be stable, since a second
    // call that moved the choice again would make it depend on how often a screen applies it.
    EXPECT_TRUE(same_as(m, out));
    // Toggling is a step through the list with a wrap, not a swap between two: from entry 2 of 3
    // it goes to 0 and takes over the identifier "gl".
    launcher_model_toggle_renderer(m);
    out = committed(m);
    EXPECT_EQ(out.renderer_index, c.toggled_index);
    EXPECT_STREQ(out.Renderer, c.toggled_id);
  }
}

// The direct setters, by index and by identifier, under each kind of list and without the offer.
// An index is clamped, whereas an identifier that is not listed is ignored.
TEST(LauncherSettingsOps, SetRendererAndItsId) {
  const char* const kIds[] = {"gl", "vk", "sw"};
  const char* const kNames[] = {"Software", "OpenGL"};
  FerroxLauncherCIntegration in = {};
  in.renderer_offered = 1;
  in.renderer_ids = kIds;
  in.renderer_count = 3;
  FerroxLauncherCSettings s = {};
  LauncherModel* m = set_up(&in, s);
  // 9 clamps to the last of three entries, and the identifier follows the index, so both forms of
  // the choice stay in step.
  launcher_model_set_renderer(m, 9);
  EXPECT_EQ(m->settings.renderer_index, 2);
  EXPECT_STREQ(launcher_model_renderer_id(m), "sw");
  launcher_model_set_renderer_id(m, "vk");
  EXPECT_EQ(m->settings.renderer_index, 1);
  EXPECT_STREQ(launcher_model_renderer_id(m), "vk");
  // Unknown, empty and null identifiers leave the earlier choice, "vk", in place. The cast is
  // needed to compile: the braced list must have one element type, and a bare nullptr has a type
  // of its own.
  for (const char* id : {"nope", "", static_cast<const char*>(nullptr)}) {
    launcher_model_set_renderer_id(m, id);
    EXPECT_EQ(m->settings.renderer_index, 1);
    EXPECT_STREQ(launcher_model_renderer_id(m), "vk");
  }

  // Names only: the index clamps into the list and Renderer empties.
  in = {};
  // The settings struct s is carried over while the host record starts again from zero, now with
  // names and no identifiers.
  in.renderer_offered = 1;
  in.renderer_names = kNames;
  in.renderer_count = 2;
  // A leftover identifier from an earlier host. Setting a renderer has to empty it when the list
  // has no identifiers, or the text would name a choice that the index no longer stands for.
  snprintf(s.Renderer, sizeof s.Renderer, "old");
  m = set_up(&in, s);
  launcher_model_set_renderer(m, -3);
  EXPECT_EQ(committed(m).renderer_index, 0);
  EXPECT_STREQ(committed(m).Renderer, "");
  // "Software" is a display name, and names are not searched for identifiers, so the call is
  // ignored.
  launcher_model_set_renderer_id(m, "Software");  // no identifiers listed
  EXPECT_EQ(committed(m).renderer_index, 0);

  // Neither list: two choices.
  in.renderer_names = nullptr;
  // The count is still 2 but both lists are null now, so the built-in pair applies and 7 clamps to
  // 1.
  m = set_up(&in, s);
  launcher_model_set_renderer(m, 7);
  EXPECT_EQ(committed(m).renderer_index, 1);

  // Not offered: set and apply change nothing; the choice is not offered.
  in = {};
  // The list is filled in but the offer flag is clear. The starting index of 2 differs from both
  // the 0 and the "gl" asked for below, so a setter that ignored the offer would show up.
  in.renderer_ids = kIds;
  in.renderer_count = 3;
  s.renderer_index = 2;
  m = set_up(&in, s);
  EXPECT_FALSE(launcher_model_renderer_offered(m));
  launcher_model_set_renderer(m, 0);
  launcher_model_set_renderer_id(m, "gl");
  launcher_model_apply_renderer_settings(m);
  EXPECT_TRUE(unchanged(m));
}

// The pipeline options depend on the current choice as well as on the host: the offer flag must be
// set and renderer 1 selected. Their sub-options also need the first pipeline switch on.
TEST(LauncherSettingsOps, RenderPipelineFollowsRendererOne) {
  struct Case {
    int32_t offered, index, render_thread;
    bool offer, children;
  };
  // The first case has everything on and each later case clears one input. Clearing the thread
  // switch closes just the sub-options, while clearing the renderer or the offer closes both.
  const Case cases[] = {
      {1, 1, 1, true, true}, {1, 1, 0, true, false}, {1, 0, 1, false, false}, {0, 1, 1, false, false}};
  for (const Case& c : cases) {
    FerroxLauncherCIntegration in = {};
    in.render_pipeline_offered = c.offered;
    FerroxLauncherCSettings s = {};
    s.renderer_index = c.index;
    // Slot 0 is the parent switch: its value decides whether the sub-options are enabled, but not
    // whether the group is offered.
    s.render_pipeline[0] = c.render_thread;
    LauncherModel* m = set_up(&in, s);
    EXPECT_EQ(launcher_model_render_pipeline_offered(m), c.offer);
    EXPECT_EQ(launcher_model_render_pipeline_children_enabled(m), c.children);
  }
}

// Choosing a shader also changes the renderer, since it moves OutputMethod to 2 and the renderer
// to the second entry. These have to change in one operation so that the settings do not name a
// shader alongside a renderer from before.
TEST(LauncherSettingsOps, ShaderPathSelectsOpenGLAndTheSecondRenderer) {
  const char* const kIds[] = {"sw", "gl"};
  FerroxLauncherCIntegration in = {};
  in.shader_offered = 1;
  in.renderer_offered = 1;
  in.renderer_ids = kIds;
  in.renderer_count = 2;
  FerroxLauncherCSettings s = {};
  // The start is the first entry, "sw", so the later "gl" with index 1 can only come from setting
  // the shader path.
  snprintf(s.Renderer, sizeof s.Renderer, "sw");
  LauncherModel* m = set_up(&in, s);
  launcher_model_set_shader_path(m, "shaders/crt.glslp");
  FerroxLauncherCSettings out = committed(m);
  EXPECT_STREQ(out.Shader, "shaders/crt.glslp");
  EXPECT_EQ(out.OutputMethod, 2);
  EXPECT_EQ(out.renderer_index, 1);
  EXPECT_STREQ(out.Renderer, "gl");
  // Clearing empties the path and nothing else. It does not go back to "sw", because the model
  // keeps no record of the renderer used before.
  launcher_model_clear_shader_path(m);
  out = committed(m);
  EXPECT_STREQ(out.Shader, "");
  EXPECT_EQ(out.OutputMethod, 2);
  EXPECT_EQ(out.renderer_index, 1);
  EXPECT_STREQ(out.Renderer, "gl");

  // One identifier: the second choice has none. A long path keeps 511
  // characters; a null path empties it and changes nothing else.
  in.renderer_count = 1;
  // With a single identifier the renderer still becomes the second choice, but there is no
  // identifier for it, so Renderer must end up empty and not hold the old "sw" or read past the
  // list.
  m = set_up(&in, s);
  const std::string long_path(600, 'p');
  launcher_model_set_shader_path(m, long_path.c_str());
  out = committed(m);
  // The path field holds 511 characters and a terminator. A longer path is cut at that length and
  // remains a proper string.
  EXPECT_EQ(std::string(out.Shader), long_path.substr(0, 511));
  EXPECT_STREQ(out.Renderer, "");
  // Source and destination are the same buffer here. A copy that clears or terminates the
  // destination before reading the source would lose the text, so the setter has to allow for the
  // overlap.
  launcher_model_set_shader_path(m, m->settings.Shader);  // its own text
  EXPECT_EQ(std::string(committed(m).Shader), long_path.substr(0, 511));
  m = set_up(&in, s);
  // The path was empty already, so a full byte comparison is possible. It shows that a null path
  // does not switch the renderer or OutputMethod the way a real path does.
  launcher_model_set_shader_path(m, nullptr);
  EXPECT_TRUE(unchanged(m));

  // Not offered: neither operation acts.
  in.shader_offered = 0;
  // A text that both calls would alter if they acted: setting would replace it and clearing would
  // empty it.
  snprintf(s.Shader, sizeof s.Shader, "kept.glslp");
  m = set_up(&in, s);
  launcher_model_set_shader_path(m, "other.glslp");
  launcher_model_clear_shader_path(m);
  EXPECT_TRUE(unchanged(m));
}

// ---- The mod that forces vsync off ---------------------------------------------------

TEST(LauncherSettingsOps, VsyncForcedOffByTheFirstEnabledForcingFeature) {
  // The features are asked in list order and the first that is both enabled and forces vsync off
  // gives the answer. "plain" is enabled but forces nothing, "disabled" forces but is off, so
  // "pacer" wins, and "later" shows that the search stops at the first match.
  FakeMods mods;
  mods.features = {
      {"plain", "p", 0, 1, 0, "Plain", 0},
      {"disabled", "p", 0, 0, 0, "Disabled", 1},
      {"pacer", "p", 0, 1, 0, "Frame Pacer", 1},
      {"later", "p", 0, 1, 0, "Later", 1},
  };
  FerroxLauncherCIntegration in = {};
  in.mods = mods.build();
  const FerroxLauncherCSettings s = {};
  LauncherModel* m = set_up(&in, s);
  const char* by = launcher_model_vsync_forced_off_by(m);
  // The assertion guards the text comparison after it, since null is a normal answer here and
  // means that nothing forces vsync off.
  ASSERT_NE(by, nullptr);
  EXPECT_STREQ(by, "Frame Pacer");
  EXPECT_TRUE(mods.users_ok());

  // The feature list is edited without another set-up and the answer follows, so the lookup asks
  // the provider each time. With an empty label the feature's identifier is given in its place.
  mods.features[2].label.clear();
  EXPECT_STREQ(launcher_model_vsync_forced_off_by(m), "pacer");

  // The returned text is limited to 127 characters. A longer label is cut and not refused.
  mods.features[2].label = std::string(200, 'x');
  EXPECT_EQ(std::string(launcher_model_vsync_forced_off_by(m)), std::string(127, 'x'));

  // With both forcing features off, the one still enabled does not force, so the answer is null
  // and not an empty text.
  mods.features[2].enabled = 0;
  mods.features[3].enabled = 0;
  EXPECT_EQ(launcher_model_vsync_forced_off_by(m), nullptr);

  // A provider without either callback, or none at all.
  mods.features[3].enabled = 1;
  // "later" has just been enabled again, so a complete provider would give an answer. Each copy
  // lacks one of the two callbacks, and a null result therefore means the model checked for it
  // before calling.
  FerroxLauncherCModProvider no_get = *in.mods;
  no_get.feature_get = nullptr;
  in.mods = &no_get;
  EXPECT_EQ(launcher_model_vsync_forced_off_by(set_up(&in, s)), nullptr);
  FerroxLauncherCModProvider no_count = *mods.build();
  no_count.feature_count = nullptr;
  in.mods = &no_count;
  EXPECT_EQ(launcher_model_vsync_forced_off_by(set_up(&in, s)), nullptr);
  EXPECT_EQ(launcher_model_vsync_forced_off_by(set_up(nullptr, s)), nullptr);
}

// ---- Listing a cycle's labels --------------------------------------------------------

std::vector<std::string> s_listed;
// Copies the label at once, because the text may live in a buffer that the next label overwrites.
// The user pointer must be a real int counter whenever this is called; the null passed at the end
// of the listing test works only because no label is visited there.
void collect(const char* label, void* user) {
  s_listed.push_back(label);
  ++*static_cast<int*>(user);
}
// A cycle that keeps giving new labels: the volume goes up by one until it is clamped at 100, far
// beyond the listing limit of 64.
void step_volume(LauncherModel* m) { launcher_model_volume_delta(m, 1); }
// Returns a static buffer, so each call overwrites the text of the call before. That makes it a
// test of the listing too, which has to keep its own copy of a label in order to compare with
// later ones.
const char* volume_label(const LauncherModel* m) {
  static char text[16];
  snprintf(text, sizeof text, "%d", m->settings.Volume);
  return text;
}
// Differs only after its 63rd character.
const char* long_label(const LauncherModel* m) {
  // 70 letters followed by the volume, so labels of different steps differ from the 71st character
  // on. The buffer of 80 has room for the digits.
  static char text[80];
  snprintf(text, sizeof text, "%s%d", std::string(70, 'w').c_str(), m->settings.Volume);
  return text;
}
// Stands for a label function that has no text to give, to show that the listing does not hand a
// null pointer to the visitor.
const char* null_label(const LauncherModel*) { return nullptr; }

TEST(LauncherSettingsOps, EachCycleLabelListsEveryChoiceOnAScratchModel) {
  FerroxLauncherCSettings s = {};
  s.window_width = 1600;
  LauncherModel* m = set_up(nullptr, s);
  // Copies the whole model and not just its settings, so the later comparison also catches changes
  // to the view, flags or any other state.
  memcpy(&s_before, m, sizeof s_before);

  s_listed.clear();
  int visits = 0;
  // The list starts at the current choice and not at the smallest: 1600, then 1920, a wrap to 960,
  // then 1280. The next step would give 1600 again, which ends the walk without listing it twice.
  EXPECT_EQ(launcher_model_each_cycle_label(m, launcher_model_cycle_window_size, launcher_model_window_size_label,
                                            collect, &visits),
            4);
  // The visitor's own count must match the returned number, so each label is passed on exactly
  // once.
  EXPECT_EQ(visits, 4);
  EXPECT_EQ(s_listed, (std::vector<std::string>{"1600 \u00d7 1200", "1920 \u00d7 1440", "960 \u00d7 720",
                                                "1280 \u00d7 960"}));
  EXPECT_EQ(memcmp(m, &s_before, sizeof s_before), 0) << "the real model changed";

  // A cycle that never repeats stops at 64 labels.
  s_listed.clear();
  // The volume starts at 0 and each step gives a new text, so the limit ends the walk with "0" to
  // "63" listed. Without a limit, a cycle that never returns to a known label would not end.
  EXPECT_EQ(launcher_model_each_cycle_label(m, step_volume, volume_label, collect, &visits), 64);
  EXPECT_EQ(s_listed.front(), "0");
  EXPECT_EQ(s_listed.back(), "63");
  EXPECT_EQ(memcmp(m, &s_before, sizeof s_before), 0) << "the real model changed";

  // Labels compare by their first 63 characters, which is all that is kept;
  // a null label counts as empty.
  s_listed.clear();
  // All steps share the same first 63 letters, so the second label already looks like a repeat and
  // the walk ends after one. The visitor receives the shortened text too.
  EXPECT_EQ(launcher_model_each_cycle_label(m, step_volume, long_label, collect, &visits), 1);
  EXPECT_EQ(s_listed.at(0), std::string(63, 'w'));
  s_listed.clear();
  // The first label is listed as an empty text and the second is equal to it, so the walk ends at
  // one.
  EXPECT_EQ(launcher_model_each_cycle_label(m, step_volume, null_label, collect, &visits), 1);
  EXPECT_EQ(s_listed.at(0), "");

  // Leaving out the model, the step, the label or the visitor gives 0, one call for each. The user
  // pointer is not among the required ones; it is null in all four calls.
  EXPECT_EQ(launcher_model_each_cycle_label(nullptr, step_volume, volume_label, collect, nullptr), 0);
  EXPECT_EQ(launcher_model_each_cycle_label(m, nullptr, volume_label, collect, nullptr), 0);
  EXPECT_EQ(launcher_model_each_cycle_label(m, step_volume, nullptr, collect, nullptr), 0);
  EXPECT_EQ(launcher_model_each_cycle_label(m, step_volume, volume_label, nullptr, nullptr), 0);
}

// ---- View switching --------------------------------------------------------------------

std::vector<int32_t> s_view_calls;
// Notes the argument of each call in order. The host is told 1 when netplay becomes active and 0
// when it ends, not the number of the view.
void record_view(int32_t netplay_view) { s_view_calls.push_back(netplay_view); }

TEST(LauncherSettingsOps, SetViewTellsTheHostOnNetplayEntryAndExit) {
  // An empty table is enough: its presence alone makes the netplay views count, and none of its
  // callbacks is needed to switch views.
  static const FerroxLauncherCNetplayCallbacks table = {};
  FerroxLauncherCIntegration in = {};
  in.netplay_offered = 1;
  in.netplay = &table;
  in.view_changed = record_view;
  const FerroxLauncherCSettings s = {};
  LauncherModel* m = set_up(&in, s);

  // One view change and its full result. want_view differs from view where the request must be
  // refused.
  struct Step {
    int32_t view;
    int32_t want_view;
    int32_t want_active;
    std::vector<int32_t> calls;  // view_changed calls of this step
  };
  // Views 3, 7, 8 and 9 start netplay and only view 0 ends it. Going on to 4, 2, 5 or 6 keeps it
  // active without a call, so the host hears of the change and not of every view inside it. View 1
  // from the start activates nothing, a repeated 0 reports nothing, and 10 and -1 are refused,
  // leaving view 6. The steps build on each other, so their order matters.
  const Step walk[] = {
      {1, 1, 0, {}},  {3, 3, 1, {1}}, {7, 7, 1, {}},   {0, 0, 0, {0}},  {8, 8, 1, {1}},
      {9, 9, 1, {}},  {4, 4, 1, {}},  {0, 0, 0, {0}},  {0, 0, 0, {}},   {9, 9, 1, {1}},
      {2, 2, 1, {}},  {5, 5, 1, {}},  {6, 6, 1, {}},   {10, 6, 1, {}},  {-1, 6, 1, {}},
      {0, 0, 0, {0}}, {7, 7, 1, {1}}, {3, 3, 1, {}},   {0, 0, 0, {0}},
  };
  for (const Step& st : walk) {
    SCOPED_TRACE(st.view);
    // Emptied before each step so that the comparison covers the calls of that step alone; a late
    // or doubled call then shows at the step where it happened.
    s_view_calls.clear();
    launcher_model_set_view(m, st.view);
    EXPECT_EQ(m->view, st.want_view);
    EXPECT_EQ(m->netplay_active, st.want_active);
    EXPECT_EQ(s_view_calls, st.calls);
  }

  // Leaving view 3 (and only that) clears the room-list flag the netplay
  // screen sets once it has listed the rooms.
  launcher_model_set_view(m, 3);
  m->np_list_requested = 1;
  // Setting view 3 while it is already showing is not leaving it, so the flag survives. Clearing
  // it here would make the screen ask for the room list again.
  launcher_model_set_view(m, 3);
  EXPECT_EQ(m->np_list_requested, 1);
  launcher_model_set_view(m, 7);
  EXPECT_EQ(m->np_list_requested, 0);
  // Set by hand while view 7 is showing, to prove that a change between two other netplay views
  // does not touch it.
  m->np_list_requested = 1;
  launcher_model_set_view(m, 8);
  EXPECT_EQ(m->np_list_requested, 1);

  // Without the netplay table nothing becomes active; without the callback
  // the state still follows.
  in.netplay = nullptr;
  // netplay_offered is still set, so the missing table alone is what keeps netplay inactive and
  // the callback silent.
  m = set_up(&in, s);
  s_view_calls.clear();
  launcher_model_set_view(m, 3);
  launcher_model_set_view(m, 0);
  EXPECT_EQ(m->netplay_active, 0);
  EXPECT_TRUE(s_view_calls.empty());
  in.netplay = &table;
  in.view_changed = nullptr;
  // The callback is optional: the model keeps its own netplay state and merely skips telling the
  // host.
  m = set_up(&in, s);
  launcher_model_set_view(m, 9);
  EXPECT_EQ(m->netplay_active, 1);
  launcher_model_set_view(m, 0);
  EXPECT_EQ(m->netplay_active, 0);
}

TEST(LauncherSettingsOps, OpenConfigShowsTheControllerViewOfAPlayer) {
  const FerroxLauncherCSettings s = {};
  LauncherModel* m = set_up(nullptr, s);
  // Pairs of requested and expected player. The number is clamped to 0 to 7, so 12 gives 7 and -3
  // gives 0, and the controller view opens in each case.
  const int32_t players[][2] = {{3, 3}, {12, 7}, {-3, 0}};
  for (const auto& p : players) {
    // Moves away from the controller view first. Otherwise the second and third rounds would find
    // view 2 already showing and prove nothing about the switch.
    launcher_model_set_view(m, 1);
    launcher_model_open_config(m, p[0]);
    EXPECT_EQ(m->view, 2);
    EXPECT_EQ(m->current_player, p[1]);
  }
  // The name table is indexed by view number, so the view numbers used in these tests and the
  // order of the names have to stay in step.
  EXPECT_STREQ(kLauncherViewNames[2], "Controller");
  EXPECT_STREQ(kLauncherViewNames[5], "Assist Tools");
}

// ---- Null models -------------------------------------------------------------------------

TEST(LauncherSettingsOps, NullModels) {
  // Each of these must return without touching a null model. There is no result to check: the test
  // passes if the calls come back. A new operation that takes just the model belongs in this list.
  LauncherModelCycleOp ops[] = {
      launcher_model_cycle_view_mode,      launcher_model_cycle_aspect,        launcher_model_apply_renderer_settings,
      launcher_model_toggle_renderer,      launcher_model_toggle_filter,       launcher_model_cycle_scaling_filter,
      launcher_model_toggle_affine_filter, launcher_model_toggle_frame_blend,  launcher_model_toggle_widescreen,
      launcher_model_toggle_adaptive_view, launcher_model_cycle_display_layout, launcher_model_cycle_freq,
      launcher_model_cycle_window_size,    launcher_model_cycle_supersampling, launcher_model_cycle_aa,
      launcher_model_cycle_fmv_filter,     launcher_model_cycle_screen_kind,   launcher_model_toggle_scanlines,
      launcher_model_toggle_frame_interp,  launcher_model_cycle_interp_fps,    launcher_model_toggle_spu_hq,
      launcher_model_toggle_skip_fmv,      launcher_model_toggle_turbo_loads,  launcher_model_toggle_rewind_enabled,
      launcher_model_cycle_rewind_depth,   launcher_model_cycle_rewind_interval, launcher_model_cycle_vsync,
      launcher_model_toggle_vsync,         launcher_model_cycle_fullscreen,    launcher_model_toggle_fullscreen,
      launcher_model_cycle_language,       launcher_model_cycle_deadzone_pct,  launcher_model_toggle_texture_filter,
      launcher_model_cycle_scale,          launcher_model_restore_defaults,    launcher_model_request_restore_defaults,
      launcher_model_cancel_restore_defaults, launcher_model_clear_shader_path,
      launcher_model_apply_internal_resolution_settings,
  };
  for (LauncherModelCycleOp op : ops) op(nullptr);
  // The operations with a second argument do not fit the array's function type and are called one
  // by one, with ordinary values, so that the null model is the single unusual input.
  launcher_model_set_view(nullptr, 1);
  launcher_model_open_config(nullptr, 1);
  launcher_model_set_scale(nullptr, 2);
  launcher_model_set_run_ahead(nullptr, 2);
  launcher_model_ws_cells_delta(nullptr, 1);
  launcher_model_volume_delta(nullptr, 1);
  launcher_model_set_screen_kind(nullptr, 1);
  launcher_model_set_scanline_strength_pct(nullptr, 10);
  launcher_model_set_vsync(nullptr, 2);
  launcher_model_set_fullscreen(nullptr, 1);
  launcher_model_set_renderer(nullptr, 1);
  launcher_model_set_renderer_id(nullptr, "gl");
  launcher_model_set_shader_path(nullptr, "x");
  launcher_model_set_internal_resolution(nullptr, 0);

  struct Label {
    LauncherModelLabelOp op;
    const char* want;
  };
  const Label labels[] = {
      {launcher_model_view_mode_label, "Native"},
      {launcher_model_aspect_label, "4:3 (Native)"},
      {launcher_model_scaling_filter_label, "Nearest"},
      {launcher_model_display_layout_label, "Default"},
      {launcher_model_ws_cells_label, "8 cells"},
      {launcher_model_window_size_label, "960 \u00d7 720"},
      {launcher_model_supersampling_label, "1x"},
      {launcher_model_aa_label, "Off"},
      {launcher_model_fmv_filter_label, "Bicubic"},
      {launcher_model_screen_kind_label, "Raw"},
      {launcher_model_interp_fps_label, "Display refresh"},
      {launcher_model_rewind_depth_label, "50"},
      {launcher_model_rewind_interval_label, "15"},
      {launcher_model_vsync_label, "On"},
      {launcher_model_fullscreen_label, "Off"},
      {launcher_model_language_label, ""},
      {launcher_model_deadzone_pct_label, "0%"},
      {launcher_model_texture_filter_label, "Nearest"},
      {launcher_model_renderer_label, ""},
      {launcher_model_renderer_id, ""},
      {launcher_model_internal_resolution_label, ""},
      {launcher_model_internal_resolution_note, ""},
  };
  for (const Label& l : labels) EXPECT_STREQ(l.op(nullptr), l.want);
  EXPECT_EQ(launcher_model_vsync_forced_off_by(nullptr), nullptr);
  // The renderer note is null without a model, unlike the internal resolution note in the table
  // above, which is empty. Callers have to test this one before printing it.
  EXPECT_EQ(launcher_model_renderer_note(nullptr), nullptr);
  EXPECT_FALSE(launcher_model_can_restore_defaults(nullptr));
  EXPECT_FALSE(launcher_model_renderer_offered(nullptr));
  EXPECT_FALSE(launcher_model_render_pipeline_offered(nullptr));
  EXPECT_FALSE(launcher_model_internal_resolution_offered(nullptr));
  EXPECT_EQ(launcher_model_renderer_count(nullptr), 0);
  // The counts and numbers fall back to usable defaults: 50 is the strength that switching
  // scanlines on gives to a stored 0, and 4 is the number of screen kinds without a profile.
  EXPECT_EQ(launcher_model_scanline_strength_pct(nullptr), 50);
  EXPECT_EQ(launcher_model_screen_kind_count(nullptr), 4);
  EXPECT_EQ(launcher_model_internal_resolution_index(nullptr), -1);
  EXPECT_STREQ(launcher_model_renderer_label_at(nullptr, 0), "");
  // Consistent with the mask test: choice 0 needs no offer, so it remains available even when
  // there is no model to ask.
  EXPECT_TRUE(launcher_model_aspect_offered(nullptr, 0));
}

}  // namespace
