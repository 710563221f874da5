// The moderation list on screen: the player menu on a name, the "Ignored &
// Blocked" dialog, and the blocked ids handed to the client.
#include <cstdio>
#include <cstring>
#include <string>

#include "imgui.h"
#include "launcher/screens/fui_netplay_ui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay_basics.h"

using namespace npui;

namespace {

// Shows the moderation list to the player and passes the blocked ids on to the netplay client. The
// name menu and the dialog's Remove button both go through np_moderation_change, which alters the
// shared list, reads the result back and puts the outcome in the lobby's status line. The menu
// opens the dialog by raising a flag on the model; the dialog's draw function turns that flag into
// a popup and clears it on closing. np_push_blocks has to be called repeatedly, as it finds a new
// connection or an altered list by comparing with its last hand-over.
constexpr size_t kBlockedListBytes = 10496;
bool s_was_connected = false;
// As large as the list built in np_push_blocks, since that whole buffer is copied in. There is
// room for 41 ids of full length: 41 * 255 characters + 40 separators + the closing zero = 10496.
char s_last[kBlockedListBytes];

}  // namespace

bool np_moderation_change(LauncherModel* model, const char* account_id, const char* name, int32_t level) {
  // A listed account can change its level without a free entry, so the limit counts for unlisted
  // ones: at 512 entries, going from ignored to blocked still works.
  const bool full =
      level != 0 && ferrox_moderation_level(account_id) == 0 && ferrox_moderation_count() >= FERROX_MODERATION_MAX;
  ferrox_moderation_set(account_id, name, level);
  // The setter returns nothing, so the level is read back to learn whether it took. Removing an
  // unlisted account reads 0 for the wanted 0 and counts as done; an empty id with level 1 or 2
  // reads 0 and counts as refused.
  if (ferrox_moderation_level(account_id) == level) {
    // Kept for this run; the status line tells when the file did not take it.
    if (!model) return true;
    if (const char* reason = ferrox_moderation_unsaved()) {
      launcher_status_not_saved(model, g_path, reason);
      // Has to follow the call above, as it takes whatever status_text holds afterwards.
      safe_copy(model->np_status, sizeof model->np_status, model->status_text);
    } else {
      launcher_status_saved(model, g_path, model->np_status, sizeof model->np_status);
    }
    return true;
  }
  // The list refused it (a full list, or an id it cannot store): not kept,
  // not even for this run, so the player is told which.
  if (model) {
    const char* shown = name && name[0] ? name : "this player";
    // Two verbs are enough: a removal ends at level 0 whether or not the account was listed, so it
    // has returned by now.
    const char* verb = level == FERROX_MODERATION_BLOCKED ? "block" : "ignore";
    if (full)
      std::snprintf(model->np_status, sizeof model->np_status,
                    "Could not %s %s. The list is full (%d entries): remove one under Ignored & Blocked.", verb, shown,
                    int(FERROX_MODERATION_MAX));
    else
      std::snprintf(model->np_status, sizeof model->np_status,
                    "Could not %s %s: the moderation list cannot store this account.", verb, shown);
  }
  return false;
}

void np_player_menu(LauncherModel* model, const LauncherTheme* theme, const char* account_id, const char* name,
                    const char* message_id) {
  if (!model || !theme || model->np_mode != 2) return;
  char popup_id[160];
  std::snprintf(popup_id, sizeof popup_id, "##np_player_menu:%s:%s:%s", account_id ? account_id : "",
                name ? name : "", message_id ? message_id : "");
  // Attaches to the last item drawn, so the caller must draw the name right before. The popup id
  // is given by hand because plain text items have none of their own.
  if (!ImGui::BeginPopupContextItem(popup_id)) return;
  const char* shown_name = name && name[0] ? name : "Player";
  char shown[96];
  emoji_display(shown_name, shown, sizeof shown);
  muted(theme, shown);
  ImGui::Separator();
  if (!account_id || !account_id[0]) {
    muted(theme, T("Signed-out players cannot be ignored:"));
    muted(theme, T("there is no account to remember."));
    ImGui::EndPopup();
    return;
  }
  const int level = ferrox_moderation_level(account_id);
  const bool blocked = level == FERROX_MODERATION_BLOCKED;
  // Ticked at levels 1 and 2 but disabled at 2, so a click goes from 0 to 1 or from 1 to 0 and
  // cannot turn a block into an ignore.
  if (ImGui::MenuItem(T("Ignore Player"), nullptr, level != 0, !blocked))
    np_moderation_change(model, account_id, name, level == 0 ? FERROX_MODERATION_IGNORED : 0);
  // A disabled item is still hovered for its tooltip.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(blocked ? T("Already blocked, which includes this")
                                   : T("Hide their chat. They can still be in your lobby."));
    ImGui::EndTooltip();
  }
  // Unticking goes to 0, not back to 1: a player who was ignored before the block leaves the list
  // altogether.
  if (ImGui::MenuItem(T("Block Player"), nullptr, blocked))
    np_moderation_change(model, account_id, name, blocked ? 0 : FERROX_MODERATION_BLOCKED);
  tip(T("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you."));
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (t && message_id && message_id[0] && t->report_message) {
    ImGui::Separator();
    if (ImGui::MenuItem(T("Report Message..."))) {
      // The target is copied into the model, so the report does not depend on the caller's
      // strings. Note, error and reason are reset so that nothing of an earlier report carries
      // over.
      std::snprintf(model->np_report_message_id, sizeof model->np_report_message_id, "%s", message_id);
      std::snprintf(model->np_report_player, sizeof model->np_report_player, "%s", shown_name);
      model->np_report_note[0] = 0;
      model->np_report_error[0] = 0;
      model->np_report_reason = 0;
      model->np_report_open = 1;
    }
    tip(T("Send this line to the server's moderation queue. The server records what IT relayed, not text from here."));
  }
  ImGui::Separator();
  if (ImGui::MenuItem(T("Moderation list..."))) np_moderation_open(model);
  ImGui::EndPopup();
}

void np_push_blocks(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !t->set_blocked) return;
  char list[kBlockedListBytes];
  ferrox_moderation_blocked_list(list, sizeof list);
  if (t->connected && t->connected(t->user_data) != 0) {
    // Comparing the ids alone would not do, because a new connection needs the list even when it
    // is unchanged. A list that has become empty differs from the last one and is handed over too,
    // which lifts the old blocks.
    if (s_was_connected && std::strcmp(list, s_last) == 0) return;
    std::memcpy(s_last, list, sizeof list);
    s_was_connected = true;
    t->set_blocked(t->user_data, list);
  } else {
    // s_last stays filled, so this flag is what makes the next connection receive the same ids
    // again.
    s_was_connected = false;
  }
}

void np_moderation_open(LauncherModel* model) {
  if (model) model->np_moderation_open = 1;
}

void draw_netplay_moderation_modal(LauncherModel* model, const LauncherTheme* theme) {
  if (!model || !theme) return;
  const char* kTitle = "Ignored & Blocked";
  if (model->np_moderation_open && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f));
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_NoResize)) return;
  const int count = ferrox_moderation_count();
  if (count == 0) {
    muted(theme, T("Nobody is ignored or blocked."));
    muted(theme, T("Right-click a player's name to add one."));
  } else {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
    ImGui::TextWrapped("%s", T("Names are only labels -- the list follows the account, so renaming does not escape it."));
    ImGui::PopStyleColor();
    if (ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_RowBg)) {
      ImGui::TableSetupColumn(T("Player"), ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn(T("State"), ImGuiTableColumnFlags_WidthFixed, 90.0f);
      ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90.0f);
      for (int i = 0; i < count; ++i) {
        char id[FERROX_MODERATION_ID_MAX + 1], label[FERROX_MODERATION_LABEL_MAX + 1];
        int32_t level = 0;
        // Copies the strings out, so the id given to np_moderation_change below does not point
        // into the entry that the removal overwrites.
        if (!ferrox_moderation_get(i, id, sizeof id, label, sizeof label, &level)) break;
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        char shown[96];
        emoji_display(label[0] ? label : "(unknown)", shown, sizeof shown);
        const std::string fitted = elide_end(shown, ImGui::GetContentRegionAvail().x);
        ImGui::TextUnformatted(fitted.c_str());
        if (fitted != shown && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", shown);
        ImGui::TableNextColumn();
        if (level == FERROX_MODERATION_BLOCKED) {
          ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->warn));
          ImGui::TextUnformatted(T("Blocked"));
          ImGui::PopStyleColor();
        } else {
          muted(theme, T("Ignored"));
        }
        ImGui::TableNextColumn();
        ImGui::PushID(i);
        const bool remove = ImGui::Button(T("Remove"), ImVec2(84.0f, 0.0f));
        ImGui::PopID();
        if (remove) {
          np_moderation_change(model, id, nullptr, 0);
          // Another entry may now sit at this index and count is out of date, so the remaining
          // rows wait for the next frame. EndTable still runs.
          break;
        }
      }
      ImGui::EndTable();
    }
  }
  if (const char* reason = ferrox_moderation_unsaved()) {
    // Kept for this run, and written again with the next change.
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->warn));
    ImGui::TextWrapped(T("moderation.ini not saved: %s"), reason);
    ImGui::PopStyleColor();
  }
  // Both steps are needed: with the flag left set, the popup would be opened again on the next
  // frame.
  if (ImGui::Button(T("Close"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed()) {
    model->np_moderation_open = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}
