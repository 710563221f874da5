// Lobby and server chat, and message reports.
#include <cstdio>
#include <cstring>
#include <string>

#include "imgui.h"
#include "launcher/screens/fui_netplay_ui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay.h"
#include "launcher/screens/fui_netplay_records.h"

// Chat panels and the report dialog are redrawn from client callbacks and model fields each frame.
// A panel takes its function pointers from a ChatPanelIo and its edit state from a
// LauncherChatInput; chat_line filters and draws the lines, and np_chat_send empties the edit
// field once the client accepts the text. The dialog works on the np_report fields, and
// np_report_send closes it on success. np_report_reason indexes this table, so the 0 to 6 range
// checks and the combo's 7 must follow its size.
const ChatReason kReasons[7] = {
    {"harassment", "Harassment"}, {"hate_speech", "Hate speech"},       {"threats", "Threats"},
    {"sexual_content", "Sexual content"}, {"spam", "Spam"}, {"cheating_claim", "Cheating claim"},
    {"other", "Something else"},
};

using namespace npui;

namespace {

// System lines are drawn muted with no sender and skip the ignore filter. The player's own lines
// are always drawn, in another colour and without a player menu.
void chat_line(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayChatLine& line) {
  char text[640];
  emoji_display(line.text, text, sizeof text);
  if (line.is_system) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
    return;
  }
  if (!line.is_self && ferrox_moderation_is_ignored(line.account_id)) return;
  char name[128];
  emoji_display(line.sender[0] ? line.sender : "?", name, sizeof name);
  coloured(line.is_self ? theme->good : theme->highlight, name);
  // The menu gets the raw sender and ids rather than the emoji_display text in name.
  if (!line.is_self) np_player_menu(model, theme, line.account_id, line.sender, line.message_id);
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::TextWrapped("%s", text);
}

}  // namespace

// Trims spaces at both ends, so "  hi  " has first = 2, a last letter at 3 and a length of 2.
// Returns false only when the send fails, and then leaves the typed text in place for another try.
bool np_chat_send(LauncherModel* model, const ChatPanelIo& io, const char* failure, LauncherChatInput* input) {
  std::string text(input->input);
  const size_t first = text.find_first_not_of(' ');
  // Blank input counts as success: nothing is sent and no failure message is shown.
  if (first == std::string::npos) return true;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  char plain[1024];
  emoji_restore(text.c_str(), plain);
  // Zero means accepted. A missing send callback is reported in the same way as a refused send.
  if (!io.send || io.send(io.user, plain) != 0) {
    std::snprintf(model->np_status, sizeof model->np_status, "%s", failure);
    return false;
  }
  input->input[0] = 0;
  return true;
}

// The caller's id scopes the fixed widget names below, so several panels can share a window. input
// has to outlive the frame, since it carries the typed text, the refocus request and the last
// scroll marker.
void draw_chat_panel(LauncherModel* model, const LauncherTheme* theme, const ChatPanelIo& io, const char* id,
                     const char* title, const char* placeholder, const char* hint, const char* failure,
                     LauncherChatInput* input) {
  ImGui::PushID(id);
  coloured(theme->highlight, title);
  ImGui::Spacing();
  const int32_t count = io.count ? io.count(io.user) : 0;
  // Leaves one edit row plus 10 pixels below the log. In a very short area the log still gets 80
  // pixels and the row is pushed down.
  float log_h = ImGui::GetContentRegionAvail().y - (10.0f + ImGui::GetFrameHeight());
  if (log_h < 80.0f) log_h = 80.0f;
  if (fui_imgui_begin_child("##chat_log", ImVec2(0.0f, log_h), true)) {
    ImGui::PushTextWrapPos(0.0f);
    if (count <= 0) {
      coloured(theme->text_muted, placeholder);
    } else {
      bool any = false;
      float last_marker = 0.0f;
      for (int32_t i = 0; i < count; ++i) {
        FerroxLauncherCNetplayChatLine line;
        std::memset(&line, 0, sizeof line);
        if (!io.get || !io.get(io.user, i, &line)) continue;
        // The last byte of each text field is forced to zero, so a callback that fills a field
        // completely can't cause a read past its end.
        line.sender[sizeof line.sender - 1] = 0;
        line.message_id[sizeof line.message_id - 1] = 0;
        line.account_id[sizeof line.account_id - 1] = 0;
        line.text[sizeof line.text - 1] = 0;
        any = true;
        last_marker = line.marker;
        ImGui::PushID(i);
        chat_line(model, theme, line);
        ImGui::PopID();
      }
      // Scrolls down only when the newest line's marker has changed; doing it every frame would
      // stop the player from scrolling back through older lines.
      if (any && last_marker != input->last_marker) {
        ImGui::SetScrollHereY(1.0f);
        input->last_marker = last_marker;
      }
    }
    ImGui::PopTextWrapPos();
  }
  ImGui::EndChild();
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 80.0f);
  // SetKeyboardFocusHere acts on the next widget, so this must stay directly before the edit
  // field. Enter drops the focus, and the flag brings it back on the following frame.
  if (input->refocus) {
    ImGui::SetKeyboardFocusHere();
    input->refocus = 0;
  }
  const bool enter = ImGui::InputTextWithHint("##chat_edit", hint, input->input, sizeof input->input,
                                              ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit,
                                              emoji_input_callback);
  bool send = false;
  if (enter) {
    input->refocus = 1;
    send = true;
  }
  ImGui::SameLine(0.0f, 8.0f);
  if (ImGui::Button(T("Send"), ImVec2(72.0f, 0.0f))) send = true;
  // Enter and the button both end in this one call, so a frame sends at most once.
  if (send) np_chat_send(model, io, failure, input);
  ImGui::PopID();
}

void np_server_chat_panel(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  // The initialiser is positional: user data, send, count, get. The panel checks each pointer
  // before calling it, so missing callbacks may be passed on.
  const ChatPanelIo io{t->user_data, t->send_server_chat, t->server_chat_count, t->get_server_chat};
  if (fui_imgui_begin_child("##server_chat_box", ImVec2(0.0f, 230.0f), false))
    draw_chat_panel(model, theme, io, "server_chat", "SERVER CHAT",
                    "Everyone online for this game sees this — no history, only what is said while you are here.",
                    "Message everyone playing this game…", "Server chat is not available right now.",
                    &model->np_server_chat);
  ImGui::EndChild();
}

// Without the callback or a message id this returns false silently. A failed send fills
// np_report_error and leaves the dialog open with the note intact.
bool np_report_send(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !t->report_message || !model->np_report_message_id[0]) return false;
  if (model->np_report_reason < 0 || model->np_report_reason > 6) model->np_report_reason = 0;
  const char* ids[1] = {model->np_report_message_id};
  if (t->report_message(t->user_data, ids, 1, kReasons[model->np_report_reason].code, model->np_report_note) != 0) {
    std::snprintf(model->np_report_error, sizeof model->np_report_error, "%s",
                  T("Could not send the report. Are you still connected?"));
    return false;
  }
  model->np_report_open = 0;
  std::snprintf(model->np_status, sizeof model->np_status, "%s", T("Report sent to the moderation queue."));
  return true;
}

void draw_netplay_report_modal(LauncherModel* model, const LauncherTheme* theme) {
  if (!np_table(model) || !theme) return;
  const char* kTitle = "Report Message";
  // np_report_open is the request and the ImGui popup follows it. Every path that closes the popup
  // must also clear the flag, or this line opens it again on the next frame.
  if (model->np_report_open && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f));
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_NoResize)) return;
  coloured(theme->text_muted, T("Reporting a message from"));
  ImGui::SameLine(0.0f, 5.0f);
  char name[96];
  emoji_display(model->np_report_player, name, sizeof name);
  ImGui::TextUnformatted(name);
  // The combo preview reads the table at this index before anything is sent, so the range check is
  // needed here as well as in np_report_send.
  if (model->np_report_reason < 0 || model->np_report_reason > 6) model->np_report_reason = 0;
  coloured(theme->text_muted, T("Reason"));
  ImGui::SetNextItemWidth(260.0f);
  if (ImGui::BeginCombo("##report_reason", T(kReasons[model->np_report_reason].label))) {
    for (int32_t i = 0; i < 7; ++i)
      if (ImGui::Selectable(T(kReasons[i].label), i == model->np_report_reason)) model->np_report_reason = i;
    ImGui::EndCombo();
  }
  coloured(theme->text_muted, T("Anything to add (optional)"));
  ImGui::SetNextItemWidth(460.0f);
  ImGui::InputTextWithHint("##report_note", T("What happened, in a sentence"), model->np_report_note,
                           sizeof model->np_report_note);
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460.0f);
  ImGui::TextUnformatted(T("The server already has the message and records its own copy, along with a little of the "
                           "conversation around it. Nothing is sent from here except the reason and your note."));
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  if (model->np_report_error[0]) coloured(theme->warn, model->np_report_error);
  if (ImGui::Button(T("Cancel"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed()) {
    model->np_report_open = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  const bool can = t->report_message && model->np_report_message_id[0];
  if (!can) ImGui::BeginDisabled();
  const bool send = ImGui::Button(T("Send Report"), ImVec2(150.0f, 0.0f));
  if (!can) ImGui::EndDisabled();
  // np_report_send clears np_report_open itself, so only the popup is left to close.
  if (send && can && np_report_send(model)) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}
