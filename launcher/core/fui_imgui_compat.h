// The one place that knows which Dear ImGui it is built against. Every call
// whose spelling changed after 1.86 (Debian 12's libimgui-dev) goes through a
// helper here, guarded on IMGUI_VERSION_NUM, so the launcher and the menu
// build on 1.86 and on later releases alike; what 1.86 lacks is a small
// helper of ours. Sections: version, input, windows and items, navigation
// cursor, walking regions, back ends.
#pragma once

#include <SDL.h>

#include "imgui.h"
#include "imgui_internal.h"

#if IMGUI_VERSION_NUM >= 18950
#include "imgui_impl_sdl2.h"
#else
#include "imgui_impl_sdl.h"
#endif
#if IMGUI_VERSION_NUM >= 18960
#include "imgui_impl_sdlrenderer2.h"
#else
#include "imgui_impl_sdlrenderer.h"
#endif
#include "imgui_impl_opengl3.h"

static_assert(IMGUI_VERSION_NUM >= 18600, "Dear ImGui 1.86 or later is needed");
// Debian's archive is built with 16-bit characters: a 32-bit ImWchar
// (IMGUI_USE_WCHAR32) would no longer match its structure layouts.
static_assert(sizeof(ImWchar) == 2, "ImWchar must stay 16 bits wide (IMGUI_USE_WCHAR32 is not used)");

// ---- Version -------------------------------------------------------------------------

// The version text of the Dear ImGui the program was built with, for the
// log; any release from 1.86 on is accepted.
inline const char* fui_imgui_version() { return IMGUI_VERSION; }

// Checks that the program and the Dear ImGui it links agree on the version
// and the layout of the shared records (Dear ImGui asserts otherwise).
inline bool fui_imgui_check_version() { return IMGUI_CHECKVERSION(); }

// ---- Input ---------------------------------------------------------------------------

// The keys the menu, the launcher's editors and its footer listen to.
enum FuiImguiKey { FUI_IMGUI_KEY_ESCAPE, FUI_IMGUI_KEY_ENTER, FUI_IMGUI_KEY_BACKSPACE };

inline ImGuiKey fui_imgui_key_of(FuiImguiKey key) {
  switch (key) {
    case FUI_IMGUI_KEY_ESCAPE: return ImGuiKey_Escape;
    case FUI_IMGUI_KEY_BACKSPACE: return ImGuiKey_Backspace;
    default: return ImGuiKey_Enter;
  }
}

// True on the frame the key went down (and on its repeats).
inline bool fui_imgui_key_pressed(FuiImguiKey key) {
#if IMGUI_VERSION_NUM >= 18700
  return ImGui::IsKeyPressed(fui_imgui_key_of(key));
#else
  const int index = ImGui::GetKeyIndex(fui_imgui_key_of(key));
  return index >= 0 && ImGui::IsKeyPressed(index);
#endif
}

// True on the frame Escape or the pad's cancel button (B) went down, not on
// repeats. 1.86 reads the pad only as navigation inputs, where Escape maps
// to the same cancel.
inline bool fui_imgui_cancel_pressed() {
#if IMGUI_VERSION_NUM >= 18700
  return ImGui::IsKeyPressed(ImGuiKey_Escape, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false);
#else
  const ImGuiIO& io = ImGui::GetIO();
  const int escape = ImGui::GetKeyIndex(ImGuiKey_Escape);
  const bool pad = io.NavInputs[ImGuiNavInput_Cancel] > 0.0f && io.NavInputsDownDuration[ImGuiNavInput_Cancel] == 0.0f;
  return (escape >= 0 && ImGui::IsKeyPressed(escape, false)) || pad;
#endif
}

// Feeds a key state as a back end would. 1.86 keys go through the key map:
// an unmapped key is given its own slot so that a program without a back end
// (a test) can press it.
inline void fui_imgui_key_event(ImGuiIO& io, FuiImguiKey key, bool down) {
#if IMGUI_VERSION_NUM >= 18700
  io.AddKeyEvent(fui_imgui_key_of(key), down);
#else
  const ImGuiKey k = fui_imgui_key_of(key);
  if (io.KeyMap[k] < 0) io.KeyMap[k] = 256 + k;
  io.KeysDown[io.KeyMap[k]] = down;
#endif
}

inline void fui_imgui_mouse_pos(ImGuiIO& io, float x, float y) {
#if IMGUI_VERSION_NUM >= 18700
  io.AddMousePosEvent(x, y);
#else
  io.MousePos = ImVec2(x, y);
#endif
}

inline void fui_imgui_mouse_button(ImGuiIO& io, int button, bool down) {
#if IMGUI_VERSION_NUM >= 18700
  io.AddMouseButtonEvent(button, down);
#else
  if (button >= 0 && button < IM_ARRAYSIZE(io.MouseDown)) io.MouseDown[button] = down;
#endif
}

// After the back end's new frame: the mouse buttons of mask (SDL_BUTTON
// bits) are up for Dear ImGui this frame. 1.86 reads them from SDL's state
// as well as from the events it is given; later releases only from events.
inline void fui_imgui_hide_mouse_buttons(uint32_t mask) {
#if IMGUI_VERSION_NUM < 18700
  ImGuiIO& io = ImGui::GetIO();
  if (mask & SDL_BUTTON_LMASK) io.MouseDown[0] = false;
  if (mask & SDL_BUTTON_RMASK) io.MouseDown[1] = false;
  if (mask & SDL_BUTTON_MMASK) io.MouseDown[2] = false;
  if (mask & SDL_BUTTON_X1MASK) io.MouseDown[3] = false;
  if (mask & SDL_BUTTON_X2MASK) io.MouseDown[4] = false;
#else
  (void)mask;
#endif
}

// Multiplies this frame's mouse position by factor, after the back end's new
// frame and before ImGui::NewFrame (a display laid out larger than its window).
inline void fui_imgui_scale_mouse(ImGuiIO& io, float factor) {
#if IMGUI_VERSION_NUM >= 18700
  (void)io;
  if (ImGuiContext* g = ImGui::GetCurrentContext())
    for (ImGuiInputEvent& e : g->InputEventsQueue)
      if (e.Type == ImGuiInputEventType_MousePos && e.MousePos.PosX > -FLT_MAX) {
        e.MousePos.PosX *= factor;
        e.MousePos.PosY *= factor;
      }
#else
  if (io.MousePos.x > -FLT_MAX && io.MousePos.y > -FLT_MAX)
    io.MousePos = ImVec2(io.MousePos.x * factor, io.MousePos.y * factor);
#endif
}

// ---- Windows and items ---------------------------------------------------------------

// Child regions are layout, not focus levels: keyboard and pad navigation
// crosses their borders as if their items were the parent's, so that no
// region has to be entered first. These are the flags that say so.
#if IMGUI_VERSION_NUM >= 19090
constexpr ImGuiChildFlags kFuiChildNav = ImGuiChildFlags_NavFlattened;
constexpr ImGuiWindowFlags kFuiWindowNav = 0;
#elif IMGUI_VERSION_NUM >= 19000
constexpr ImGuiChildFlags kFuiChildNav = 0;
constexpr ImGuiWindowFlags kFuiWindowNav = ImGuiWindowFlags_NavFlattened;
#else
constexpr ImGuiWindowFlags kFuiWindowNav = ImGuiWindowFlags_NavFlattened;
#endif

inline bool fui_imgui_nav_enter_region();

// A child window, bordered or not.
inline bool fui_imgui_begin_child(const char* id, const ImVec2& size, bool border, ImGuiWindowFlags flags = 0) {
#if IMGUI_VERSION_NUM >= 19110
  const bool shown = ImGui::BeginChild(id, size, (border ? ImGuiChildFlags_Borders : ImGuiChildFlags_None) | kFuiChildNav,
                                       flags | kFuiWindowNav);
#elif IMGUI_VERSION_NUM >= 19000
  const bool shown = ImGui::BeginChild(id, size, (border ? ImGuiChildFlags_Border : ImGuiChildFlags_None) | kFuiChildNav,
                                       flags | kFuiWindowNav);
#else
  const bool shown = ImGui::BeginChild(id, size, border, flags | kFuiWindowNav);
#endif
  return fui_imgui_nav_enter_region() || shown;
}

// A child window as wide as the region (or width when above 0) and as tall
// as its content; end it with fui_imgui_end_child_auto. 1.86 has no auto-resizing children: there
// the child takes the height its content measured on the previous frame
// (kept in the parent window's storage), so it settles on the second frame.
inline bool fui_imgui_begin_child_auto(const char* id, bool border, ImGuiWindowFlags flags = 0, float width = 0.0f) {
#if IMGUI_VERSION_NUM >= 19110
  const bool shown = ImGui::BeginChild(id, ImVec2(width, 0.0f),
                                       (border ? ImGuiChildFlags_Borders : ImGuiChildFlags_None) |
                                           ImGuiChildFlags_AutoResizeY | kFuiChildNav,
                                       flags | kFuiWindowNav);
#elif IMGUI_VERSION_NUM >= 19000
  const bool shown = ImGui::BeginChild(id, ImVec2(width, 0.0f),
                                       (border ? ImGuiChildFlags_Border : ImGuiChildFlags_None) |
                                           ImGuiChildFlags_AutoResizeY | kFuiChildNav,
                                       flags | kFuiWindowNav);
#else
  const ImGuiID key = ImGui::GetID(id);
  const float h = ImGui::GetStateStorage()->GetFloat(key, 1.0f);
  ImGui::GetStateStorage()->SetInt(ImGui::GetID("##fui_auto_child"), int(key));
  const bool shown =
      ImGui::BeginChild(id, ImVec2(width, h > 1.0f ? h : 1.0f), border,
                        flags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | kFuiWindowNav);
#endif
  return fui_imgui_nav_enter_region() || shown;
}

inline void fui_imgui_end_child_auto() {
#if IMGUI_VERSION_NUM >= 19000
  ImGui::EndChild();
#else
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiWindow* child = ImGui::GetCurrentWindow();
  // The content's bottom: the cursor after the last item, less its spacing,
  // plus the padding a bordered child keeps below it.
  const float padding = (child->Flags & ImGuiWindowFlags_AlwaysUseWindowPadding) || child->WindowBorderSize > 0.0f
                            ? style.WindowPadding.y
                            : 0.0f;
  const float h = child->DC.CursorMaxPos.y - child->Pos.y + padding;
  const bool measured = !child->SkipItems;  // a clipped child drew nothing to measure
  ImGui::EndChild();
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImGuiID(storage->GetInt(ImGui::GetID("##fui_auto_child"), 0));
  if (key && measured) storage->SetFloat(key, h);
#endif
}

// text (to text_end) in the current font and text colour from min, cut with
// "..." where it would pass max.x; nothing beyond max.x is drawn.
inline void fui_imgui_text_ellipsis(ImDrawList* list, const ImVec2& min, const ImVec2& max, const char* text,
                                    const char* text_end) {
#if IMGUI_VERSION_NUM >= 19140
  ImGui::RenderTextEllipsis(list, min, max, max.x, text, text_end, nullptr);
#else
  ImGui::RenderTextEllipsis(list, min, max, max.x, max.x, text, text_end, nullptr);
#endif
}

// A selectable that the items drawn over it afterwards (buttons, an editor)
// may take hover and clicks from.
inline bool fui_imgui_selectable_under(const char* label, bool selected, const ImVec2& size,
                                       ImGuiSelectableFlags flags = 0) {
#if IMGUI_VERSION_NUM >= 18970
  return ImGui::Selectable(label, selected, flags | ImGuiSelectableFlags_AllowOverlap, size);
#else
  const bool clicked = ImGui::Selectable(label, selected, flags | ImGuiSelectableFlags_AllowItemOverlap, size);
  ImGui::SetItemAllowOverlap();
  return clicked;
#endif
}

// Sets the style's text-link colour where the version has that slot (1.86
// has none: its links are drawn in the colour fui_imgui_text_link is given).
inline void fui_imgui_set_link_colour(ImGuiStyle& style, const ImVec4& colour) {
#if IMGUI_VERSION_NUM >= 19100
  style.Colors[ImGuiCol_TextLink] = colour;
#else
  (void)style;
  (void)colour;
#endif
}

// A text link in the given colour: true when clicked.
inline bool fui_imgui_text_link(const char* label, const ImVec4& colour) {
#if IMGUI_VERSION_NUM >= 19100
  ImGui::PushStyleColor(ImGuiCol_TextLink, colour);
  const bool clicked = ImGui::TextLink(label);
  ImGui::PopStyleColor();
  return clicked;
#else
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  const bool clicked = ImGui::Selectable(label, false, 0, ImGui::CalcTextSize(label, nullptr, true));
  ImGui::PopStyleColor();
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return clicked;
#endif
}

// A horizontal rule led by a label.
inline void fui_imgui_separator_text(const char* label) {
#if IMGUI_VERSION_NUM >= 18970
  ImGui::SeparatorText(label);
#else
  ImGui::TextUnformatted(label);
  ImGui::Separator();
#endif
}

// Call right before the last item's tooltip is begun. When the keyboard or
// pad focus shows the tooltip (or the mouse does, with also_for_mouse) it
// goes above the item, clear of the controls after it; Dear ImGui would put
// it just under the item's bottom-left corner, over the next row. Below the
// item when there is no room above. A tooltip of the mouse otherwise
// follows the pointer.
inline void fui_imgui_place_item_tip(bool also_for_mouse = false) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return;
  const bool by_focus = !g->NavDisableHighlight && g->NavDisableMouseHover && ImGui::IsItemFocused();
  if (!by_focus && !also_for_mouse) return;
  char name[32];
  ImFormatString(name, IM_ARRAYSIZE(name), "##Tooltip_%02d", g->TooltipOverrideCount);
  const ImGuiWindow* tip = ImGui::FindWindowByName(name);  // its size at the last frame
  const ImVec2 size = tip ? tip->Size : ImVec2(0.0f, 0.0f);
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  const ImGuiViewport* view = ImGui::GetMainViewport();
  const float gap = g->Style.ItemSpacing.y;
  float x = min.x;
  if (x + size.x > view->Pos.x + view->Size.x) x = view->Pos.x + view->Size.x - size.x;
  if (x < view->Pos.x) x = view->Pos.x;
  if (min.y - gap - size.y >= view->Pos.y)
    ImGui::SetNextWindowPos(ImVec2(x, min.y - gap), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
  else
    ImGui::SetNextWindowPos(ImVec2(x, max.y + gap), ImGuiCond_Always);
}

// Begins the tooltip of the last item while it is hovered; call
// ImGui::EndTooltip() when this answers true.
inline bool fui_imgui_begin_item_tip() {
#if IMGUI_VERSION_NUM >= 18980
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) return false;
  fui_imgui_place_item_tip();
  return ImGui::BeginItemTooltip();
#else
  if (!ImGui::IsItemHovered()) return false;
  fui_imgui_place_item_tip();
  ImGui::BeginTooltip();
  return true;
#endif
}

// A progress bar. A negative fraction draws an indeterminate bar whose
// moving segment follows the value (pass minus the running time to animate
// it); releases before 1.90.6 draw no bar at all for it, so a segment of a
// fifth of the width is drawn here, one sweep per unit.
inline void fui_imgui_progress_bar(float fraction, const ImVec2& size, const char* overlay) {
#if IMGUI_VERSION_NUM >= 19060
  ImGui::ProgressBar(fraction, size, overlay);
#else
  if (!(fraction < 0.0f)) {
    ImGui::ProgressBar(fraction, size, overlay);
    return;
  }
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 pos = window->DC.CursorPos;
  const ImVec2 sz =
      ImGui::CalcItemSize(size, ImGui::CalcItemWidth(), ImGui::GetFontSize() + style.FramePadding.y * 2.0f);
  ImRect bb(pos, ImVec2(pos.x + sz.x, pos.y + sz.y));
  ImGui::ItemSize(sz, style.FramePadding.y);
  if (!ImGui::ItemAdd(bb, 0)) return;
  ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
  bb.Expand(ImVec2(-style.FrameBorderSize, -style.FrameBorderSize));
  const float segment = 0.2f;
  const float phase = ImFmod(-fraction, 1.0f) * (1.0f + segment) - segment;  // the segment enters and leaves
  const float start = ImClamp(phase, 0.0f, 1.0f);
  const float end = ImClamp(phase + segment, 0.0f, 1.0f);
  if (end > start)
    ImGui::RenderRectFilledRangeH(window->DrawList, bb, ImGui::GetColorU32(ImGuiCol_PlotHistogram), start, end,
                                  style.FrameRounding);
  if (overlay && overlay[0]) {
    const ImVec2 text = ImGui::CalcTextSize(overlay);
    ImGui::RenderTextClipped(bb.Min, bb.Max, overlay, nullptr, &text, ImVec2(0.5f, 0.5f), &bb);
  }
#endif
}

// ---- Navigation cursor -----------------------------------------------------------------

// The colour slot of the keyboard and pad focus rectangle.
inline ImGuiCol fui_imgui_nav_cursor_colour() {
#if IMGUI_VERSION_NUM >= 19140
  return ImGuiCol_NavCursor;
#else
  return ImGuiCol_NavHighlight;
#endif
}

// Keeps the focus rectangle shown after mouse use. Later releases have a
// switch for it; on 1.86 the context's highlight-disabled flag is cleared,
// which has to happen every frame.
inline void fui_imgui_keep_nav_cursor_visible() {
#if IMGUI_VERSION_NUM >= 19140
  ImGui::GetIO().ConfigNavCursorVisibleAlways = true;
#else
  if (ImGuiContext* g = ImGui::GetCurrentContext()) g->NavDisableHighlight = false;
#endif
}

// Shows or hides the focus rectangle; shown, it stays until the mouse moves.
inline void fui_imgui_set_nav_cursor(bool shown) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return;
#if IMGUI_VERSION_NUM >= 19140
  g->NavCursorVisible = shown;
#else
  g->NavDisableHighlight = !shown;
#endif
}

// Shows the focus rectangle from now until the mouse moves.
inline void fui_imgui_show_nav_cursor() { fui_imgui_set_nav_cursor(true); }

// Hides the focus rectangle as mouse use does.
inline void fui_imgui_hide_nav_cursor() { fui_imgui_set_nav_cursor(false); }

// Gives the focus, with its rectangle shown, to the first enabled item
// submitted from here on in the current window and in the child regions
// flattened into it; it is taken at the next NewFrame. Call it with no popup
// open. There is no public call for it: the window's own default-focus
// request (the one made when it appears) is made again.
inline void fui_imgui_focus_first_item_from_here() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return;
  ImGui::FocusWindow(window);  // the request is the focused window's
  ImGui::NavInitWindow(window, true);
  fui_imgui_show_nav_cursor();
}

// The id of the focused item's window, 0 for none (ImGui::GetFocusID gives the item's).
inline ImGuiID fui_imgui_focus_window_id() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  return g && g->NavWindow ? g->NavWindow->ID : 0;
}

// Gives the focus, with its rectangle shown, to the item with id in the
// window with id window (the current window when that one is gone). The
// item's place is known once it is drawn: fui_imgui_reveal_focus then
// scrolls it into view.
inline void fui_imgui_focus_item(ImGuiID window, ImGuiID item) {
  ImGuiWindow* w = window ? ImGui::FindWindowByID(window) : nullptr;
  if (!w) w = ImGui::GetCurrentWindow();
  if (!w || !item) return;
  ImGui::SetFocusID(item, w);
  fui_imgui_show_nav_cursor();
}

// Scrolls the focused item into view in its window and in the windows
// around it, at the place this frame drew it; false when this frame drew
// no item with the focus.
inline bool fui_imgui_reveal_focus() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g || !g->NavId || !g->NavWindow || !g->NavIdIsAlive) return false;
  ImGuiWindow* w = g->NavWindow;
  const ImRect r = ImGui::WindowRectRelToAbs(w, w->NavRectRel[g->NavLayer]);
  ImGui::ScrollToRectEx(w, r, ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
  return true;
}

// Whether the focus rectangle is shown now (for tests).
inline bool fui_imgui_nav_cursor_shown() {
  ImGuiContext* g = ImGui::GetCurrentContext();
#if IMGUI_VERSION_NUM >= 19140
  return g && g->NavCursorVisible;
#else
  return g && !g->NavDisableHighlight;
#endif
}

// ---- Walking in reading order ------------------------------------------------------------
//
// Up and Down walk a window made of child regions (the launcher's header,
// scrolling body with its panels side by side, and footer) in reading
// order: the order its controls are drawn, a panel's rows top to bottom and
// a row's controls left to right, then the next panel's. Dear ImGui scores
// a vertical move on the screen, where a control in the other column, the
// second control of a row and the rows of a region scrolled out of view
// are never the nearest one below or above. So a vertical move from a
// control of the window is scored as Dear ImGui scores Tab and Shift+Tab
// (the next or the previous item drawn, the child regions flattened into
// the window included), over every enabled item: Dear ImGui 1.86 tabs only
// between items marked inputable, so every item of the window is marked
// while such a move is scored. Unlike Tab, a move from either end of the
// window goes nowhere, and the control reached is focused, not activated.
// Left and Right keep Dear ImGui's scoring.

struct FuiImguiNavWalk {
  bool active;          // between fui_imgui_nav_walk_begin and _end
  int reading;          // this frame's vertical move walks in reading order: -1 up, +1 down
  bool marked;          // ... and the items drawn now are marked inputable
  ImGuiID focus;        // the focused item when the last frame ended
  ImGuiID focus_scope;  // ... and its focus scope
};

inline FuiImguiNavWalk& fui_imgui_nav_walk() {
  static FuiImguiNavWalk walk{};
  return walk;
}

// Call right after beginning the window, before its first item: a vertical
// keyboard or pad move from one of its controls (not a popup's) is scored
// in reading order over the items drawn until fui_imgui_nav_reading_order_end.
inline void fui_imgui_nav_reading_order_begin() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  FuiImguiNavWalk& walk = fui_imgui_nav_walk();
  walk.marked = false;
  if (!g || !g->NavMoveScoringItems || !g->NavWindow || g->NavLayer != ImGuiNavLayer_Main) return;
  const ImGuiWindow* window = g->CurrentWindow;
  if (!window || g->NavWindow->RootWindowForNav != window->RootWindowForNav) return;
  // Tabbing, focus requests, moves going on from the last frame, Page Up and
  // Down, Home and End.
  constexpr ImGuiNavMoveFlags kOther = ImGuiNavMoveFlags_Tabbing | ImGuiNavMoveFlags_FocusApi |
                                       ImGuiNavMoveFlags_Forwarded | ImGuiNavMoveFlags_AllowCurrentNavId |
                                       ImGuiNavMoveFlags_AlsoScoreVisibleSet | ImGuiNavMoveFlags_ScrollToEdgeY;
  if (g->NavMoveFlags & kOther) return;
  if (g->NavMoveDir != ImGuiDir_Up && g->NavMoveDir != ImGuiDir_Down) return;
  // A move by pad from a control that its region does not show whole (a
  // seat row wider than the region's inner rectangle) is scored by 1.86 from
  // the region's shown part, with no focused item; the walk goes on from
  // the control.
  if (!g->NavId && g->NavInputSource == ImGuiInputSource_Gamepad) {
    g->NavId = walk.focus;
    g->NavFocusScopeId = walk.focus_scope;
  }
  if (!g->NavId) return;
  walk.reading = g->NavMoveDir == ImGuiDir_Down ? 1 : -1;
  g->NavMoveFlags |= ImGuiNavMoveFlags_Tabbing;
  g->NavTabbingDir = walk.reading;
  g->NavTabbingCounter = -1;  // counts down to the item after the focused one
  g->NavTabbingResultFirst.Clear();
  ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true);
  walk.marked = true;
}

inline void fui_imgui_nav_reading_order_end() {
  FuiImguiNavWalk& walk = fui_imgui_nav_walk();
  if (walk.marked) ImGui::PopItemFlag();
  walk.marked = false;
}

// The current table's header row. Its cells name the columns and do
// nothing (no table here sorts), so the keyboard and pad focus passes them
// by, a view's first focus included.
inline void fui_imgui_table_headers_row() {
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav | ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNavDefaultFocus, true);
  ImGui::TableHeadersRow();
  ImGui::PopItemFlag();
}

// An invisible button that only the mouse uses (a drag handle, a picture
// that takes the presses meant for it): the keyboard and pad focus never
// stops on it, it is no window's first focus, and a click on it leaves the
// focus where it was. Such an item draws no focus ring, so it must be no stop.
inline bool fui_imgui_mouse_only_button(const char* id, const ImVec2& size) {
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav | ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNavDefaultFocus, true);
  const bool pressed = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_NoNavFocus);
  ImGui::PopItemFlag();
  return pressed;
}

// The keyboard and pad focus ring around the last item while it has the
// focus, as Dear ImGui's own buttons draw it: for an invisible button that
// is a control, drawn by its caller.
inline void fui_imgui_focus_ring_last_item() {
  const ImRect box(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
#if IMGUI_VERSION_NUM >= 19140
  ImGui::RenderNavCursor(box, ImGui::GetItemID());
#else
  ImGui::RenderNavHighlight(box, ImGui::GetItemID());
#endif
}

// From here to fui_imgui_nav_walk_end the child regions begun through the
// helpers above keep their items while scrolled out of view: Dear ImGui
// skips a region wholly out of view from the next frame on, so its controls
// could not be reached and a region of the content's height would not be
// measured.
inline void fui_imgui_nav_walk_begin() { fui_imgui_nav_walk().active = true; }

// True when the region just begun was out of view and keeps its items.
inline bool fui_imgui_nav_enter_region() {
  FuiImguiNavWalk& walk = fui_imgui_nav_walk();
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!walk.active || !g) return false;
  ImGuiWindow* region = g->CurrentWindow;
  if (!region || !region->ParentWindow) return false;
  const ImRect& shown = region->OuterRectClipped;
  const bool out_of_view = shown.Min.x >= shown.Max.x || shown.Min.y >= shown.Max.y;
  const bool kept = out_of_view && region->SkipItems && region->Active && !region->Collapsed &&
                    !region->ParentWindow->SkipItems;
  if (kept) region->SkipItems = false;  // still hidden: nothing of it is drawn
  return kept;
}

inline void fui_imgui_nav_walk_end() { fui_imgui_nav_walk().active = false; }

// Between the frame that scored a keyboard or pad move and the NewFrame
// that applies it. A move in reading order from the last control finds
// nothing (Tab would wrap to the first), and one from the first control
// finds nothing either: it met no control before the focused one and
// scored on to the window's last. Otherwise the nearest candidate wins
// wherever it lies: 1.86 prefers any candidate in the focused region over a
// nearer one in another region of the same flattened window (it weighs the
// two only for a direct child).
inline void fui_imgui_nav_resolve_move() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  FuiImguiNavWalk& walk = fui_imgui_nav_walk();
  const int reading = walk.reading;
  walk.reading = 0;
  walk.focus = g ? g->NavId : 0;
  walk.focus_scope = g ? g->NavFocusScopeId : 0;
  if (!g || !g->NavMoveSubmitted) return;
  ImGuiNavItemData& local = g->NavMoveResultLocal;
  if (reading != 0) {
    g->NavTabbingResultFirst.Clear();
    if (reading < 0 && g->NavMoveScoringItems) local.Clear();
    // Focused, not typed into.
#if IMGUI_VERSION_NUM >= 19120
    local.ItemFlags &= ~ImGuiItemFlags_Inputable;
#else
    local.InFlags &= ~ImGuiItemFlags_Inputable;
#endif
    return;
  }
#if IMGUI_VERSION_NUM < 19000
  const ImGuiNavItemData& other = g->NavMoveResultOther;
  if (local.ID != 0 && other.ID != 0 &&
      (other.DistBox < local.DistBox || (other.DistBox == local.DistBox && other.DistCenter < local.DistCenter)))
    local = other;
#endif
}

// ---- Back ends -------------------------------------------------------------------------

// The SDL2 platform back end (events, display size, mouse) for a window
// drawn through SDL's renderer.
inline bool fui_imgui_sdl2_init_for_renderer(SDL_Window* window, SDL_Renderer* renderer) {
#if IMGUI_VERSION_NUM >= 18700
  return ImGui_ImplSDL2_InitForSDLRenderer(window, renderer);
#else
  (void)renderer;
  return ImGui_ImplSDL2_InitForSDLRenderer(window);
#endif
}

// The SDL renderer back end alone; it needs no platform back end.
inline bool fui_imgui_sdlrenderer_init(SDL_Renderer* renderer) {
#if IMGUI_VERSION_NUM >= 18960
  return ImGui_ImplSDLRenderer2_Init(renderer);
#else
  return ImGui_ImplSDLRenderer_Init(renderer);
#endif
}

inline void fui_imgui_sdlrenderer_new_frame() {
#if IMGUI_VERSION_NUM >= 18960
  ImGui_ImplSDLRenderer2_NewFrame();
#else
  ImGui_ImplSDLRenderer_NewFrame();
#endif
}

inline void fui_imgui_sdlrenderer_draw(ImDrawData* data, SDL_Renderer* renderer) {
#if IMGUI_VERSION_NUM >= 19100
  ImGui_ImplSDLRenderer2_RenderDrawData(data, renderer);
#elif IMGUI_VERSION_NUM >= 18960
  (void)renderer;
  ImGui_ImplSDLRenderer2_RenderDrawData(data);
#else
  (void)renderer;
  ImGui_ImplSDLRenderer_RenderDrawData(data);
#endif
}

inline void fui_imgui_sdlrenderer_shutdown() {
#if IMGUI_VERSION_NUM >= 18960
  ImGui_ImplSDLRenderer2_Shutdown();
#else
  ImGui_ImplSDLRenderer_Shutdown();
#endif
}

// Builds the font texture of the SDL renderer back end again from the atlas.
inline void fui_imgui_sdlrenderer_reload_fonts() {
#if IMGUI_VERSION_NUM >= 18960
  ImGui_ImplSDLRenderer2_DestroyFontsTexture();
  ImGui_ImplSDLRenderer2_CreateFontsTexture();
#else
  ImGui_ImplSDLRenderer_DestroyFontsTexture();
  ImGui_ImplSDLRenderer_CreateFontsTexture();
#endif
}

// The SDL2 platform back end over an OpenGL 3.3 core context.
inline bool fui_imgui_opengl3_init(SDL_Window* window, void* gl_context) {
  return ImGui_ImplSDL2_InitForOpenGL(window, gl_context) && ImGui_ImplOpenGL3_Init("#version 330");
}

inline void fui_imgui_opengl3_new_frame() { ImGui_ImplOpenGL3_NewFrame(); }

// Builds the OpenGL 3 back end's font texture again from the atlas.
inline void fui_imgui_opengl3_reload_fonts() {
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

inline void fui_imgui_opengl3_draw(ImDrawData* data) { ImGui_ImplOpenGL3_RenderDrawData(data); }

inline void fui_imgui_opengl3_shutdown() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
}

inline void fui_imgui_sdl2_shutdown() { ImGui_ImplSDL2_Shutdown(); }

// Key releases held back for one frame. 1.86 has no input queue: it reads
// the key states once a frame, so a key pressed and released between two
// frames (a quick tap on a slow frame, a script's key) would never be seen
// down. The release of a key that went down since the last frame waits for
// fui_imgui_release_held_keys.
struct FuiImguiKeyHold {
  SDL_Event held[16];
  int held_count;
  SDL_Scancode down[16];
  int down_count;
};

inline FuiImguiKeyHold& fui_imgui_key_hold() {
  static FuiImguiKeyHold hold{};
  return hold;
}

// Hands one SDL event to the platform back end; true when Dear ImGui used it.
inline bool fui_imgui_sdl_event(const SDL_Event* event) {
#if IMGUI_VERSION_NUM < 18700
  FuiImguiKeyHold& hold = fui_imgui_key_hold();
  if (event->type == SDL_KEYDOWN && !event->key.repeat) {
    bool listed = false;
    for (int i = 0; i < hold.down_count; ++i) listed |= hold.down[i] == event->key.keysym.scancode;
    if (!listed && hold.down_count < IM_ARRAYSIZE(hold.down)) hold.down[hold.down_count++] = event->key.keysym.scancode;
  } else if (event->type == SDL_KEYUP && hold.held_count < IM_ARRAYSIZE(hold.held)) {
    for (int i = 0; i < hold.down_count; ++i)
      if (hold.down[i] == event->key.keysym.scancode) {
        hold.held[hold.held_count++] = *event;
        return true;
      }
  }
#endif
  return ImGui_ImplSDL2_ProcessEvent(event);
}

// Once a frame, before that frame's events: the releases held back from the
// frame before (which saw their keys down) reach Dear ImGui.
inline void fui_imgui_release_held_keys() {
#if IMGUI_VERSION_NUM < 18700
  FuiImguiKeyHold& hold = fui_imgui_key_hold();
  const int n = hold.held_count;
  hold.held_count = 0;
  hold.down_count = 0;
  for (int i = 0; i < n; ++i) ImGui_ImplSDL2_ProcessEvent(&hold.held[i]);
#endif
}

// Between the back end's new frame and ImGui::NewFrame: Enter, Space and the
// pad's accept press the item that has the keyboard focus from the first
// frame on (the default focus included) while its focus rectangle shows.
// Where the rectangle is hidden (after mouse use) the first press only
// shows it, from the next frame on, so that no press acts on a focus the
// player cannot see. 1.86 presses with Space only while the rectangle
// shows, and never with Enter; later releases press with both.
inline void fui_imgui_accept_focused() {
#if IMGUI_VERSION_NUM < 18700
  static bool show_due = false;  // a press found the rectangle hidden
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return;
  if (show_due) g->NavDisableHighlight = false;
  show_due = false;
  ImGuiIO& io = g->IO;
  auto pressed_now = [&io](ImGuiKey key) {
    const int i = io.KeyMap[key];
    return i >= 0 && i < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[i] && io.KeysDownDuration[i] < 0.0f;
  };
  const bool enter = pressed_now(ImGuiKey_Enter) || pressed_now(ImGuiKey_KeyPadEnter);
  const bool space = pressed_now(ImGuiKey_Space);
  const bool pad = (io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) && io.NavInputs[ImGuiNavInput_Activate] > 0.0f &&
                   io.NavInputsDownDuration[ImGuiNavInput_Activate] < 0.0f;
  // The default focus of a window that has just appeared is taken at this NewFrame.
  if (!(enter || space || pad) || io.WantTextInput || (g->NavId == 0 && g->NavInitResultId == 0) || g->ActiveId != 0)
    return;
  if (g->NavDisableHighlight) {
    show_due = true;
    return;
  }
  if (enter) io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
#endif
}

// The SDL2 platform back end's new frame for window, whose events carry
// logical coordinates (window units divided by ratio). While the pointer is
// over the window its position comes from SDL's own motion tracking: 1.86
// reads the global pointer state whenever the window is hovered or focused,
// and on X11 that state follows only raw device motion, so a pointer moved
// by XTEST (remote desktops, automation) would stand still for Dear ImGui.
inline void fui_imgui_sdl_new_frame(SDL_Window* window, float ratio) {
  ImGui_ImplSDL2_NewFrame();
#if IMGUI_VERSION_NUM < 18700
  int x = 0, y = 0;
  if (window && SDL_GetMouseFocus() == window) {
    const float r = ratio > 0.0f ? ratio : 1.0f;
    SDL_GetMouseState(&x, &y);
    ImGui::GetIO().MousePos = ImVec2(float(x) / r, float(y) / r);
  }
#else
  (void)window;
  (void)ratio;
#endif
}
