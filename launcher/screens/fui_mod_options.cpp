// The mod option widgets.
#include "launcher/screens/fui_mod_options.h"
#include "launcher/screens/fui_mod_options_internal.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/fui_panel_audio.h"
#include "launcher/screens/fui_pickers.h"

// Draws one mod option as the widget its type calls for and hands a changed value to the mod
// provider. draw_mod_feature_option copies the option's value into a local buffer, a widget edits
// that buffer and returns true when it holds something to store, and option_set then receives it.
// The widgets are redrawn every frame, so unfinished work lives in statics keyed by ImGui id: a
// number per integer widget, one shared text buffer, and one binding capture. Those ids must stay
// the same from frame to frame, or an edit loses its state. Picked files take another path and are
// stored from the picker's callback.
ModBindingCapture s_mod_binding_capture = {};

// These three strings together name the one option that may get the audio buffer slider. Package,
// feature and key must all match in draw_mod_feature_option, and the range is tested again in
// mod_integer_widget.
const char kModAudioBufferPackage[] = "low-latency-audio";
const char kModAudioBufferFeature[] = "psx.audio.low-latency";
const char kModAudioBufferKey[] = "target_ms";

namespace {

// The widgets write up to this many bytes through their value pointer without being told its size,
// so a caller's buffer must be at least this large.
constexpr size_t kValueBytes = 128;
// Measured from the label's own left edge, not from the window, so indented options keep their
// indentation.
constexpr float kLabelColumn = 260.0f;
// The narrowest binding slot: "Add..." and "Left mouse" whole at the base font.
constexpr float kMinSlotW = 110.0f;
constexpr float kTipWrap = 420.0f;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Cuts text after 127 characters and turns null into an empty string. The destination must hold
// kValueBytes.
void put(char* out, const char* text) { std::snprintf(out, kValueBytes, "%s", text ? text : ""); }

// Does nothing unless the profile has both a disc BIOS and a BIOS check, so callers may run it
// after a store without testing first.
void refresh_bios(LauncherModel* m) {
  if (m && m->profile && m->profile->disc_bios && m->bios_check) launcher_model_refresh_bios_status(m);
}

// The edited value of one integer widget and the value text it came from.
struct IntegerEdit {
  // The number under edit. It may be out of range or off the step until mod_integer_commit
  // corrects it.
  int64_t edited = 0;
  std::string text;
};

// Keyed by the widget's "##integer" id; kept for the life of the program.
std::unordered_map<ImGuiID, IntegerEdit>& edits() {
  // Allocated once and not deleted, so no destructor runs at exit. References to the elements stay
  // valid when the map grows, which lets a widget hold one while it draws.
  static auto* map = new std::unordered_map<ImGuiID, IntegerEdit>();
  return *map;
}

// The text field being edited: its id and its text; and the field that
// handed the buffer over in this frame before it was drawn.
char s_text_edit[kValueBytes] = {};
// Zero means that no field owns the buffer.
ImGuiID s_text_owner = 0;
char s_text_leaving[kValueBytes] = {};
ImGuiID s_text_leaving_owner = 0;

// A zero owner is what marks the capture as ended. The frame number can stay, because the binding
// widget reads it only while an owner is set.
void cancel_capture() {
  s_mod_binding_capture.owner = 0;
  s_mod_binding_capture.slot = 0;
  s_mod_binding_capture.allow_wheel = 0;
  s_mod_binding_capture.value[0] = 0;
}

// Without a video subsystem there is no window whose focus could be lost.
bool window_focused() { return SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetKeyboardFocus() != nullptr; }

// A decimal number 1..limit written alone after the prefix, else 0.
int numbered(const char* text, const char* prefix, int limit) {
  // Zero doubles as the failure result, so callers can use the number directly as a condition.
  // With "mouse:" and a limit of 5, "mouse:2" gives 2, while "mouse:6", "mouse:" and "mouse:2x"
  // give 0.
  const size_t n = std::strlen(prefix);
  if (std::strncmp(text, prefix, n) != 0) return 0;
  const char* digits = text + n;
  // At most three digits keeps the sum at 999 or below, so it cannot overflow.
  if (!digits[0] || std::strlen(digits) > 3) return 0;
  int v = 0;
  for (const char* c = digits; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    v = v * 10 + (*c - '0');
  }
  return v >= 1 && v <= limit ? v : 0;
}

// The option's choices that the provider answers, in order.
std::vector<FerroxLauncherCModChoice> read_choices(const FerroxLauncherCModProvider* p,
                                                   const FerroxLauncherCModFeature& f,
                                                   const FerroxLauncherCModOption& o) {
  // An index the provider does not answer is skipped, so a position in this list can differ from
  // the provider's index.
  std::vector<FerroxLauncherCModChoice> choices;
  if (!p || !p->choice_get) return choices;
  for (int32_t i = 0; i < o.choice_count; ++i) {
    FerroxLauncherCModChoice c;
    std::memset(&c, 0, sizeof c);
    if (!p->choice_get(p->user, f.package_id, f.id, o.key, i, &c)) continue;
    // Ends both strings inside their arrays even if the provider filled them to the last byte.
    c.value[sizeof c.value - 1] = 0;
    c.label[sizeof c.label - 1] = 0;
    choices.push_back(c);
  }
  return choices;
}

// A value that matches no choice is shown as it is. The result points into choices or value, so
// both must outlive its use.
const char* preview_of(const std::vector<FerroxLauncherCModChoice>& choices, const char* value) {
  for (const FerroxLauncherCModChoice& c : choices)
    if (std::strcmp(c.value, value) == 0) return c.label[0] ? c.label : c.value;
  return value;
}

bool draw_choice(const FerroxLauncherCModProvider* p, const FerroxLauncherCModFeature& f,
                 const FerroxLauncherCModOption& o, char* value) {
  mod_option_control(o.label);
  const std::vector<FerroxLauncherCModChoice> choices = read_choices(p, f, o);
  bool changed = false;
  if (ImGui::BeginCombo("##choice", preview_of(choices, o.value))) {
    for (size_t i = 0; i < choices.size(); ++i) {
      const FerroxLauncherCModChoice& c = choices[i];
      const bool selected = std::strcmp(c.value, o.value) == 0;
      // Ids by position keep choices with equal labels apart.
      ImGui::PushID(int(i));
      // Picking the choice that is already selected also counts as a change and is stored again.
      if (ImGui::Selectable(c.label[0] ? c.label : c.value, selected)) {
        put(value, c.value);
        changed = true;
      }
      if (selected) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return changed;
}

}  // namespace

// ---- Value rules ---------------------------------------------------------------------

std::string mod_choice_preview(const FerroxLauncherCModProvider* p, const FerroxLauncherCModFeature& f,
                               const FerroxLauncherCModOption& o) {
  // The string is built before the temporary list dies, so the pointer from preview_of is still
  // valid when it is copied.
  return preview_of(read_choices(p, f, o), o.value);
}

// Empty text counts as 0, but text that is not wholly a decimal number, or that overflows, gives
// the minimum. With a minimum of -10, "" gives 0 and "12x" gives -10. The result is not clamped
// here.
int64_t mod_integer_parse(const char* text, int64_t minimum) {
  if (!text || !text[0]) return 0;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != 0) return minimum;
  return int64_t(v);
}

// The minimum is tested last, so it wins if the bounds are crossed: 5 with minimum 10 and maximum
// 0 becomes 0, then 10.
int64_t mod_integer_clamp(int64_t value, int64_t minimum, int64_t maximum) {
  if (value > maximum) value = maximum;
  if (value < minimum) value = minimum;
  return value;
}

// Clamps, then rounds down to a step counted from the minimum, not from zero. With 20..180 and
// step 5, 33 lies 13 above the minimum, the remainder is 3, and the result is 30. A maximum off
// the grid cannot be reached: 0..10 with step 4 ends at 8.
int64_t mod_integer_commit(int64_t value, const FerroxLauncherCModOption& o) {
  const int64_t v = mod_integer_clamp(value, o.minimum, o.maximum);
  const uint64_t step = o.step > 0 ? uint64_t(o.step) : 1u;
  // v >= minimum here (or v is the minimum itself), so the distance fits unsigned.
  const uint64_t from_minimum = v >= o.minimum ? uint64_t(v) - uint64_t(o.minimum) : 0u;
  return int64_t(uint64_t(v) - from_minimum % step);
}

// The audio slider needs the exact range and step as well as the flag; otherwise the general rules
// apply. A slider whose range is too wide for its number type falls back to the input field.
ModIntegerWidget mod_integer_widget(const FerroxLauncherCModOption& o, bool audio_buffer) {
  if (audio_buffer && o.minimum == 20 && o.maximum == 180 && o.step == 5) return MOD_INTEGER_AUDIO_BUFFER;
  if (mod_option_slider(o)) {
    const int64_t scale = mod_option_scale(o);
    // ImGui accepts 64-bit slider bounds only within half of the type's range, which is -2^62 to
    // 2^62 - 1.
    const int64_t wide = int64_t(1) << 62;
    // The scaled slider works in doubles, which hold every integer exactly up to this size.
    const int64_t exact = (int64_t(1) << 53) - 1;
    if (scale < 2 && o.minimum >= -wide && o.maximum <= wide - 1) return MOD_INTEGER_SLIDER;
    if (scale >= 2 && o.minimum >= -exact && o.maximum <= exact) return MOD_INTEGER_SCALED_SLIDER;
  }
  return MOD_INTEGER_INPUT;
}

// One decimal for scales below 20, then one more for each further division by ten: 10 gives 1, 100
// gives 2, 1000 gives 3.
int mod_integer_decimals(int64_t scale) {
  int d = 1;
  for (int64_t s = scale; s >= 20; s /= 10) ++d;
  return d;
}

// Rounds because a plain cast would lose a unit: 0.29 * 100 is slightly below 29 in doubles and
// would become 28.
int64_t mod_integer_from_scaled(double shown, int64_t scale) { return int64_t(std::llround(shown * double(scale))); }

// Text that fits no known form is shown unchanged. "mouse:2" becomes "Middle mouse", and "key:4"
// becomes SDL's name for scancode 4, "A".
const char* mod_binding_label(const char* slot, char* out, size_t capacity) {
  static const char* const kMouse[] = {"Left mouse", "Middle mouse", "Right mouse", "Mouse X1", "Mouse X2"};
  const char* text = slot ? slot : "";
  const char* shown = text;
  if (!text[0] || std::strcmp(text, "none") == 0)
    shown = tr("Add...");
  else if (std::strcmp(text, "wheel:up") == 0)
    shown = tr("Wheel up");
  else if (std::strcmp(text, "wheel:down") == 0)
    shown = tr("Wheel down");
  else if (const int button = numbered(text, "mouse:", 5))
    shown = tr(kMouse[button - 1]);
  else if (const int key = numbered(text, "key:", 511)) {
    // A scancode without a name leaves the raw "key:" text on show.
    const char* name = SDL_GetScancodeName(SDL_Scancode(key));
    if (name && name[0]) shown = name;
  }
  std::snprintf(out, capacity, "%s", shown);
  return out;
}

// The slots start as "none", so missing and empty parts keep that: "key:4,,mouse:1" gives key:4,
// none, mouse:1. Parts after the third are ignored.
void mod_binding_split(const char* value, char slots[3][128]) {
  for (int i = 0; i < 3; ++i) std::strcpy(slots[i], "none");
  const char* at = value ? value : "";
  for (int i = 0; i < 3; ++i) {
    const char* comma = std::strchr(at, ',');
    const size_t n = comma ? size_t(comma - at) : std::strlen(at);
    if (n > 0) std::snprintf(slots[i], 128, "%.*s", int(std::min<size_t>(n, 127)), at);
    if (!comma) break;
    at = comma + 1;
  }
}

// Trailing "none" slots are left out, but a middle one is written so that the third keeps its
// place: "key:4,none,mouse:1". The first slot is always written, so three empty slots give "none".
void mod_binding_join(const char slots[3][128], char* out) {
  const bool second = std::strcmp(slots[1], "none") != 0;
  const bool third = std::strcmp(slots[2], "none") != 0;
  std::string v = slots[0];
  if (second || third) v += std::string(",") + slots[1];
  if (third) v += std::string(",") + slots[2];
  std::snprintf(out, kValueBytes, "%s", v.c_str());
}

// ---- Widgets -------------------------------------------------------------------------

float mod_option_control(const char* label) {
  const float x = ImGui::GetCursorPosX();
  const float avail = ImGui::GetContentRegionAvail().x;
  const char* text = label ? label : "";
  // 490 is the label column of 260 plus the widest control of 230. A label up to 240 wide leaves a
  // gap before that column; a longer one puts the control on the next line.
  if (avail >= 490.0f && ImGui::CalcTextSize(text).x <= 240.0f) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextWrapped("%s", text);
    ImGui::SameLine();
    ImGui::SetCursorPosX(x + kLabelColumn);
  } else {
    ImGui::TextWrapped("%s", text);
  }
  // Measured after the cursor has moved, so it is the room really left. The lower bound matters
  // because ImGui reads zero and negative widths as special requests.
  const float w = std::clamp(ImGui::GetContentRegionAvail().x, 1.0f, 230.0f);
  // Applies to the next item only, so the caller must draw its control straight after this call.
  ImGui::SetNextItemWidth(w);
  return w;
}

// Returns true only when value has been rewritten. Until then the edit lives in the widget's
// IntegerEdit, so a drag reaches the provider once, on release, and not on every frame.
bool draw_mod_integer_option(const FerroxLauncherCModOption* o, char* value, bool audio_buffer) {
  if (!o || !value) return false;
  mod_option_control(o->label);
  const int64_t current = mod_integer_clamp(mod_integer_parse(value, o->minimum), o->minimum, o->maximum);
  const ModIntegerWidget kind = mod_integer_widget(*o, audio_buffer);
  if (kind == MOD_INTEGER_AUDIO_BUFFER) {
    int ms = int(current);
    if (!draw_audio_buffer_slider("##audio_buffer", &ms)) return false;
    std::snprintf(value, kValueBytes, "%d", ms);
    return true;
  }

  // Must be computed under the same id stack as the "##integer" item below, because it is compared
  // with ImGui's active id.
  const ImGuiID id = ImGui::GetID("##integer");
  IntegerEdit& e = edits()[id];
  bool dropped = false;
  if (e.text != value) {  // an outside change wins over an unfinished edit, which is dropped
    e.edited = current;
    e.text = value;
    if (ImGui::GetActiveID() == id) {
      // Takes the item out of editing, and the dropped flag keeps its deactivation from being
      // committed over the new value.
      ImGui::ClearActiveID();
      dropped = true;
    }
  }
  const int64_t step = o->step > 0 ? o->step : 1;
  // Committed when the item is left after an edit, or changed while not
  // being edited (a step button).
  bool commit = false;
  if (kind == MOD_INTEGER_SLIDER) {
    const bool moved =
        ImGui::SliderScalar("##integer", ImGuiDataType_S64, &e.edited, &o->minimum, &o->maximum, "%lld");
    commit = ImGui::IsItemDeactivatedAfterEdit() || (moved && !ImGui::IsItemActive());
  } else if (kind == MOD_INTEGER_SCALED_SLIDER) {
    const int64_t scale = mod_option_scale(*o);
    // The slider shows the value divided by the scale: with scale 10, a range of 5..25 appears as
    // 0.5..2.5, and moving it to 1.7 stores 17.
    double shown = double(e.edited) / double(scale);
    const double lo = double(o->minimum) / double(scale);
    const double hi = double(o->maximum) / double(scale);
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", mod_integer_decimals(scale));
    const bool moved =
        ImGui::SliderScalar("##integer", ImGuiDataType_Double, &shown, &lo, &hi, format, ImGuiSliderFlags_AlwaysClamp);
    // Converted back only after a move, so merely drawing the slider cannot alter the number.
    if (moved) e.edited = mod_integer_from_scaled(shown, scale);
    commit = ImGui::IsItemDeactivatedAfterEdit() || (moved && !ImGui::IsItemActive());
  } else {
    // The field and its - and + buttons share the control's width.
    const float w = ImGui::CalcItemWidth();
    const float button = ImGui::GetFrameHeight();
    const float inner = ImGui::GetStyle().ItemInnerSpacing.x;
    ImGui::SetNextItemWidth(std::max(1.0f, w - 2.0f * (button + inner)));
    const bool moved = ImGui::InputScalar("##integer", ImGuiDataType_S64, &e.edited, nullptr, nullptr, "%lld");
    commit = ImGui::IsItemDeactivatedAfterEdit() || (moved && !ImGui::IsItemActive());
    ImGui::SameLine(0.0f, inner);
    if (ImGui::Button("-", ImVec2(button, button))) {
      // Compares the distance to the minimum instead of subtracting first, which could overflow.
      // The first test keeps the unsigned difference from wrapping. With minimum 0 and step 5, a 3
      // goes to 0.
      const bool bottom = e.edited <= o->minimum || uint64_t(e.edited) - uint64_t(o->minimum) < uint64_t(step);
      e.edited = bottom ? o->minimum : e.edited - step;
      commit = true;
    }
    ImGui::SameLine(0.0f, inner);
    if (ImGui::Button("+", ImVec2(button, button))) {
      // The mirror of the minus button. The commit below may still round the maximum down: with
      // 0..10 and step 4, 8 goes to 10 and then back to 8.
      const bool top = e.edited >= o->maximum || uint64_t(o->maximum) - uint64_t(e.edited) < uint64_t(step);
      e.edited = top ? o->maximum : e.edited + step;
      commit = true;
    }
  }
  if (dropped || !commit) return false;
  e.edited = mod_integer_commit(e.edited, *o);
  std::snprintf(value, kValueBytes, "%lld", static_cast<long long>(e.edited));
  // Remembering the text written here keeps the next frame from taking it for an outside change.
  // If the store is refused and the old value returns, the texts differ and the edit starts again
  // from the old value.
  e.text = value;
  return true;
}

// Returns true when the caller should store value. Only options with a registered text path get
// the Browse and Clear buttons.
bool draw_mod_text_option(LauncherModel* m, const char* package_id, const char* feature_id,
                          const FerroxLauncherCModOption* o, char* value) {
  if (!o || !value) return false;
  const float control_w = mod_option_control(o->label);
  const FerroxLauncherCModProvider* p = m ? m->mods : nullptr;
  const bool registered = ferrox_launcher_get_mod_text_path_v1(p, package_id, feature_id, o->key, nullptr) != 0;

  const ImGuiID id = ImGui::GetID("##text");
  // A field that stopped being drawn while it was edited owns nothing.
  if (s_text_owner == id && ImGui::GetActiveID() != id && ImGui::GetCurrentContext()->ActiveIdPreviousFrame != id)
    s_text_owner = 0;
  // The field being edited keeps its text in the shared buffer; a field it
  // handed the buffer to this frame finds its own text in the leaving one;
  // every other field shows its value.
  char own[kValueBytes];
  char* buffer = own;
  if (s_text_owner == id)
    buffer = s_text_edit;
  else if (s_text_leaving_owner == id)
    buffer = s_text_leaving;
  else
    put(own, value);

  const ImGuiStyle& style = ImGui::GetStyle();
  const float spacing = style.ItemSpacing.x;
  // Four paddings are the two sides of each of the two buttons.
  const float buttons =
      ImGui::CalcTextSize("Browse").x + ImGui::CalcTextSize("Clear").x + 4.0f * style.FramePadding.x + spacing;
  const float avail = ImGui::GetContentRegionAvail().x;
  // The buttons stay beside the field only if it can keep a width of at least 96.
  const bool wide = avail >= 96.0f + buttons + spacing;
  float field_w = control_w;
  if (registered) field_w = wide ? std::min(control_w, avail - (spacing + buttons)) : std::min(control_w, avail);
  ImGui::SetNextItemWidth(std::max(field_w, 1.0f));
  ImGui::InputText("##text", buffer, kValueBytes);
  if (ImGui::IsItemActivated() && s_text_owner != id) {
    // A field left in this same frame, but drawn after this one, still
    // needs its text for storing.
    std::memcpy(s_text_leaving, s_text_edit, kValueBytes);
    s_text_leaving_owner = s_text_owner;
    // The text moves out of the local buffer because that one is gone by the next frame, while the
    // edit goes on.
    put(s_text_edit, buffer);
    s_text_owner = id;
  }
  bool changed = false;
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    // Must come before ownership is released below, while buffer still holds this field's edit.
    put(value, buffer);
    changed = true;
  }
  // If another field took the buffer earlier in this frame, the owner is no longer this id and
  // must be left alone.
  if (ImGui::IsItemDeactivated() && s_text_owner == id) s_text_owner = 0;
  // The leaving text serves one draw of the field it belongs to, then is given up.
  if (buffer == s_text_leaving) s_text_leaving_owner = 0;
  if (!registered) return changed;

  if (wide) ImGui::SameLine();
  const bool browse = ImGui::Button("Browse");
  if (avail >= buttons) ImGui::SameLine();
  if (ImGui::Button("Clear")) {
    // Comes after the field's own result, so Clear wins over an edit that ended in the same frame.
    value[0] = 0;
    changed = true;
  }
  if (browse) {
    // Clicking Browse also ends an edit in the field. That text goes along as pending and is
    // stored there, so returning false avoids storing it twice.
    fui_mod_text_browse(p, package_id, feature_id, o->key, o->label, m, changed ? value : nullptr);
    return false;
  }
  return changed;
}

void fui_mod_text_browse(const FerroxLauncherCModProvider* p, const char* package_id, const char* feature_id,
                         const char* option_key, const char* title, LauncherModel* m, const char* pending) {
  FerroxLauncherCModTextPath info;
  if (!ferrox_launcher_get_mod_text_path_v1(p, package_id, feature_id, option_key, &info)) return;
  // Copied because the picker's callback may run after the caller's strings are gone. The provider
  // and the model are captured as plain pointers and must outlive the picker.
  const std::string package = package_id ? package_id : "";
  const std::string feature = feature_id ? feature_id : "";
  const std::string key = option_key ? option_key : "";
  auto store = [p, m, package, feature, key](const char* text) {
    if (!launcher_mod_text_path_set(p, package.c_str(), feature.c_str(), key.c_str(), text))
      mod_note_error(m);
    else
      refresh_bios(m);
  };
  // Stored before the picker opens, so typed text is kept even if no file is chosen.
  if (pending) store(pending);
  std::vector<std::string> patterns;
  // Bounded by the array as well as by the reported count. The patterns are measured with strnlen
  // because one may fill its array without a terminator.
  for (int32_t i = 0; i < info.pattern_count && i < FERROX_MOD_TEXT_PATH_PATTERNS; ++i)
    patterns.emplace_back(info.patterns[i], strnlen(info.patterns[i], sizeof info.patterns[i]));
  const std::string description(info.text, strnlen(info.text, sizeof info.text));
  ui_pick_file(m, title, std::move(patterns), description.c_str(), [store](const char* path) {
    if (path && path[0]) store(path);
  });
}

// A click on a slot starts a capture; a later draw finds the captured text in the shared record,
// puts it into the slot and returns true. There is one record for all binding widgets, so starting
// a capture here replaces one running elsewhere.
bool draw_mod_binding_option(const FerroxLauncherCModOption* o, char* value) {
  if (!o || !value) return false;
  ModBindingCapture& c = s_mod_binding_capture;
  const int32_t frame = ImGui::GetFrameCount();
  // A capture survives one frame without its widget, not two.
  if (c.owner != 0 && (frame - c.frame > 2 || !window_focused())) cancel_capture();

  char slots[3][128];
  mod_binding_split(value, slots);
  const ImGuiID id = ImGui::GetID("##binding");
  bool changed = false;
  if (c.owner == id) {
    // Renewed on each draw; this is what keeps the capture from expiring.
    c.frame = frame;
    if (c.value[0]) {
      // Has to be copied before cancel_capture empties the record.
      std::snprintf(slots[std::clamp(c.slot, 0, 2)], 128, "%s", c.value);
      cancel_capture();
      changed = true;
    }
  }

  // The slots and "Reset" beside the label at the label column when they fit
  // there, else on the next line, narrower when even that line is short.
  const ImGuiStyle& st = ImGui::GetStyle();
  const float x = ImGui::GetCursorPosX();
  const float avail = ImGui::GetContentRegionAvail().x;
  const float reset_w = ImGui::CalcTextSize(tr("Reset")).x + 2.0f * st.FramePadding.x;
  // Three slots, the two gaps between them and the one before "Reset".
  const float row_w = 3.0f * 120.0f + 3.0f * st.ItemSpacing.x + reset_w;
  const bool beside = avail >= kLabelColumn + row_w && ImGui::CalcTextSize(o->label).x + st.ItemSpacing.x <= kLabelColumn;
  // Narrower slots than kMinSlotW wrap onto further lines instead, so that
  // "Add..." and the mouse buttons' names stay readable; a pane narrower
  // still gets slots as wide as itself, their texts cut with "...".
  const float slot_w =
      beside || avail >= row_w
          ? 120.0f
          : std::max(1.0f, std::min(avail, std::clamp((avail - reset_w - 3.0f * st.ItemSpacing.x) / 3.0f, kMinSlotW,
                                                        120.0f)));
  // In screen coordinates, to match GetItemRectMax in the test below.
  const float right_edge = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  const auto same_line_if_room = [&](float w) {
    if (ImGui::GetItemRectMax().x + st.ItemSpacing.x + w <= right_edge) ImGui::SameLine();
  };
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(o->label);
  if (beside) {
    ImGui::SameLine();
    ImGui::SetCursorPosX(x + kLabelColumn);
  }
  ImGui::PushID("##binding");
  for (int32_t i = 0; i < 3; ++i) {
    const bool capturing = c.owner == id && c.slot == i;
    char text[128];
    if (capturing)
      std::snprintf(text, sizeof text, "%s", tr("Press..."));
    else
      mod_binding_label(slots[i], text, sizeof text);
    char label[160];
    // ImGui takes the id from the part starting at "###", so the button stays the same item when
    // its text changes to "Press...".
    std::snprintf(label, sizeof label, "%s###slot%d", text, int(i));
    if (i > 0) same_line_if_room(slot_w);
    if (button_elided(label, ImVec2(slot_w, 0.0f))) {
      // Cleared first, so a leftover value is not taken as the new binding on the next draw.
      c.value[0] = 0;
      c.owner = id;
      c.slot = i;
      c.allow_wheel = mod_option_wheel(*o) ? 1 : 0;
      c.frame = frame;
    }
    // Set, not begun: it replaces the whole-text tip of a cut label.
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s\nClick to rebind; right-click to clear. Escape cancels.%s", text,
                        mod_option_wheel(*o) ? " Wheel input is allowed." : "");
    // Ignored while this slot is capturing, since the right button is itself a possible binding.
    if (!capturing && ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
      std::strcpy(slots[i], "none");
      changed = true;
    }
  }
  ImGui::PopID();
  same_line_if_room(reset_w);
  if (small_button(tr("Reset"))) {
    cancel_capture();
    put(value, o->default_value);
    // Returns before the join, which would otherwise write the old slots over the default.
    return true;
  }
  if (changed) mod_binding_join(slots, value);
  return changed;
}

void draw_mod_feature_option(LauncherModel* m, const FerroxLauncherCModFeature* f, const FerroxLauncherCModOption* o) {
  if (!f || !o) return;
  const FerroxLauncherCModProvider* p = m ? m->mods : nullptr;
  // Every option uses the same inner ids, such as "##integer" and "##text"; the key keeps their
  // saved state apart.
  ImGui::PushID(o->key);
  char value[kValueBytes];
  // Copies with a length limit because the record's value may lack a terminator.
  std::snprintf(value, sizeof value, "%.*s", int(strnlen(o->value, sizeof o->value - 1)), o->value);
  const bool locked = mod_option_locked(*o);
  if (locked) ImGui::BeginDisabled();
  bool changed = false;
  switch (o->type) {
    case FERROX_MOD_OPTION_FLAG: {
      // Any text other than exactly "true" counts as off.
      bool on = std::strcmp(value, "true") == 0;
      if (ImGui::Checkbox(o->label, &on)) {
        put(value, on ? "true" : "false");
        changed = true;
      }
      break;
    }
    case FERROX_MOD_OPTION_CHOICE:
      changed = draw_choice(p, *f, *o, value);
      break;
    case FERROX_MOD_OPTION_BINDING:
      changed = draw_mod_binding_option(o, value);
      break;
    case FERROX_MOD_OPTION_TEXT:
      changed = draw_mod_text_option(m, f->package_id, f->id, o, value);
      break;
    // Types not named above are treated as integers.
    default: {
      const bool audio = std::strcmp(f->package_id, kModAudioBufferPackage) == 0 &&
                         std::strcmp(f->id, kModAudioBufferFeature) == 0 &&
                         std::strcmp(o->key, kModAudioBufferKey) == 0;
      changed = draw_mod_integer_option(o, value, audio);
      break;
    }
  }
  // Tests the last item the widget drew, so for an integer field it is the "+" button that shows
  // the tip. Disabled items are allowed so that a locked option still explains itself.
  if (o->description[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kTipWrap);
    ImGui::TextUnformatted(o->description, o->description + strnlen(o->description, 512));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  if (locked) ImGui::EndDisabled();
  if (changed && !locked) {
    // A missing provider or setter is reported in the same way as a refused value.
    if (!p || !p->option_set || !p->option_set(p->user, f->package_id, f->id, o->key, value)) mod_note_error(m);
    refresh_bios(m);
  }
  ImGui::PopID();
}
