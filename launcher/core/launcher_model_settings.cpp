// The settings operations of the launcher model: every control of the
// settings pages sets, toggles, cycles or labels a field of the working
// settings through these, within what the host offers.
//
// Sections: fixed tables and helpers; listing a cycle's labels; views;
// restoring defaults; view mode and aspect; the renderer choice; internal
// resolution and texture filter; the other display, audio and input options.
#include <cstdio>
#include <cstring>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"

// ---- Fixed tables and helpers -----------------------------------------------------

const char* const kLauncherViewNames[8] = {"Dashboard", "Settings", "Controller", "Netplay",
                                           "Mods",      "Assist Tools", "Credits", "Lobby"};
// Indexed by DisplayAspect, so the order must stay in step with the choices 0, 1 and 2 used by the
// aspect mask and by the window size label.
const char* const kLabels[3] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
// Indexed by the Fullscreen setting, 0 to 2.
const char* const kFullscreenLabels[3] = {"Off", "Borderless", "Exclusive"};
// The order is the cycling order. The value 0 is shown as "Display refresh" rather than as a
// number.
const int32_t kInterpFpsTable[6] = {0, 90, 120, 144, 165, 240};
// Cycling steps through these in order and wraps from 30 to 1; a value not listed is shown, and
// restored, as 15.
const int32_t kRewindIntervals[6] = {1, 4, 8, 12, 15, 30};

namespace {

const int32_t kRewindDepths[] = {50, 100, 150, 200};
// The order matters more than the size here: cycling goes 32040, 32000, 44100, 48000 and back to
// 32040.
const int32_t kFreqs[] = {32040, 32000, 44100, 48000};
const int32_t kWindowWidths[] = {960, 1280, 1600, 1920};
const int32_t kMsaa[] = {0, 2, 4, 8};

// The bit number equals the DisplayAspect value it offers, so a mask of 6 offers both wide shapes.
// Choice 0 needs no bit.
enum : int32_t {
  kAspectWideBit = 1 << 1,   // 16:9
  kAspectUltraBit = 1 << 2,  // 21:9
};

// Takes 64 bits so that callers can add a step to a 32-bit setting before limiting it without
// overflow.
int32_t clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }
// Any nonzero value counts as on, so a stored 5 becomes 0 and the result is always 0 or 1.
int32_t flipped(int32_t v) { return v == 0 ? 1 : 0; }
const char* text_or_empty(const char* t) { return t ? t : ""; }

// Copies at most size - 1 bytes of src (null: empty); src may be dst itself.
void copy_text(char* dst, size_t size, const char* src) {
  const size_t n = src ? strnlen(src, size - 1) : 0;
  // memmove, since the source may overlap the destination. The size must be at least 1, because
  // the terminator is written in every case.
  if (n) memmove(dst, src, n);
  dst[n] = '\0';
}

// The array's length is part of its type, so a table can grow without a separate count. The result
// is -1 for a value not in it.
template <int N>
int32_t position(const int32_t (&order)[N], int32_t value) {
  for (int32_t i = 0; i < N; ++i)
    if (order[i] == value) return i;
  return -1;
}

// The next value of a fixed order, wrapping; fallback for a value outside it.
template <int N>
int32_t next_in(const int32_t (&order)[N], int32_t value, int32_t fallback) {
  // With the window widths, 1920 is at position 3 and wraps to 960, while 1000 is not listed and
  // gives the fallback.
  const int32_t at = position(order, value);
  return at < 0 ? fallback : order[(at + 1) % N];
}

// The list rule: a negative index counts as 0, one past n - 1 wraps to 0.
int32_t next_in_list(int32_t index, int32_t n) { return (clamp(index, 0, n - 1) + 1) % n; }

// The name at the index clamped into a list of n; fallback for a null name.
const char* name_at(const char* const* names, int32_t n, int32_t index, const char* fallback) {
  // Needs at least one entry. Limiting the index keeps a stale setting from reading outside the
  // host's list.
  const char* name = names[clamp(index, 0, n - 1)];
  return name ? name : fallback;
}

// When true, the host's own list of shapes takes precedence over the aspect mask in every function
// that handles both.
bool has_aspect_names(const LauncherModel* m) { return m->aspect_names && m->aspect_count >= 1; }
// A stored adaptive setting has no effect while the host does not offer the view.
bool adaptive_on(const LauncherModel* m) { return m->adaptive_view_offered && m->settings.adaptive_view; }

}  // namespace

// ---- Listing a cycle's labels -----------------------------------------------------------

namespace {
// One scratch model for every listing; launcher thread only.
LauncherModel s_scratch;
}  // namespace

// Finds the choices of a control by running its own cycle function until a label comes round
// again, starting from the current value. With AudioFreq at 44100 the visitor gets 44100, 48000,
// 32040 and 32000 Hz, and the count is 4. The visitor must not start another listing, because the
// scratch model and the label texts are shared.
int32_t launcher_model_each_cycle_label(const LauncherModel* model, LauncherModelCycleOp cycle,
                                        LauncherModelLabelOp label, LauncherModelLabelVisitor visitor, void* user) {
  if (!model || !cycle || !label || !visitor) return 0;
  // The cycling changes only this copy, so the working settings stay as they are. The copy is
  // shallow: the host's lists and texts are still the originals.
  memcpy(&s_scratch, model, sizeof s_scratch);
  static char seen[LAUNCHER_MODEL_CYCLE_LABELS][LAUNCHER_MODEL_CYCLE_LABEL_MAX + 1];
  int32_t count = 0;
  while (count < LAUNCHER_MODEL_CYCLE_LABELS) {
    char* slot = seen[count];
    // The label is copied because several label functions return one static buffer that their next
    // call overwrites; comparing pointers or kept results would fail.
    copy_text(slot, sizeof seen[0], label(&s_scratch));
    for (int32_t i = 0; i < count; ++i)
      if (strcmp(seen[i], slot) == 0) return count;
    visitor(slot, user);
    ++count;
    cycle(&s_scratch);
  }
  return count;
}

// ---- Views ------------------------------------------------------------------------

void launcher_model_set_view(LauncherModel* m, int32_t view) {
  if (!m || view < LAUNCHER_VIEW_DASHBOARD || view > LAUNCHER_VIEW_NETPLAY_SIGN_IN) return;
  // Relies on the order of the view values: everything from the lobby upwards counts as netplay,
  // while the netplay page itself lies below and is tested by name.
  const bool netplay_view = view == LAUNCHER_VIEW_NETPLAY || view >= LAUNCHER_VIEW_LOBBY;
  if (netplay_view && m->netplay_available && !m->netplay_active) {
    m->netplay_active = 1;
    if (m->view_changed) m->view_changed(1);
  } else if (view == LAUNCHER_VIEW_DASHBOARD && m->netplay_active) {
    m->netplay_active = 0;
    if (m->view_changed) m->view_changed(0);
  }
  // Leaving the netplay page clears the request mark; choosing the same page again keeps it.
  if (m->view == LAUNCHER_VIEW_NETPLAY && view != LAUNCHER_VIEW_NETPLAY) m->np_list_requested = 0;
  m->view = view;
}

int launcher_model_back_to_host(LauncherModel* m) {
  if (!m || !m->host_home || m->in_game) return 0;
  // Going back to the host works only from the dashboard or the page the launcher opened on. From
  // any other page the result is 0 and nothing is requested.
  if (m->view != LAUNCHER_VIEW_DASHBOARD && m->view != m->first_view) return 0;
  m->result_request = 2;  // closed
  return 1;
}

void launcher_model_open_config(LauncherModel* m, int32_t player) {
  if (!m) return;
  launcher_model_set_view(m, LAUNCHER_VIEW_CONTROLLER);
  // Keeps the player inside the valid slots, so a bad number opens the first or last player
  // instead of indexing outside the array.
  m->current_player = clamp(player, 0, FERROX_LAUNCHER_PLAYERS - 1);
}

// ---- Restoring defaults ---------------------------------------------------------------

bool launcher_model_can_restore_defaults(const LauncherModel* m) { return m && m->restore_defaults_offered; }

// Only raises the confirmation flag. The settings change when launcher_model_restore_defaults
// runs, which lowers the flag again, as cancelling does.
void launcher_model_request_restore_defaults(LauncherModel* m) {
  if (m && m->restore_defaults_offered) m->restore_defaults_confirm = 1;
}

void launcher_model_cancel_restore_defaults(LauncherModel* m) {
  if (m) m->restore_defaults_confirm = 0;
}

void launcher_model_restore_defaults(LauncherModel* m) {
  if (!m || !m->restore_defaults_offered) return;
  FerroxLauncherCSettings& s = m->settings;
  // Replaces every setting at once, so the corrections below must come after it. They keep host
  // defaults outside the rewind tables or the run-ahead range from reaching the settings.
  memcpy(&s, &m->defaults, sizeof s);
  if (position(kRewindDepths, s.RewindDepth) < 0) s.RewindDepth = 50;
  if (position(kRewindIntervals, s.RewindInterval) < 0) s.RewindInterval = 15;
  s.RunAhead = clamp(s.RunAhead, 0, 4);
  m->restore_defaults_confirm = 0;
}

// ---- View mode and aspect -------------------------------------------------------------

namespace {

// After the last aspect choice: adaptive view when offered, else back to 4:3.
void past_last_aspect(LauncherModel* m, int32_t last) {
  FerroxLauncherCSettings& s = m->settings;
  if (m->adaptive_view_offered) {
    s.adaptive_view = 1;
    // The shape is kept in range while adaptive view is on, since other labels still read it.
    s.DisplayAspect = clamp(s.DisplayAspect, 0, last);
  } else {
    s.DisplayAspect = 0;
  }
}

// The next offered wide aspect after index (1 16:9, 2 21:9), or -1.
int32_t next_masked_aspect(int32_t mask, int32_t index) {
  // With only the 21:9 bit set, index 0 skips this line and the next returns 2. An index of 2
  // passes both tests and gives -1, the end of the list.
  if (index < 1 && (mask & kAspectWideBit)) return 1;
  if (index < 2 && (mask & kAspectUltraBit)) return 2;
  return -1;
}

}  // namespace

// Steps through one combined list of shapes and adaptive view. With both wide bits and adaptive
// offered it goes 4:3, 16:9, 21:9, Adaptive, then 4:3 again. A host with neither names nor a mask
// uses the simpler three-mode cycle at the end.
void launcher_model_cycle_view_mode(LauncherModel* m) {
  if (!m) return;
  FerroxLauncherCSettings& s = m->settings;
  if (has_aspect_names(m) || m->aspect_mask != 0) {
    // Adaptive is the last step, so leaving it restarts at the first shape whatever shape was
    // stored.
    if (adaptive_on(m)) {
      s.adaptive_view = 0;
      s.DisplayAspect = 0;
      return;
    }
    if (has_aspect_names(m)) {
      // Computed in 64 bits so that the largest stored value cannot overflow; anything outside the
      // list is treated as past its end.
      const int64_t next = int64_t(s.DisplayAspect) + 1;
      if (next >= 0 && next < m->aspect_count)
        s.DisplayAspect = int32_t(next);
      else
        past_last_aspect(m, m->aspect_count - 1);
    } else {
      const int32_t next = next_masked_aspect(m->aspect_mask, s.DisplayAspect);
      if (next > 0)
        s.DisplayAspect = next;
      else
        past_last_aspect(m, 2);
    }
    return;
  }
  // Native -> 16:9 fixed -> Adaptive -> Native, each step only when offered.
  if (!m->widescreen_offered && !m->adaptive_view_offered) return;
  enum Mode { kNative, kFixed, kAdaptive };
  // Adaptive is tested first, so when both settings are on the mode counts as adaptive and the
  // next step is native.
  const Mode now = adaptive_on(m) ? kAdaptive : s.widescreen ? kFixed : kNative;
  Mode next = kNative;
  if (now == kNative && m->widescreen_offered)
    next = kFixed;
  else if (now != kAdaptive && m->adaptive_view_offered)
    next = kAdaptive;
  // Both fields are written from one mode, so at most one of them is on after a step, even if both
  // were on before.
  s.widescreen = next == kFixed;
  s.adaptive_view = next == kAdaptive;
}

// Checks in the same order as the cycle: adaptive, the host's names, the mask, then the plain
// widescreen setting. Changing one order without the other would show a label that does not fit
// the step.
const char* launcher_model_view_mode_label(const LauncherModel* m) {
  if (!m) return "Native";
  if (adaptive_on(m)) return "Adaptive";
  if (has_aspect_names(m)) return name_at(m->aspect_names, m->aspect_count, m->settings.DisplayAspect, "");
  if (m->aspect_mask != 0) return kLabels[clamp(m->settings.DisplayAspect, 0, 2)];
  return m->settings.widescreen ? "16:9 fixed" : "Native";
}

void launcher_model_cycle_aspect(LauncherModel* m) {
  // In fullscreen with adaptive view on, the shape cannot be changed here. In a window it can.
  if (!m || (adaptive_on(m) && m->settings.Fullscreen != 0)) return;
  int32_t& aspect = m->settings.DisplayAspect;
  if (has_aspect_names(m)) {
    aspect = next_in_list(aspect, m->aspect_count);
  } else if (m->aspect_mask != 0) {
    const int32_t next = next_masked_aspect(m->aspect_mask, clamp(aspect, 0, 2));
    // Wraps to 4:3 after the last offered shape, and unlike the view mode cycle never moves on to
    // adaptive view. With only 16:9 offered it alternates between 0 and 1.
    aspect = next > 0 ? next : 0;
  }
}

const char* launcher_model_aspect_label(const LauncherModel* m) {
  if (!m) return kLabels[0];
  if (has_aspect_names(m)) return name_at(m->aspect_names, m->aspect_count, m->settings.DisplayAspect, "");
  return kLabels[clamp(m->settings.DisplayAspect, 0, 2)];
}

// The first shape is available even without a model or a mask; the wide ones need their bit.
bool launcher_model_aspect_offered(const LauncherModel* m, int32_t choice) {
  const int32_t mask = m ? m->aspect_mask : 0;
  switch (choice) {
    case 0: return true;
    case 1: return (mask & kAspectWideBit) != 0;
    case 2: return (mask & kAspectUltraBit) != 0;
    default: return false;
  }
}

// ---- The renderer choice -----------------------------------------------------------

namespace {

// The host describes its renderers in one of three ways: identifiers, plain names, or nothing,
// which means the built-in pair. Identifiers win, and has_renderer_names is false whenever they
// exist.
bool has_renderer_ids(const LauncherModel* m) { return m->renderer_ids != nullptr; }
bool has_renderer_names(const LauncherModel* m) {
  return !m->renderer_ids && m->renderer_names && m->renderer_count >= 1;
}

// Chooses identifier index (inside the list) and keeps it in Renderer.
void choose_renderer_id(LauncherModel* m, int32_t index) {
  // Index and identifier text are set together so that they cannot disagree. The caller must have
  // checked the index, since it is used directly.
  m->settings.renderer_index = index;
  copy_text(m->settings.Renderer, sizeof m->settings.Renderer, m->renderer_ids[index]);
}

// The built-in pair: the profile's labels when it has both.
const char* builtin_renderer_label(const LauncherModel* m, int32_t index) {
  const LauncherSystemProfile* p = m->profile;
  // The profile's labels are used only as a pair, so a profile label never stands beside a
  // built-in one.
  if (p && p->renderer_labels[0] && p->renderer_labels[1]) return p->renderer_labels[index == 0 ? 0 : 1];
  return index == 0 ? "Software" : "OpenGL";
}

}  // namespace

// Brings stored renderer settings into line with what the host offers. With identifiers the text
// decides and the index follows from it, so a reordered list still finds the same renderer. With
// names only the index exists, and a bad one is replaced. With the built-in pair any nonzero index
// becomes 1.
void launcher_model_apply_renderer_settings(LauncherModel* m) {
  if (!m || !m->renderer_offered) return;
  FerroxLauncherCSettings& s = m->settings;
  if (has_renderer_ids(m)) {
    if (m->renderer_count < 1) {
      s.renderer_index = 0;
      s.Renderer[0] = '\0';
      return;
    }
    // The first entry stands in when the stored text is empty or no longer in the list.
    int32_t chosen = 0;
    if (s.Renderer[0])
      for (int32_t i = 0; i < m->renderer_count; ++i)
        if (m->renderer_ids[i] && strcmp(m->renderer_ids[i], s.Renderer) == 0) {
          chosen = i;
          break;
        }
    choose_renderer_id(m, chosen);
  } else if (has_renderer_names(m)) {
    // A valid index is kept. Otherwise the first name containing "OpenGL" is taken, or entry 0
    // when there is none.
    if (s.renderer_index >= 0 && s.renderer_index < m->renderer_count) return;
    s.renderer_index = 0;
    for (int32_t i = 0; i < m->renderer_count; ++i)
      if (m->renderer_names[i] && strstr(m->renderer_names[i], "OpenGL")) {
        s.renderer_index = i;
        break;
      }
  } else {
    s.renderer_index = s.renderer_index != 0 ? 1 : 0;
  }
}

void launcher_model_toggle_renderer(LauncherModel* m) {
  if (!m) return;
  int32_t& index = m->settings.renderer_index;
  const int32_t n = m->renderer_count;
  if (has_renderer_ids(m)) {
    // The second modulo makes a negative remainder positive: with 3 entries, index -3 gives -2,
    // then 1. The sum is done in 64 bits so that a large index cannot overflow.
    if (n >= 1) choose_renderer_id(m, int32_t(((int64_t(index) + 1) % n + n) % n));
  } else if (has_renderer_names(m)) {
    index = int32_t(((int64_t(index) + 1) % n + n) % n);
  } else {
    index = flipped(index);
  }
}

void launcher_model_set_renderer(LauncherModel* m, int32_t choice) {
  if (!m || !m->renderer_offered) return;
  if (has_renderer_ids(m)) {
    if (m->renderer_count >= 1) choose_renderer_id(m, clamp(choice, 0, m->renderer_count - 1));
    return;
  }
  // The limit is the last name in the list, or 1 for the built-in pair.
  m->settings.renderer_index = clamp(choice, 0, has_renderer_names(m) ? m->renderer_count - 1 : 1);
  // Outside the identifier mode the text has no meaning, so it is emptied and the index alone
  // carries the choice.
  m->settings.Renderer[0] = '\0';
}

// An identifier that is not in the list changes nothing; the comparison is exact, including case.
void launcher_model_set_renderer_id(LauncherModel* m, const char* id) {
  if (!m || !m->renderer_offered || !has_renderer_ids(m) || !id || !id[0]) return;
  for (int32_t i = 0; i < m->renderer_count; ++i)
    if (m->renderer_ids[i] && strcmp(m->renderer_ids[i], id) == 0) {
      choose_renderer_id(m, i);
      return;
    }
}

// The built-in pair counts as 2. An identifier list may be empty, and
// launcher_model_renderer_offered then hides the choice.
int32_t launcher_model_renderer_count(const LauncherModel* m) {
  if (!m) return 0;
  if (has_renderer_ids(m)) return m->renderer_count > 0 ? m->renderer_count : 0;
  return has_renderer_names(m) ? m->renderer_count : 2;
}

bool launcher_model_renderer_offered(const LauncherModel* m) {
  return m && m->renderer_offered && (!has_renderer_ids(m) || m->renderer_count > 0);
}

const char* launcher_model_renderer_id(const LauncherModel* m) { return m ? m->settings.Renderer : ""; }

const char* launcher_model_renderer_note(const LauncherModel* m) { return m ? m->renderer_note : nullptr; }

const char* launcher_model_renderer_label_at(const LauncherModel* m, int32_t index) {
  if (!m) return "";
  if (has_renderer_ids(m)) {
    if (index < 0 || index >= m->renderer_count) return "";
    const char* name = m->renderer_names ? m->renderer_names[index] : nullptr;
    // An entry without a display name is shown by its identifier.
    if (name && name[0]) return name;
    return text_or_empty(m->renderer_ids[index]);
  }
  if (has_renderer_names(m)) {
    if (index < 0 || index >= m->renderer_count) return "";
    return text_or_empty(m->renderer_names[index]);
  }
  return builtin_renderer_label(m, index);
}

const char* launcher_model_renderer_label(const LauncherModel* m) {
  if (!m) return "";
  const int32_t index = m->settings.renderer_index;
  // A stale index is limited to the list for plain names. For identifiers it is passed on as it
  // is, and one outside the list gives an empty label.
  if (has_renderer_names(m)) return launcher_model_renderer_label_at(m, clamp(index, 0, m->renderer_count - 1));
  return launcher_model_renderer_label_at(m, index);
}

bool launcher_model_render_pipeline_offered(const LauncherModel* m) {
  // The pipeline belongs to renderer index 1, so choosing another renderer withdraws the offer
  // while its stored text stays.
  return m && m->render_pipeline_offered && m->settings.renderer_index == 1;
}

bool launcher_model_render_pipeline_children_enabled(const LauncherModel* m) {
  return launcher_model_render_pipeline_offered(m) && m->settings.render_pipeline[0] != 0;
}

// A non-empty path also switches the output and the renderer to OpenGL. An empty or null path only
// clears the shader and leaves both as they were.
void launcher_model_set_shader_path(LauncherModel* m, const char* path) {
  if (!m || !m->shader_offered) return;
  FerroxLauncherCSettings& s = m->settings;
  copy_text(s.Shader, sizeof s.Shader, path);
  if (!s.Shader[0]) return;
  s.OutputMethod = 2;  // OpenGL
  s.renderer_index = 1;
  const bool second_id = has_renderer_ids(m) && m->renderer_count >= 2;
  // The identifier has to follow the index set above. When there is no second identifier, null
  // empties the text.
  copy_text(s.Renderer, sizeof s.Renderer, second_id ? m->renderer_ids[1] : nullptr);
}

void launcher_model_clear_shader_path(LauncherModel* m) {
  if (m && m->shader_offered) m->settings.Shader[0] = '\0';
}

// Returns the label, or else the id, of the first enabled feature that forces vsync off, and null
// when there is none. The text lives in one static buffer, so the next call replaces it.
const char* launcher_model_vsync_forced_off_by(const LauncherModel* m) {
  const FerroxLauncherCModProvider* mods = m ? m->mods : nullptr;
  if (!mods || !mods->feature_count || !mods->feature_get) return nullptr;
  static char text[128];
  const int32_t n = mods->feature_count(mods->user);
  for (int32_t i = 0; i < n; ++i) {
    FerroxLauncherCModFeature f;
    // Cleared before every query, so fields the provider leaves unset read as zero instead of
    // holding the previous feature's values.
    memset(&f, 0, sizeof f);
    if (!mods->feature_get(mods->user, i, &f) || !f.enabled || !f.forces_vsync_off) continue;
    // The provider's texts are bounded by their fields whatever it wrote.
    const bool labelled = f.label[0] != '\0';
    const char* name = labelled ? f.label : f.id;
    const int len = int(strnlen(name, labelled ? sizeof f.label : sizeof f.id));
    // The precision stops the copy at the measured length, so a field without a terminator is not
    // read past its end.
    snprintf(text, sizeof text, "%.*s", len, name);
    return text;
  }
  return nullptr;
}

// ---- Internal resolution and texture filter ------------------------------------------

bool launcher_model_internal_resolution_offered(const LauncherModel* m) {
  // The labels and values are parallel arrays sharing one count, so the option exists only when
  // both are there and the count is positive.
  return m && m->supersampling_offered && m->internal_res_labels && m->internal_res_values &&
         m->internal_res_count > 0;
}

int32_t launcher_model_internal_resolution_count(const LauncherModel* m) {
  return launcher_model_internal_resolution_offered(m) ? m->internal_res_count : 0;
}

const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int32_t index) {
  if (!launcher_model_internal_resolution_offered(m) || index < 0 || index >= m->internal_res_count) return "";
  return text_or_empty(m->internal_res_labels[index]);
}

// The setting stores the value, not the position, so a position has to be searched for. The -1 for
// an unknown value makes the label function return an empty text.
int32_t launcher_model_internal_resolution_index(const LauncherModel* m) {
  if (!launcher_model_internal_resolution_offered(m)) return -1;
  for (int32_t i = 0; i < m->internal_res_count; ++i)
    if (m->internal_res_values[i] == m->settings.internal_resolution) return i;
  return -1;
}

const char* launcher_model_internal_resolution_label(const LauncherModel* m) {
  return launcher_model_internal_resolution_label_at(m, launcher_model_internal_resolution_index(m));
}

void launcher_model_set_internal_resolution(LauncherModel* m, int32_t index) {
  // An index outside the list is ignored rather than limited, so a bad call leaves the current
  // choice in place.
  if (!launcher_model_internal_resolution_offered(m) || index < 0 || index >= m->internal_res_count) return;
  m->settings.internal_resolution = m->internal_res_values[index];
}

const char* launcher_model_internal_resolution_note(const LauncherModel* m) {
  return launcher_model_internal_resolution_offered(m) ? text_or_empty(m->internal_res_note) : "";
}

void launcher_model_apply_internal_resolution_settings(LauncherModel* m) {
  // Replaces a stored value the host no longer lists with the first one; a listed value is kept.
  if (launcher_model_internal_resolution_offered(m) && launcher_model_internal_resolution_index(m) < 0)
    m->settings.internal_resolution = m->internal_res_values[0];
}

namespace {

bool has_filter_values(const LauncherModel* m) { return m->texture_filter_values && m->texture_filter_count > 0; }

int32_t filter_position(const LauncherModel* m, int32_t value) {
  for (int32_t i = 0; i < m->texture_filter_count; ++i)
    if (m->texture_filter_values[i] == value) return i;
  return -1;
}

}  // namespace

void launcher_model_toggle_texture_filter(LauncherModel* m) {
  if (!m) return;
  int32_t& filter = m->settings.texture_filter;
  if (!has_filter_values(m)) {
    filter = flipped(filter);
    return;
  }
  const int32_t at = filter_position(m, filter);
  // With the values 0 and 3 the filter goes 0, 3, 0; a stored value not in the list goes to the
  // first entry.
  filter = m->texture_filter_values[at < 0 ? 0 : (at + 1) % m->texture_filter_count];
}

// Returns the corrected value and leaves the model unchanged, so the caller has to store it.
// Without a list every nonzero value becomes 1.
int32_t launcher_model_normalize_texture_filter(const LauncherModel* m, int32_t value) {
  if (!m || !has_filter_values(m)) return value != 0 ? 1 : 0;
  return filter_position(m, value) < 0 ? m->texture_filter_values[0] : value;
}

const char* launcher_model_texture_filter_label(const LauncherModel* m) {
  if (!m) return "Nearest";
  const int32_t filter = m->settings.texture_filter;
  // Names are used only together with values, since the position found in the values indexes the
  // names. An unknown value shows the first name.
  if (has_filter_values(m) && m->texture_filter_names) {
    const int32_t at = filter_position(m, filter);
    return text_or_empty(m->texture_filter_names[at < 0 ? 0 : at]);
  }
  return filter != 0 ? "Bilinear" : "Nearest";
}

// ---- The other display, audio and input options ----------------------------------------

void launcher_model_set_scale(LauncherModel* m, int32_t scale) {
  if (m) m->settings.WindowScale = clamp(scale, 1, 6);
}

void launcher_model_cycle_scale(LauncherModel* m) {
  if (!m) return;
  int32_t& scale = m->settings.WindowScale;
  // Goes from 1 up to 6 and back to 1. Values outside the range also restart at 1.
  scale = scale >= 1 && scale <= 5 ? scale + 1 : 1;
}

void launcher_model_toggle_filter(LauncherModel* m) {
  if (!m) return;
  FerroxLauncherCSettings& s = m->settings;
  s.LinearFiltering = flipped(s.LinearFiltering);
  // Linear and sharp fractional are steps of one choice when the linear filter is offered, so
  // switching one on clears the other.
  if (s.LinearFiltering && m->linear_filter_offered) s.sharp_fractional = 0;
}

void launcher_model_cycle_scaling_filter(LauncherModel* m) {
  if (!m || !m->linear_filter_offered) return;
  FerroxLauncherCSettings& s = m->settings;
  // Both tests must be taken before either field is written, or the second would read the new
  // state. The pair of linear and sharp goes 0 0, 1 0, 0 1 and back to 0 0.
  const bool to_linear = !s.LinearFiltering && !s.sharp_fractional;  // from Nearest
  const bool to_sharp = s.LinearFiltering != 0;                      // from Linear
  s.LinearFiltering = to_linear;
  s.sharp_fractional = to_sharp;
}

const char* launcher_model_scaling_filter_label(const LauncherModel* m) {
  if (!m) return "Nearest";
  if (m->settings.LinearFiltering) return "Linear";
  return m->settings.sharp_fractional ? "Sharp fractional" : "Nearest";
}

void launcher_model_toggle_affine_filter(LauncherModel* m) {
  if (m && m->affine_filter_offered) m->settings.affine_filter = flipped(m->settings.affine_filter);
}

void launcher_model_toggle_frame_blend(LauncherModel* m) {
  if (m && m->frame_blend_offered) m->settings.FrameBlend = flipped(m->settings.FrameBlend);
}

// Limits the frame count to 0 to 4, the range that restoring defaults also enforces.
void launcher_model_set_run_ahead(LauncherModel* m, int32_t frames) {
  if (m && m->run_ahead_offered) m->settings.RunAhead = clamp(frames, 0, 4);
}

void launcher_model_toggle_widescreen(LauncherModel* m) {
  if (m && m->widescreen_offered) m->settings.widescreen = flipped(m->settings.widescreen);
}

void launcher_model_toggle_adaptive_view(LauncherModel* m) {
  // Leaves the widescreen setting untouched, unlike the view mode cycle. While adaptive view is
  // on, its label takes precedence.
  if (m && m->adaptive_view_offered) m->settings.adaptive_view = flipped(m->settings.adaptive_view);
}

void launcher_model_cycle_display_layout(LauncherModel* m) {
  if (!m || !m->display_layout_names || m->display_layout_count < 1) return;
  m->settings.display_layout = next_in_list(m->settings.display_layout, m->display_layout_count);
}

const char* launcher_model_display_layout_label(const LauncherModel* m) {
  if (!m || !m->display_layout_names || m->display_layout_count < 1) return "Default";
  return name_at(m->display_layout_names, m->display_layout_count, m->settings.display_layout, "Default");
}

void launcher_model_ws_cells_delta(LauncherModel* m, int32_t step) {
  if (!m || !m->profile || !m->profile->widescreen_cells) return;
  int32_t& cells = m->settings.widescreen_cells;
  // A stored 0 stands for 8, so one step up from an untouched setting gives 9, not 1. The label
  // below applies the same rule.
  cells = clamp(int64_t(cells == 0 ? 8 : cells) + step, 1, 16);
}

const char* launcher_model_ws_cells_label(const LauncherModel* m) {
  static char text[16];
  const int32_t cells = m ? m->settings.widescreen_cells : 0;
  snprintf(text, sizeof text, "%d cells", cells == 0 ? 8 : clamp(cells, 1, 16));
  return text;
}

void launcher_model_cycle_freq(LauncherModel* m) {
  // A rate that is not listed moves to 32000.
  if (m) m->settings.AudioFreq = next_in(kFreqs, m->settings.AudioFreq, 32000);
}

const char* launcher_model_freq_label(const LauncherModel* m) {
  static char text[16];
  snprintf(text, sizeof text, "%d Hz", m ? m->settings.AudioFreq : kFreqs[0]);
  return text;
}

void launcher_model_volume_delta(LauncherModel* m, int32_t step) {
  // The sum is made in 64 bits and then limited, so a large step stops at 0 or 100 instead of
  // wrapping.
  if (m) m->settings.Volume = clamp(int64_t(m->settings.Volume) + step, 0, 100);
}

void launcher_model_cycle_window_size(LauncherModel* m) {
  // A width outside the table, such as 0, which the label shows as 960, moves on to 1280.
  if (m) m->settings.window_width = next_in(kWindowWidths, m->settings.window_width, 1280);
}

const char* launcher_model_window_size_label(const LauncherModel* m) {
  static char text[32];
  const int64_t width = m && m->settings.window_width >= 1 ? m->settings.window_width : 960;
  const int32_t aspect = m ? m->settings.DisplayAspect : 0;
  // Integer division drops the fraction: a width of 1280 gives 960 for 4:3, 720 for 16:9 and 548
  // for 21:9. The 64-bit width keeps the multiplication from overflowing.
  const int64_t height = aspect >= 2 ? width * 9 / 21 : aspect == 1 ? width * 9 / 16 : width * 3 / 4;
  // The two escaped bytes are the multiplication sign in UTF-8.
  snprintf(text, sizeof text, "%lld \xC3\x97 %lld", static_cast<long long>(width), static_cast<long long>(height));
  return text;
}

void launcher_model_cycle_supersampling(LauncherModel* m) {
  if (!m) return;
  int32_t& factor = m->settings.supersampling;
  // A stored 0 is shown as 1x, so its next step is 2, the same as for 1. From 4 upwards it returns
  // to 1.
  factor = factor <= 0 ? 2 : factor >= 4 ? 1 : factor + 1;
}

const char* launcher_model_supersampling_label(const LauncherModel* m) {
  static char text[24];
  const int32_t factor = m ? m->settings.supersampling : 1;
  if (factor < 2) return "1x";
  snprintf(text, sizeof text, "%dx", factor > 4 ? 4 : factor);
  return text;
}

void launcher_model_cycle_aa(LauncherModel* m) {
  if (m) m->settings.msaa = next_in(kMsaa, m->settings.msaa, 0);
}

const char* launcher_model_aa_label(const LauncherModel* m) {
  // A sample count outside the cycle's own values is shown simply as "On"; the next step then
  // switches it off.
  switch (m ? m->settings.msaa : 0) {
    case 0: return "Off";
    case 2: return "2x";
    case 4: return "4x";
    case 8: return "8x";
    default: return "On";
  }
}

void launcher_model_cycle_fmv_filter(LauncherModel* m) {
  if (!m || !m->fmv_filter_offered) return;
  int32_t& filter = m->settings.fmv_filter;
  // The steps are 1, 2, 3, 4 and back to 1. Value 4 and the unset 0 both carry the label
  // "Bicubic", so leaving either leads to 1.
  filter = filter >= 1 && filter <= 3 ? filter + 1 : 1;
}

const char* launcher_model_fmv_filter_label(const LauncherModel* m) {
  switch (m ? m->settings.fmv_filter : 0) {
    case 1: return "Nearest";
    case 2: return "Bilinear";
    case 3: return "Sharp";
    default: return "Bicubic";
  }
}

namespace {

// The profile's screen kinds, else the four defaults.
const char* const* screen_kinds(const LauncherModel* m, int32_t* count) {
  const LauncherSystemProfile* p = m ? m->profile : nullptr;
  if (p && p->screen_kinds && p->screen_kind_count >= 1) {
    *count = p->screen_kind_count;
    return p->screen_kinds;
  }
  *count = LAUNCHER_SCREEN_KINDS;
  return kScreenKindNames;
}

}  // namespace

void launcher_model_cycle_screen_kind(LauncherModel* m) {
  if (!m) return;
  int32_t n = 0;
  screen_kinds(m, &n);
  m->settings.screen_kind = next_in_list(m->settings.screen_kind, n);
}

void launcher_model_set_screen_kind(LauncherModel* m, int32_t kind) {
  if (!m || !m->screen_kind_offered) return;
  int32_t n = 0;
  screen_kinds(m, &n);
  // A kind outside the list selects its first or last entry, unlike the cycle, which wraps.
  m->settings.screen_kind = clamp(kind, 0, n - 1);
}

int32_t launcher_model_screen_kind_count(const LauncherModel* m) {
  int32_t n = 0;
  screen_kinds(m, &n);
  return n;
}

const char* launcher_model_screen_kind_name(const LauncherModel* m, int32_t kind) {
  int32_t n = 0;
  const char* const* names = screen_kinds(m, &n);
  return name_at(names, n, kind, "");
}

const char* launcher_model_screen_kind_label(const LauncherModel* m) {
  return launcher_model_screen_kind_name(m, m ? m->settings.screen_kind : 0);
}

void launcher_model_toggle_scanlines(LauncherModel* m) {
  if (!m || !m->scanlines_offered) return;
  FerroxLauncherCSettings& s = m->settings;
  s.scanlines = flipped(s.scanlines);
  // Switching scanlines on with strength 0 would show nothing, so the strength starts at 50. A
  // strength already chosen is kept.
  if (s.scanlines && s.scanline_strength == 0) s.scanline_strength = 50;
}

void launcher_model_set_scanline_strength_pct(LauncherModel* m, int32_t pct) {
  if (m && m->scanlines_offered) m->settings.scanline_strength = clamp(pct, 1, 100);
}

int32_t launcher_model_scanline_strength_pct(const LauncherModel* m) {
  const int32_t pct = m ? m->settings.scanline_strength : 0;
  // A stored value outside 1 to 100 reads as 50, matching the value given when scanlines are first
  // switched on.
  return pct >= 1 && pct <= 100 ? pct : 50;
}

void launcher_model_toggle_frame_interp(LauncherModel* m) {
  if (m) m->settings.frame_interp = flipped(m->settings.frame_interp);
}

void launcher_model_cycle_interp_fps(LauncherModel* m) {
  // An unlisted rate goes to 90, and 240 wraps to 0, the display's own refresh rate.
  if (m) m->settings.interp_fps = next_in(kInterpFpsTable, m->settings.interp_fps, 90);
}

const char* launcher_model_interp_fps_label(const LauncherModel* m) {
  static char text[24];
  const int32_t fps = m ? m->settings.interp_fps : 0;
  if (fps == 0) return "Display refresh";
  snprintf(text, sizeof text, "%d fps", fps);
  return text;
}

void launcher_model_toggle_spu_hq(LauncherModel* m) {
  if (m) m->settings.spu_hq = flipped(m->settings.spu_hq);
}

void launcher_model_toggle_skip_fmv(LauncherModel* m) {
  if (m) m->settings.skip_fmv = flipped(m->settings.skip_fmv);
}

void launcher_model_toggle_turbo_loads(LauncherModel* m) {
  if (m) m->settings.turbo_loads = flipped(m->settings.turbo_loads);
}

void launcher_model_toggle_rewind_enabled(LauncherModel* m) {
  if (m && m->rewind_offered) m->settings.RewindEnabled = flipped(m->settings.RewindEnabled);
}

void launcher_model_cycle_rewind_depth(LauncherModel* m) {
  // The label shows an unlisted depth as 50, so the fallback is 100, the step after it. A stored
  // 75 reads as 50 and then moves to 100.
  if (m && m->rewind_offered) m->settings.RewindDepth = next_in(kRewindDepths, m->settings.RewindDepth, 100);
}

const char* launcher_model_rewind_depth_label(const LauncherModel* m) {
  static char text[16];
  const int32_t depth = m ? m->settings.RewindDepth : 0;
  snprintf(text, sizeof text, "%d", position(kRewindDepths, depth) < 0 ? 50 : depth);
  return text;
}

void launcher_model_cycle_rewind_interval(LauncherModel* m) {
  if (m && m->rewind_offered)
    m->settings.RewindInterval = next_in(kRewindIntervals, m->settings.RewindInterval, 30);
}

const char* launcher_model_rewind_interval_label(const LauncherModel* m) {
  static char text[16];
  const int32_t interval = m ? m->settings.RewindInterval : 0;
  snprintf(text, sizeof text, "%d", position(kRewindIntervals, interval) < 0 ? 15 : interval);
  return text;
}

void launcher_model_set_vsync(LauncherModel* m, int32_t mode) {
  if (!m || !m->vsync_offered) return;
  // Mode 4 needs the host's VRR offer. Any other mode outside 1 to 3 is ignored and the current
  // one stays.
  if ((mode >= 1 && mode <= 3) || (mode == 4 && m->vrr_offered)) m->settings.VSync = mode;
}

void launcher_model_cycle_vsync(LauncherModel* m) {
  if (!m || !m->vsync_offered) return;
  const int32_t last = m->vrr_offered ? 4 : 3;
  int32_t& mode = m->settings.VSync;
  // Without VRR the modes go 1, 2, 3, 1; with it 4 comes before the return. A value below 1 is
  // labelled "On", so its next step is 2, "Off".
  mode = mode < 1 || mode > last ? 2 : mode == last ? 1 : mode + 1;
}

void launcher_model_toggle_vsync(LauncherModel* m) {
  // Every mode except off counts as on here, so adaptive and VRR both switch to off, and switching
  // back gives plain vsync.
  if (m && m->vsync_offered) m->settings.VSync = m->settings.VSync == 2 ? 1 : 2;
}

const char* launcher_model_vsync_label(const LauncherModel* m) {
  switch (m ? m->settings.VSync : 1) {
    case 2: return "Off";
    case 3: return "Adaptive";
    case 4: return "VRR";
    default: return "On";
  }
}

void launcher_model_set_fullscreen(LauncherModel* m, int32_t mode) {
  if (m) m->settings.Fullscreen = clamp(mode, 0, 2);
}

void launcher_model_cycle_fullscreen(LauncherModel* m) {
  if (m) m->settings.Fullscreen = (clamp(m->settings.Fullscreen, 0, 2) + 1) % 3;
}

void launcher_model_toggle_fullscreen(LauncherModel* m) {
  // Both fullscreen kinds switch to a window, and a window switches to borderless, so exclusive
  // mode is not restored by toggling twice.
  if (m) m->settings.Fullscreen = m->settings.Fullscreen == 0 ? 1 : 0;
}

const char* launcher_model_fullscreen_label(const LauncherModel* m) {
  return kFullscreenLabels[m ? clamp(m->settings.Fullscreen, 0, 2) : 0];
}

void launcher_model_cycle_language(LauncherModel* m) {
  // The count is tested first because the wrap divides by it; without languages the setting stays
  // as it is.
  if (m && m->language_names && m->language_count > 0)
    m->settings.language = next_in_list(m->settings.language, m->language_count);
}

const char* launcher_model_language_label(const LauncherModel* m) {
  if (!m || !m->language_names || m->language_count < 1) return "";
  return name_at(m->language_names, m->language_count, m->settings.language, "");
}

void launcher_model_cycle_deadzone_pct(LauncherModel* m) {
  if (!m) return;
  int32_t* deadzone = m->settings.Deadzone;
  // Rounds down to a multiple of 5 before adding 5, so 12 becomes 10 and then 15. From 50 the sum
  // is 55, which the next line turns into 0.
  int32_t pct = clamp(deadzone[0], 0, 50) / 5 * 5 + 5;
  if (pct > 50) pct = 0;
  // Both entries get the value computed from the first, so a differing second entry is brought
  // into line.
  deadzone[0] = deadzone[1] = pct;
}

const char* launcher_model_deadzone_pct_label(const LauncherModel* m) {
  static char text[8];
  // Limited in the same way as in the cycle, so the text is at most "50%" and fits the small
  // buffer.
  snprintf(text, sizeof text, "%d%%", m ? clamp(m->settings.Deadzone[0], 0, 50) : 0);
  return text;
}
