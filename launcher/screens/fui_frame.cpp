// The launcher's window frame: a borderless window over the main viewport
// with the header (brand picture, title, version, the view's buttons), the
// accent rule, the body of the current view and the footer with the main
// action; the global modals follow the footer (fui_frame_modals.cpp).
//
// Sections: layout rules; header; body (mods frame, assist tools, credits);
// footer; the frame.
#include "launcher/screens/fui_frame.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_assist.h"
#include "launcher/screens/fui_dashboard.h"
#include "launcher/screens/fui_frame_internal.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/fui_mods.h"
#include "launcher/screens/fui_netplay.h"
#include "launcher/screens/fui_settings.h"
#include "launcher/screens/launcher_backend_state.h"

namespace {

ImU32 u32(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

ImVec4 faded(ImVec4 c, float factor) {
  c.w *= factor;
  return c;
}

bool has_text(const char* text) { return text && text[0]; }

bool loaded(const LauncherTexture& t) { return t.handle && t.width > 0 && t.height > 0; }

const char* tr(const char* text) { return launcher_i18n_text(text); }

void text_wrapped_in(const ImVec4& colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// Notes the last item as a control of the header or the footer; its label
// is centred in it (or, with a label box given, that box).
void note_control(const char* name, const char* shown, bool centred_label = true) {
  FrameLayout& l = g_frame_layout;
  if (l.count >= kFrameLayoutBoxes) return;
  FrameControlBox& b = l.boxes[l.count++];
  b.name = name;
  b.min = ImGui::GetItemRectMin();
  b.max = ImGui::GetItemRectMax();
  const ImVec2 ts = ImGui::CalcTextSize(shown ? shown : "", nullptr, true);
  if (centred_label) {
    const ImVec2 c((b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f);
    b.label_min = ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f);
    b.label_max = ImVec2(c.x + ts.x * 0.5f, c.y + ts.y * 0.5f);
  } else {
    b.label_min = b.min;
    b.label_max = b.max;
  }
}

// Game-controller buttons that jump to the footer: the right face button and Start.
constexpr uint32_t kFooterPadButtons = (1u << SDL_CONTROLLER_BUTTON_B) | (1u << SDL_CONTROLLER_BUTTON_START);

}  // namespace

// ---- Layout rules ------------------------------------------------------------------------

ImVec2 frame_brand_box(const LauncherModel* m, int width, int height) {
  const float aspect = height > 0 ? float(width) / float(height) : 0.0f;
  if (m && has_text(m->brand_path)) return height > 0 ? ImVec2(std::min(180.0f, 62.0f * aspect), 62.0f) : ImVec2(44, 33);
  const LauncherSystemProfile* profile = m ? m->profile : nullptr;
  if (profile && has_text(profile->brand_image) && height > 0) {
    // A brand path that is present but empty asks for the large mark.
    if (m->brand_path) return ImVec2(std::min(180.0f, 62.0f * aspect), 62.0f);
    return ImVec2(std::min(130.0f, 32.0f * aspect), 32.0f);
  }
  return ImVec2(44.0f, 33.0f);
}

ImVec2 frame_fit_size(ImVec2 box, int width, int height) {
  if (width <= 0 || height <= 0) return box;
  const float s = std::min(box.x / float(width), box.y / float(height));
  return ImVec2(float(width) * s, float(height) * s);
}

int32_t frame_back_view(int32_t view) {
  return view == LAUNCHER_VIEW_NETPLAY || view == LAUNCHER_VIEW_NETPLAY_SIGN_IN ? LAUNCHER_VIEW_NETPLAY_MODE
                                                                                 : LAUNCHER_VIEW_DASHBOARD;
}

float frame_secondary_width(float avail) { return std::min(170.0f, std::max(1.0f, (avail - 226.0f) * 0.5f)); }

int frame_dashboard_buttons(const LauncherModel* m, float right, FrameHeaderButton out[kFrameHeaderButtons]) {
  if (!m) return 0;
  int n = 0;
  out[n++] = {"Settings", LAUNCHER_VIEW_SETTINGS, true, nullptr, 0.0f};
  if (m->mods)
    out[n++] = {"Mods", LAUNCHER_VIEW_MODS, launcher_model_can_open_mods(m), "Please select a valid game disc first.",
                0.0f};
  if (m->assist_offered) out[n++] = {"Assist Tools", LAUNCHER_VIEW_ASSIST, true, nullptr, 0.0f};
  if (has_text(m->credits_text)) out[n++] = {"Credits", LAUNCHER_VIEW_CREDITS, true, nullptr, 0.0f};
  // Inside a host's own view the dashboard is not the way out: Back returns there.
  if (m->host_home && !m->in_game) out[n++] = {"< Back", kFrameViewHostHome, true, nullptr, 0.0f};
  const float x0 = right - float(n) * kFrameButtonW - float(n - 1) * kFrameButtonGap;
  for (int i = 0; i < n; ++i) out[i].x = x0 + float(i) * (kFrameButtonW + kFrameButtonGap);
  return n;
}

bool frame_play_reason(const LauncherModel* m, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (!m) return false;
  const char* noun = has_text(m->media_label) ? m->media_label : "ROM";
  const bool no_rom = !m->rom_selected || std::strcmp(m->rom_size_text, "--") == 0;
  if (has_text(m->bios_label) && launcher_model_bios_missing(m)) {
    std::snprintf(out, size, tr("Select the %s first"), m->bios_label);
  } else if (launcher_model_bios_applies(m) && !m->bios_ok) {
    std::snprintf(out, size, "%s", tr("Select a valid BIOS first (or Use OpenBIOS when this build allows it)."));
  } else if (no_rom) {
    std::snprintf(out, size, tr("Select a valid %s first"), noun);
  } else if (m->profile && m->profile->verified_media && (m->rom_status == 0 || m->rom_status == 3)) {
    std::snprintf(out, size, tr("Select a verified %s first"), noun);
  } else if (m->job_running) {
    std::snprintf(out, size, "%s", tr("Wait for the current setup job to finish"));
  } else if (m->rom_note[0]) {
    char headline[65];
    launcher_model_rom_headline(m, headline, sizeof headline);
    std::snprintf(out, size, "%s\n%.*s", headline, int(sizeof m->rom_note), m->rom_note);
    return true;
  } else {
    std::snprintf(out, size, tr("Select a valid %s first"), noun);
  }
  return false;
}

bool frame_read_notice(const FerroxLauncherCModProvider* provider, int32_t index, FrameNotice* out) {
  if (!out) return false;
  *out = FrameNotice{};
  if (!provider || !provider->notice_get) return false;
  FerroxLauncherCModDiagnostic notice{};
  if (!provider->notice_get(provider->user, index, &notice)) return false;
  out->attention = notice.severity;
  // A provider may fill a field to its last byte without a terminator.
  const size_t detail = strnlen(notice.id, sizeof notice.id);
  std::memcpy(out->detail, notice.id, detail);
  const size_t message = strnlen(notice.message, sizeof notice.message);
  std::memcpy(out->message, notice.message, message);
  return true;
}

FrameLayout g_frame_layout = {};

void frame_fast_forward_format(const LauncherModel* m, int32_t speed, char* out, size_t size) {
  if (!out || size == 0) return;
  // Values in base units show as the speed itself, as the shortcut panel shows them.
  if (m && m->fast_forward_scale > 1)
    std::snprintf(out, size, "%.1fx", double(speed) / double(m->fast_forward_scale));
  else
    std::snprintf(out, size, "%s", "%dx");
}

ImVec2 frame_min_size(const LauncherModel* m) {
  float need = kFrameMinWidth;
  const ImGuiIO& io = ImGui::GetIO();
  const ImFont* font = io.FontDefault ? io.FontDefault : io.Fonts->Fonts.Size > 0 ? io.Fonts->Fonts[0] : nullptr;
  if (m && font) {
    // The header: brand picture, the title at 1.55 times the font, a gap and
    // the view's buttons (the dashboard's row is the widest).
    const char* title = m->title ? m->title : "(null)";
    float row = font->CalcTextSizeA(font->FontSize * io.FontGlobalScale * 1.55f, FLT_MAX, 0.0f, title).x;
    if (loaded(g_brand)) row += frame_fit_size(frame_brand_box(m, g_brand.width, g_brand.height), g_brand.width,
                                               g_brand.height).x + 12.0f;
    FrameHeaderButton buttons[kFrameHeaderButtons];
    const int n = frame_dashboard_buttons(m, 0.0f, buttons);
    float right = float(n) * kFrameButtonW + float(n - 1) * kFrameButtonGap;
    if (m->netplay_available) right = std::max(right, kFrameButtonW * 2.0f + 170.0f + kFrameButtonGap);
    need = std::max(need, row + 24.0f + right + 2.0f * ImGui::GetStyle().WindowPadding.x);
  }
  return ImVec2(need, kFrameMinHeight);
}

// ---- Header ------------------------------------------------------------------------------

namespace {

void header_button_row(LauncherModel* m, const LauncherTheme* th, float right, float top) {
  const ImVec2 size(kFrameButtonW, kFrameButtonH);
  const int32_t view = m->view;
  if (view == LAUNCHER_VIEW_DASHBOARD) {
    FrameHeaderButton buttons[kFrameHeaderButtons];
    const int n = frame_dashboard_buttons(m, right, buttons);
    for (int i = 0; i < n; ++i) {
      const FrameHeaderButton& b = buttons[i];
      ImGui::SetCursorPos(ImVec2(b.x, top));
      if (!b.enabled) ImGui::BeginDisabled();
      const bool clicked = ImGui::Button(tr(b.label), size);
      note_control(b.label, tr(b.label));
      if (!b.enabled) ImGui::EndDisabled();
      if (!b.enabled && b.hover && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", tr(b.hover));
      if (clicked && b.enabled && b.view == kFrameViewHostHome)
        m->result_request = 2;  // closed
      else if (clicked && b.enabled)
        launcher_model_set_view(m, b.view);
    }
    return;
  }
  if (view == LAUNCHER_VIEW_LOBBY) {
    const char* label = m->mods ? np_lobby_mod_summary(m) : tr("LOBBY");
    if (!label) label = "";
    const float w = ImGui::CalcTextSize(label).x;
    ImGui::SetCursorPos(ImVec2(right - w, top + (kFrameButtonH - ImGui::GetTextLineHeight()) * 0.5f));
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->highlight));
    ImGui::TextUnformatted(label);
    ImGui::PopStyleColor();
    return;
  }
  if ((view == LAUNCHER_VIEW_NETPLAY || view == LAUNCHER_VIEW_NETPLAY_MODE) && m->netplay_available) {
    ImGui::SetCursorPos(ImVec2(right - kFrameButtonW - 170.0f - kFrameButtonGap, top));
    draw_netplay_name_button(m, th);
  }
  ImGui::SetCursorPos(ImVec2(right - kFrameButtonW, top));
  if (ImGui::Button(tr("< Back"), size)) launcher_model_set_view(m, frame_back_view(view));
  note_control("< Back", tr("< Back"));
}

void draw_header(LauncherModel* m, const LauncherTheme* th) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float x0 = ImGui::GetCursorPosX();
  const float y0 = ImGui::GetCursorPosY();
  const float line = ImGui::GetTextLineHeight();
  const char* version = ferrox_launcher_get_game_version();
  const bool has_version = has_text(version);
  const float block = 1.55f * line + style.ItemSpacing.y + line + (has_version ? line + style.ItemSpacing.y : 0.0f);

  if (loaded(g_brand)) {
    const ImVec2 box = frame_brand_box(m, g_brand.width, g_brand.height);
    const ImVec2 drawn = frame_fit_size(box, g_brand.width, g_brand.height);
    ImGui::SetCursorPosY(y0 + (block - drawn.y) * 0.5f);
    image_fit(&g_brand, box.x, box.y);
    ImGui::SameLine(0.0f, 12.0f);
    ImGui::SetCursorPosY(y0);
  }

  ImGui::BeginGroup();
  ImGui::SetWindowFontScale(1.55f);
  ImGui::TextUnformatted(m->title ? m->title : "(null)");
  ImGui::SetWindowFontScale(1.0f);
  note_control("title", nullptr, false);
  // The model carries no subtitle text, so without a wordmark the line stays empty.
  if (!m->brand_path && loaded(g_wordmark)) {
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    image_fit(&g_wordmark, 240.0f, 20.0f);
  }
  if (has_version) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
    ImGui::TextWrapped(tr("Version %s"), version);
    ImGui::PopStyleColor();
  }
  ImGui::EndGroup();
  const float below_text = ImGui::GetItemRectMax().y;

  header_button_row(m, th, ImGui::GetWindowContentRegionMax().x, y0 + 6.0f);

  // The rule: below the text group, across the content width.
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetWindowPos().x + x0 - ImGui::GetScrollX(), below_text + style.ItemSpacing.y));
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  const ImVec4 accent = fui_col(th->highlight);
  const ImU32 left = u32(th->flat ? accent : faded(accent, 0.9f));
  const ImU32 right = u32(th->flat ? accent : faded(accent, 0.15f));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 2.0f), left, right, right, left);
  glow_rect(dl, p, ImVec2(p.x + w * 0.5f, p.y + 2.0f), 0.0f, accent, 0.5f, 3);
  ImGui::Dummy(ImVec2(w, 2.0f));
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
}

// ---- Body --------------------------------------------------------------------------------

// The view the body was last drawn for.
int32_t s_body_view = -1;

void draw_notices(const FerroxLauncherCModProvider* mods, const LauncherTheme* th) {
  const int32_t n = mods->notice_count(mods->user);
  if (n <= 0) return;
  bool attention = false;
  for (int32_t i = 0; i < n && !attention; ++i) {
    FrameNotice notice;
    attention = frame_read_notice(mods, i, &notice) && notice.attention != 0;
  }
  char title[96];
  std::snprintf(title, sizeof title, tr(n == 1 ? "%d mod catalog notice" : "%d mod catalog notices"), n);
  std::strncat(title, "###mod_catalog_notices", sizeof title - std::strlen(title) - 1);
  if (ImGui::CollapsingHeader(title, attention ? ImGuiTreeNodeFlags_DefaultOpen : 0)) {
    text_wrapped_in(fui_col(th->text_muted), tr("Review the status of each detected file or package below."));
    for (int32_t i = 0; i < n; ++i) {
      FrameNotice notice;
      if (!frame_read_notice(mods, i, &notice)) continue;
      text_wrapped_in(fui_col(notice.attention ? th->warn : th->text_muted), notice.message);
      if (notice.detail[0]) text_wrapped_in(fui_col(th->text), notice.detail);
    }
    ImGui::Spacing();
  }
  ImGui::Separator();
  ImGui::Spacing();
}

void draw_mods_frame(LauncherModel* m, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* mods = m->mods;
  if (m->rom_patch_offered) {
    draw_rom_patch(m, th);
    if (mods) ImGui::Dummy(ImVec2(0.0f, 8.0f));
  }
  if (!mods) return;
  if (mods->notice_count && mods->notice_get) draw_notices(mods, th);
  if (mods->feature_count && mods->feature_get && mods->option_get && mods->feature_enable && mods->option_set) {
    // A short window puts the features list beside the choice and the
    // page's controls, so that several rows show without scrolling.
    const ImGuiStyle& st = ImGui::GetStyle();
    const char* features = tr("Features");
    const char* packages = tr("Installed packages");
    const float radio = ImGui::GetFrameHeight() + st.ItemInnerSpacing.x;
    const float choice_w = 2.0f * radio + ImGui::CalcTextSize(features, nullptr, true).x + st.ItemSpacing.x +
                           ImGui::CalcTextSize(packages, nullptr, true).x;
    const ImVec2 at = ImGui::GetCursorPos();
    // The width without the body's scroll bar: beside the list the page needs none.
    const float avail_w = ImGui::GetWindowWidth() - ImGui::GetWindowContentRegionMin().x - at.x;
    const float avail_h = ImGui::GetContentRegionAvail().y;
    const float indent = m->mods_page == 1 ? 0.0f : mod_features_beside_indent(m, choice_w, avail_w, avail_h);
    if (indent > 0.0f) ImGui::Indent(indent);
    if (ImGui::RadioButton(features, m->mods_page == 0)) m->mods_page = 0;
    ImGui::SameLine();
    if (ImGui::RadioButton(packages, m->mods_page == 1)) m->mods_page = 1;
    ImGui::Spacing();
    if (indent > 0.0f && m->mods_page == 1) ImGui::Unindent(indent);
    if (m->mods_page == 1)
      draw_mod_packages(m, th);
    else if (indent > 0.0f)
      draw_mod_features_beside(m, th, at.x, at.y);
    else
      draw_mod_features(m, th);
    if (indent > 0.0f && m->mods_page == 0) ImGui::Unindent(indent);
  } else {
    m->mods_page = 1;
    draw_mod_packages(m, th);
  }
}

void draw_assist_page(LauncherModel* m, const LauncherTheme* th) {
  if (fui_imgui_begin_child_auto("assist_tools_page", true)) {
    eyebrow_tracked(tr("ASSIST TOOLS / CHEATS"));
    bool on = m->settings.assist_enabled != 0;
    if (ImGui::Checkbox(tr("Enable Assist Tools / Cheats"), &on)) m->settings.assist_enabled = on ? 1 : 0;
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    text_wrapped_in(fui_col(th->text_muted),
                    has_text(m->assist_text) ? m->assist_text
                                             : tr("This optional host mode enables game-specific convenience "
                                                  "features. The game window should disclose when it is active."));
    if (m->fast_forward_min < m->fast_forward_max) {
      ImGui::Dummy(ImVec2(0.0f, 8.0f));
      ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->highlight));
      ImGui::TextUnformatted(tr("FAST-FORWARD SPEED"));
      ImGui::PopStyleColor();
      text_wrapped_in(fui_col(th->text_muted), tr("Target emulation speed while Fast-forward is held or latched."));
      ImGui::SetNextItemWidth(360.0f);
      int speed = m->settings.fast_forward_speed;
      char shown[32];
      frame_fast_forward_format(m, speed, shown, sizeof shown);
      if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, m->fast_forward_min, m->fast_forward_max, shown))
        m->settings.fast_forward_speed = std::clamp(speed, m->fast_forward_min, m->fast_forward_max);
    }
    if (m->assist_count > 0) {
      ImGui::Dummy(ImVec2(0.0f, 8.0f));
      draw_assist_binding_editor(m, th);
    }
  }
  fui_imgui_end_child_auto();
}

void draw_credits_page(LauncherModel* m, const LauncherTheme* th) {
  if (fui_imgui_begin_child_auto("credits_page", true)) {
    eyebrow_tracked(tr("CREDITS"));
    text_wrapped_in(fui_col(th->text),
                    has_text(m->credits_text) ? m->credits_text : tr("Credits have not been supplied for this title."));
  }
  fui_imgui_end_child_auto();
}

void draw_body(LauncherModel* m, const LauncherTheme* th, int width) {
  const float h = std::max(80.0f, ImGui::GetContentRegionAvail().y - kFrameFooterReserve);
  // Every view opens at its top: the body is one child shared by all views.
  if (m->view != s_body_view) {
    ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
    s_body_view = m->view;
  }
  fui_imgui_nav_walk_begin();
  begin_container("body", ImVec2(0.0f, h), 0);
  switch (m->view) {
    case LAUNCHER_VIEW_DASHBOARD: draw_dashboard(m, th, width); break;
    case LAUNCHER_VIEW_SETTINGS: draw_settings(m, th); break;
    case LAUNCHER_VIEW_CONTROLLER:
      if (m->profile && m->profile->controller_panels)
        if (const LauncherPanel* row = find_composed(m->profile->controller_panels, "controller_config", m))
          if (row->draw) row->draw(m, th);
      break;
    case LAUNCHER_VIEW_NETPLAY: draw_netplay(m, th); break;
    case LAUNCHER_VIEW_MODS: draw_mods_frame(m, th); break;
    case LAUNCHER_VIEW_ASSIST: draw_assist_page(m, th); break;
    case LAUNCHER_VIEW_CREDITS: draw_credits_page(m, th); break;
    case LAUNCHER_VIEW_LOBBY: draw_lobby(m, th); break;
    case LAUNCHER_VIEW_NETPLAY_MODE: draw_netplay_mode_page(m, th); break;
    case LAUNCHER_VIEW_NETPLAY_SIGN_IN: draw_netplay_sign_in_page(m, th); break;
    default: break;
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
  fui_imgui_nav_walk_end();
}

// ---- Footer ------------------------------------------------------------------------------

// The footer buttons of the pads held at the last look, and whether a popup
// was open when the last frame ended.
uint32_t s_footer_pad_held = 0;
bool s_popup_was_open = false;
// The view the footer was last drawn for, and in which run (context, and
// its frame, since a new context may take the old one's place): a new view
// focuses PLAY.
int32_t s_footer_view = -1;
const ImGuiContext* s_footer_context = nullptr;
int s_footer_frame = 0;

bool footer_view_new(int32_t view) {
  return view != s_footer_view || ImGui::GetCurrentContext() != s_footer_context ||
         ImGui::GetFrameCount() <= s_footer_frame;
}

// With PLAY disabled a view opens with its first enabled control focused
// instead, in reading order: the body's first, else the footer's. That
// request is made before the body is drawn, so one the footer finds due
// waits for the next frame; s_focus_first_made says it was made this frame.
bool s_focus_first_due = false;
bool s_focus_first_made = false;

bool any_popup_open() { return ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

// The views whose footer ends with PLAY (or RESUME).
bool view_has_play(int32_t view) {
  return view != LAUNCHER_VIEW_NETPLAY && view != LAUNCHER_VIEW_LOBBY && view != LAUNCHER_VIEW_NETPLAY_MODE;
}

bool play_enabled(const LauncherModel* m);

// A view that opens with its first control focused rather than PLAY: one
// whose PLAY is disabled, and the netplay mode page, which has none.
bool opens_on_first_control(const LauncherModel* m, int32_t view) {
  return view == LAUNCHER_VIEW_NETPLAY_MODE || (view_has_play(view) && !play_enabled(m));
}

// True when the player asks to jump to the footer's first button. A pad
// button counts on the frame it goes down; the press that closed a popup
// (B on an open list) closes it only.
bool footer_focus_requested() {
  uint32_t held = 0;
  for (int i = 0; i < g_pad_count && i < LAUNCHER_GAMEPAD_SLOTS; ++i)
    held |= launcher_input_gamepad_button_mask(g_pads[i].instance_id) & kFooterPadButtons;
  const uint32_t pressed = s_capture_pad_held ? 0 : held & ~s_footer_pad_held;
  s_footer_pad_held = held;
  const ImGuiIO& io = ImGui::GetIO();
  if (io.WantTextInput || ImGui::IsAnyItemActive() || any_popup_open() || s_popup_was_open) return false;
  return fui_imgui_key_pressed(FUI_IMGUI_KEY_BACKSPACE) || pressed != 0;
}

// Over a running game RESUME goes back to that game, whatever the chooser
// shows now (a new choice is for the next start).
bool play_enabled(const LauncherModel* m) {
  if (m->in_game) return !m->job_running;
  return launcher_model_can_launch(m) || launcher_model_bios_blocks_play(m);
}

// PLAY's press: the BIOS prompt while the BIOS blocks play, else the launch.
void press_play(LauncherModel* m) {
  if (launcher_model_bios_blocks_play(m))
    launcher_model_bios_play_prompt(m);
  else
    mod_launch_play(m);
}

// Escape with nothing to close: what the view's "< Back" does, RESUME over a
// running game's dashboard; inside a host's own view the run may end
// (launcher_model_back_to_host); the lobby and the dashboard before a game
// have no step back.
void escape_back(LauncherModel* m) {
  if (launcher_model_back_to_host(m)) return;
  const int32_t view = m->view;
  if (view == LAUNCHER_VIEW_LOBBY) return;
  if (view != LAUNCHER_VIEW_DASHBOARD)
    launcher_model_set_view(m, frame_back_view(view));
  else if (m->in_game && play_enabled(m))
    press_play(m);
}

// The confirmation of an in-game end: "Confirm" sets result.
void in_game_confirm(LauncherModel* m, const char* title, int32_t result) {
  modal_centre_next();
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::TextUnformatted(tr("Any unsaved progress will be lost."));
  const bool cancel = ImGui::Button(tr("Cancel"));
  ImGui::SetItemDefaultFocus();
  if (cancel || modal_cancel_pressed()) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  if (ImGui::Button(tr("Confirm"))) {
    m->result_request = result;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// The controls that opened the views the player has gone into, innermost
// last: closing a view (Escape, "< Back", the room ending) gives the focus,
// with its ring, back to the control that opened it, scrolled into view,
// instead of the view's first focus. Going to a view not on the way back
// is one step deeper.
struct Opener {
  int32_t view;   // the view it stands in
  ImGuiID window; // its window and its own id, as the focus had them
  ImGuiID item;
};
constexpr int kOpenerDepth = 8;
Opener s_openers[kOpenerDepth];
int s_opener_count = 0;
int32_t s_opener_view = -1;  // the view the openers were last followed to
const ImGuiContext* s_opener_context = nullptr;
int s_opener_frame = 0;
bool s_opener_restored = false;  // this frame gave the focus back to an opener
int s_reveal_frame = -1;         // the frame that scrolls it into view, once drawn

// Follows a change of view since the last call: going back to a view that
// opened one gives the focus to its opener; any other change notes the
// focused control as the opener of the view left. Waits while a popup is
// open, as the view's first focus does.
void opener_follow(const LauncherModel* m) {
  const ImGuiContext* context = ImGui::GetCurrentContext();
  if (context != s_opener_context || ImGui::GetFrameCount() < s_opener_frame) {
    s_opener_context = context;
    s_opener_count = 0;
    s_opener_view = m->view;
  }
  s_opener_frame = ImGui::GetFrameCount();
  if (m->view == s_opener_view || any_popup_open()) return;
  const int32_t left = s_opener_view;
  s_opener_view = m->view;
  for (int i = s_opener_count - 1; i >= 0; --i) {
    if (s_openers[i].view != m->view) continue;
    const Opener o = s_openers[i];
    s_opener_count = i;
    if (o.item == 0) return;
    fui_imgui_focus_item(o.window, o.item);
    s_opener_restored = true;
    s_focus_first_due = false;
    s_reveal_frame = ImGui::GetFrameCount() + 1;
    return;
  }
  if (s_opener_count == kOpenerDepth) {
    std::memmove(s_openers, s_openers + 1, sizeof s_openers - sizeof *s_openers);
    --s_opener_count;
  }
  s_openers[s_opener_count++] = {left, fui_imgui_focus_window_id(), ImGui::GetFocusID()};
}

// At the frame's end: the opener given the focus is scrolled into view once
// a frame has drawn it; gone from its view, PLAY (or the view's first
// control) takes the focus as in a new view.
void opener_reveal() {
  if (s_reveal_frame < 0 || ImGui::GetFrameCount() < s_reveal_frame) return;
  s_reveal_frame = -1;
  if (!fui_imgui_reveal_focus()) s_footer_view = -1;
}

// Between the header and the body: the first-control focus of a view whose
// PLAY is disabled, when the view is new or the footer found it due. Not
// while a popup or a modal is open (as for PLAY's focus), nor when the
// view's opener has the focus back.
void focus_first_control_if_due(const LauncherModel* m) {
  s_focus_first_made = false;
  if (s_opener_restored) return;
  const bool new_view = footer_view_new(m->view);
  const bool due = (s_focus_first_due || new_view) && opens_on_first_control(m, m->view);
  if (!due || any_popup_open()) return;
  s_focus_first_due = false;
  s_focus_first_made = true;
  fui_imgui_focus_first_item_from_here();
}

void play_hover_reason(const LauncherModel* m) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  char reason[1200];
  const bool wrapped = frame_play_reason(m, reason, sizeof reason);
  ImGui::BeginTooltip();
  if (wrapped) ImGui::PushTextWrapPos(32.0f * ImGui::GetFontSize());
  ImGui::TextUnformatted(reason);
  if (wrapped) ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

}  // namespace

void draw_footer(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float avail = ImGui::GetContentRegionAvail().x;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 left = u32(th->flat ? fui_col(th->border) : faded(fui_col(th->border), 0.2f));
  const ImU32 right = u32(th->flat ? fui_col(th->border) : faded(fui_col(th->highlight), 0.7f));
  dl->AddRectFilledMultiColor(p, ImVec2(p.x + avail, p.y + 1.5f), left, right, right, left);
  const float y = p.y + 1.5f + 22.25f;
  const bool in_game = m->in_game != 0;
  const int32_t view = m->view;

  if (!in_game && view == LAUNCHER_VIEW_DASHBOARD) {
    ImGui::SetCursorScreenPos(ImVec2(p.x, y + (kFrameFooterRowH - ImGui::GetFrameHeight()) * 0.5f));
    bool skip = m->settings.SkipLauncher != 0;
    if (ImGui::Checkbox(tr("Skip launcher on boot"), &skip)) launcher_model_request_skip_toggle(m);
    note_control("Skip launcher on boot", nullptr, false);
  } else if (view == LAUNCHER_VIEW_SETTINGS && (!m->title_return || avail >= 680.0f)) {
    if (launcher_model_can_restore_defaults(m)) {
      ImGui::SetCursorScreenPos(ImVec2(p.x, y + 6.0f));
      if (ImGui::Button(tr("Restore Defaults"), ImVec2(150.0f, kFrameButtonH)))
        launcher_model_request_restore_defaults(m);
      note_control("Restore Defaults", tr("Restore Defaults"));
    }
  }

  ImGui::SetCursorScreenPos(ImVec2(p.x, y));
  if (view == LAUNCHER_VIEW_NETPLAY || view == LAUNCHER_VIEW_LOBBY) {
    if (view == LAUNCHER_VIEW_NETPLAY)
      draw_netplay_list_footer(m, th);
    else
      draw_lobby_footer(m, th);
    return;
  }

  bool focus_first = footer_focus_requested();
  // A new view (the first frame included) opens with PLAY focused and its ring shown;
  // so does a frame in which nothing has the focus. Not while a popup or a
  // modal is open (1.86 must not focus a window behind a modal): then the
  // new view waits for it to close.
  const bool popup = any_popup_open();
  const bool new_view = footer_view_new(view);
  const bool focus_play = !popup && !s_opener_restored && (new_view || ImGui::GetFocusID() == 0);
  if (!popup) {
    s_footer_view = view;
    s_footer_context = ImGui::GetCurrentContext();
    s_footer_frame = ImGui::GetFrameCount();
  }
  const bool enabled = play_enabled(m);
  // A disabled PLAY takes no focus: the view's first enabled control does.
  if (focus_play && !s_focus_first_made && opens_on_first_control(m, view)) s_focus_first_due = true;
  if (focus_play) fui_imgui_show_nav_cursor();
  const float g = p.x + avail - kFramePlayW;
  if (in_game) {
    if (m->title_return) {
      const float w = frame_secondary_width(avail);
      ImGui::SetCursorScreenPos(ImVec2(g - 2.0f * (w + 8.0f), y));
      if (focus_first) ImGui::SetKeyboardFocusHere();
      focus_first = false;
      if (ImGui::Button(tr("Return to Title"), ImVec2(w, kFrameFooterRowH))) ImGui::OpenPopup("Return to Title?");
      note_control("Return to Title", tr("Return to Title"));
      ImGui::SetCursorScreenPos(ImVec2(g - w - 8.0f, y));
      if (ImGui::Button(tr("QUIT GAME"), ImVec2(w, kFrameFooterRowH))) ImGui::OpenPopup("Quit Game?");
      note_control("QUIT GAME", tr("QUIT GAME"));
    } else {
      ImGui::SetCursorScreenPos(ImVec2(g - 178.0f, y));
      if (focus_first) ImGui::SetKeyboardFocusHere();
      focus_first = false;
      if (ImGui::Button(tr("QUIT GAME"), ImVec2(170.0f, kFrameFooterRowH))) m->result_request = 2;
      note_control("QUIT GAME", tr("QUIT GAME"));
    }
    in_game_confirm(m, "Return to Title?", 4);
    in_game_confirm(m, "Quit Game?", 2);
  } else if (m->netplay_available && view >= LAUNCHER_VIEW_DASHBOARD && view <= LAUNCHER_VIEW_CONTROLLER) {
    ImGui::SetCursorScreenPos(ImVec2(g - 182.0f, y));
    if (focus_first) ImGui::SetKeyboardFocusHere();
    focus_first = false;
    if (ImGui::Button(tr("NETPLAY"), ImVec2(170.0f, kFrameFooterRowH)))
      launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_MODE);
    note_control("NETPLAY", tr("NETPLAY"));
  }
  if (view == LAUNCHER_VIEW_NETPLAY_MODE) return;

  ImGui::SetCursorScreenPos(ImVec2(g, y));
  if (focus_first || (focus_play && enabled)) ImGui::SetKeyboardFocusHere();
  if (neon_cta("##play", in_game ? "RESUME" : "PLAY", ImVec2(kFramePlayW, kFrameFooterRowH), enabled, true))
    press_play(m);
  {
    // The label with its play mark, centred.
    char shown[96];
    std::snprintf(shown, sizeof shown, "%s", tr(in_game ? "RESUME" : "PLAY"));
    note_control(in_game ? "RESUME" : "PLAY", shown);
    FrameControlBox& b = g_frame_layout.boxes[g_frame_layout.count - 1];
    b.label_min.x -= 10.5f;
    b.label_max.x += 10.5f;
  }
  if (enabled) ImGui::SetItemDefaultFocus();
  if (!enabled) play_hover_reason(m);
}

// ---- The frame ---------------------------------------------------------------------------

void draw_ui(LauncherModel* m, const LauncherTheme* th, int width) {
  if (!m || !th) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  draw_crt_background(viewport->Pos, viewport->Size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  const bool shown = ImGui::Begin("##launcher", nullptr,
                                  ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  g_frame_layout.count = 0;
  s_opener_restored = false;
  if (s_escape_back) {
    s_escape_back = false;
    escape_back(m);
  }
  if (shown) {
    if (m->netplay_available) np_room_follow(m);
    fui_imgui_nav_reading_order_begin();
    draw_header(m, th);
    opener_follow(m);
    focus_first_control_if_due(m);
    draw_body(m, th, width);
    opener_follow(m);
    draw_footer(m, th);
    fui_imgui_nav_reading_order_end();
    if (!(s_launch_commit && s_launch_commit->job.active)) frame_draw_modals(m, th);
    opener_reveal();
  }
  ImGui::End();
  s_popup_was_open = any_popup_open();
}
