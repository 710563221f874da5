// The lobby room: the room switch, the snapshot of the room, the seat
// tables with moves, swaps and kicks, and the room's prompts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imgui.h"
#include "launcher/screens/fui_netplay_ui.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay.h"
#include "launcher/screens/fui_panel_game.h"
#include "launcher/screens/fui_pickers.h"

// Runs the lobby room from the client's state to the drawn tables. draw_lobby is the hub: on each
// frame it pumps the client, reports this machine's readiness and card, and has np_lobby_snapshot
// copy the members into arrays indexed by seat. Views onto those arrays feed the seat tables, and
// drops, kicks and swaps go back to the client as requests whose outcome shows in a later
// snapshot. What lasts between frames is small: this flag, reset when the room is entered or left,
// the time until which swaps are declined, the asker's name and place, and the dismissal of the
// ROM question.
bool g_lobby_settings_synced = false;

using namespace npui;

namespace {

// How strongly a disabled colour emoji is drawn.
constexpr float kDisabledEmojiAlpha = 0.3f;
// A seat row's height.
constexpr float kSeatRowHeight = 42.0f;

// On the clock of ImGui::GetTime, in seconds. At 0.0 no request is declined, because the time is
// not below zero.
double s_swap_decline_until = 0.0;
// Remembers "Later" on the ROM question, so that it does not open again on the next frame.
bool s_lobby_rom_dismissed = false;

// model must not be null. A missing profile or platform counts as another console.
bool psx(const LauncherModel* model) {
  return model->profile && model->profile->platform && std::strcmp(model->profile->platform, "psx") == 0;
}

// Appends text to a ", "-joined list held in out (capacity bytes), cut to fit.
void join(char* out, size_t capacity, const char* text) {
  const size_t used = std::strlen(out);
  // With room for nothing but the terminator the list is left as it is. Otherwise snprintf cuts
  // the text and terminates it, so out stays a valid string: "Ann" and "Bob" become "Ann, Bob".
  if (used + 1 >= capacity) return;
  std::snprintf(out + used, capacity - used, "%s%s", used ? ", " : "", text);
}

// The member F of the snapshot's tables, and whether it is in the spectator table.
const FerroxLauncherCNetplayMember* find_member(const LobbySeatView* views, int32_t count, uint32_t index,
                                                bool* spectator) {
  // Matches on the member index, not on the row, because views start at different first indexes. A
  // free place does not match, even though its slot in the array exists.
  for (int32_t v = 0; v < count; ++v)
    for (int32_t r = 0; r < views[v].rows; ++r)
      if (uint32_t(views[v].first_index + r) == index && views[v].taken[r]) {
        *spectator = views[v].spectator;
        // Points into the snapshot's arrays, so it may be used while that snapshot lives, which in
        // draw_lobby is one frame.
        return &views[v].members[r];
      }
  return nullptr;
}

}  // namespace

// The client's in_room decides when there is one. Without it, the model's own LAN flag stands in.
bool np_in_room(const LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t) return false;
  return t->in_room ? t->in_room(t->user_data) != 0 : model->np_lan_room != 0;
}

// Makes the view follow the room and not the other way round. It acts on the two mismatches, in a
// room without the lobby view and the lobby view without a room, and does nothing when both agree.
void np_room_follow(LauncherModel* model) {
  if (!np_table(model)) return;
  const bool entered = np_in_room(model);
  if (entered && model->view != LAUNCHER_VIEW_LOBBY) {
    launcher_model_set_view(model, LAUNCHER_VIEW_LOBBY);
    g_lobby_settings_synced = false;
  } else if (!entered && model->view == LAUNCHER_VIEW_LOBBY) {
    // The room's own state is cleared on the way out; a mods popup flag left set would otherwise
    // open that popup in the next room.
    model->np_lan_room = 0;
    model->np_room_info_open = 0;
    model->np_lobby_mods_open = 0;
    g_lobby_settings_synced = false;
    launcher_model_set_view(model, LAUNCHER_VIEW_NETPLAY);
    model->np_list_requested = 0;
  }
}

// The result lies in a static buffer that the next call overwrites, so a caller that wants to keep
// it must copy it. Three enabled mods beginning with "Maps" give "Mods: Maps +2 more".
const char* np_lobby_mod_summary(LauncherModel* model) {
  static char label[256];
  const FerroxLauncherCModProvider* p = model ? model->mods : nullptr;
  if (!p) return T("LOBBY");
  const int32_t count = p->feature_count && p->feature_get ? p->feature_count(p->user) : 0;
  const char* first = nullptr;
  static FerroxLauncherCModFeature f;
  char first_name[128] = {};
  int32_t enabled = 0;
  for (int32_t i = 0; i < count; ++i) {
    std::memset(&f, 0, sizeof f);
    if (!p->feature_get(p->user, i, &f) || !launcher_mod_feature_listed(p, &f) || !f.enabled) continue;
    if (enabled++ == 0) {
      f.label[sizeof f.label - 1] = 0;
      // The name is copied out because f is cleared and filled again for the next feature.
      put(first_name, f.label[0] ? f.label : f.id);
      first = first_name;
    }
  }
  if (!first)
    std::snprintf(label, sizeof label, "%s", T("Mods: vanilla match"));
  else if (enabled == 1)
    std::snprintf(label, sizeof label, T("Mods: %s"), first);
  else
    std::snprintf(label, sizeof label, T("Mods: %s +%d more"), first, int(enabled - 1));
  return label;
}

// Fills out from scratch: room size first, then the spectator range, then the members sorted into
// seats and places, and last the counts and names drawn from them. The later steps depend on the
// earlier ones, as a spectator's place is worked out from first_spectator.
void np_lobby_snapshot(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t, LobbySnapshot* out) {
  // Clears the whole struct bytewise, so it must hold plain data alone; a std::string among its
  // fields would be broken by this.
  std::memset(out, 0, sizeof *out);
  if (!model || !t) {
    // Without a model or client the room still gets two empty seats, so code that draws from the
    // snapshot has a usable size.
    out->room_size = 2;
    return;
  }
  void* user = t->user_data;
  out->is_host = t->is_host && t->is_host(user) != 0;
  const int32_t members = t->member_count ? t->member_count(user) : 0;
  const int32_t reported = t->room_size ? t->room_size(user) : 0;
  int32_t size;
  if (reported > 1) {
    // Seats are indexed 0 to 7, so a larger report is cut to 8. The result is remembered for
    // frames on which the client reports no size.
    size = std::min(reported, 8);
    model->np_room_max_players = size;
  } else {
    // With no report above 1, the remembered size is used, and before there is one, the model's
    // own figure.
    size = model->np_room_max_players >= 1 ? model->np_room_max_players
                                           : launcher_model_netplay_room_max_players(model, model->np_lan_room);
    // Keeps the fallback between 2 and 8: 1 becomes 2, and 12 becomes 8.
    size = size > 1 ? std::min(size, 8) : 2;
  }
  out->room_size = size;
  if (t->spectators_enabled && t->spectators_enabled(user)) {
    const int32_t count = t->spectator_count ? std::clamp(t->spectator_count(user), 0, 4) : 0;
    const int32_t first = t->first_spectator ? t->first_spectator(user, 0) : 0;
    // Seat 0 belongs to a player, so a first index below 1 is no valid start. Both spectator
    // fields then stay zero and the spectators are dropped further down.
    if (first >= 1) {
      out->spectator_count = count;
      out->first_spectator = first;
    }
  }
  for (int32_t i = 0; t->get_member && i < members; ++i) {
    FerroxLauncherCNetplayMember m;
    std::memset(&m, 0, sizeof m);
    if (!t->get_member(user, i, &m)) continue;
    m.name[sizeof m.name - 1] = m.account_id[sizeof m.account_id - 1] = 0;
    m.country[sizeof m.country - 1] = m.missing_file_ids[sizeof m.missing_file_ids - 1] = 0;
    if (m.is_spectator) {
      // The subtraction is signed and 64 bits wide, so an index below the first one gives a
      // negative place instead of wrapping to a huge one. With first_spectator 8, member 9 gets
      // place 1.
      const int64_t place = int64_t(m.member_index) - out->first_spectator;
      if (out->spectator_count > 0 && place >= 0 && place < out->spectator_count) {
        out->spectators[place] = m;
        // An entry with an empty name marks a free place, so it is copied but not counted as
        // taken.
        out->spectator_taken[place] = m.name[0] != 0;
      }
    } else if (m.member_index < 8) {
      out->seats[m.member_index] = m;
      out->seat_taken[m.member_index] = m.name[0] != 0;
    }
  }
  // seat_taken adds 0 or 1 per seat. Seats past the room size may have been filled above but do
  // not count.
  for (int32_t s = 0; s < size; ++s) out->seated += out->seat_taken[s];
  for (int32_t s = 0; s < size; ++s) {
    const FerroxLauncherCNetplayMember& m = out->seats[s];
    // The host is not checked for readiness, so the host does not appear among the names that hold
    // up the match.
    if (!out->seat_taken[s] || m.is_host) continue;
    bool not_ready;
    if (m.uses_mods) {
      if (m.is_self || m.missing_mods > 0) {
        // Missing mods make a member not ready whatever their ready flag says. The local player is
        // sent through here as well, because their missing files are counted apart, in
        // local_missing_count.
        not_ready = !(m.ready && m.missing_mods <= 0);
      } else if (m.missing_files > 0) {
        const std::string labels = lobby_files_labels(model, m.missing_file_ids);
        const size_t used = std::strlen(out->needs_files_names);
        // A member with files to select goes into this list and joins the not ready one only if
        // their ready flag is down. The text grows as "Ann (Disc 1), Bob (Disc 2)"; since snprintf
        // terminates it, used stays below the buffer size.
        std::snprintf(out->needs_files_names + used, sizeof out->needs_files_names - used, "%s%s (%s)",
                      out->needs_files_count ? ", " : "", m.name, labels.c_str());
        ++out->needs_files_count;
        not_ready = !m.ready;
      } else {
        not_ready = !m.ready;
      }
    } else {
      not_ready = !m.ready;
    }
    if (not_ready) {
      ++out->not_ready_count;
      join(out->not_ready_names, sizeof out->not_ready_names, m.name);
    }
  }
  // Read from this machine's provider and not from the member record, so it changes as soon as a
  // file is chosen and does not wait for the client's report.
  const std::vector<LobbyMissingFile> missing = lobby_local_missing_files(model, t);
  out->local_missing_count = int32_t(missing.size());
  for (const LobbyMissingFile& f : missing)
    join(out->local_missing_names, sizeof out->local_missing_names, f.resource.label);
  out->local_not_ready = !launcher_model_can_launch(model);
  // Only rooms of at least four seats can be link lobbies. Kind 1 settles it; for another kind, or
  // without lobby_kind, link_supported decides.
  if (size > 3) {
    if (t->lobby_kind && t->lobby_kind(user) == 1)
      out->link_lobby = true;
    else
      out->link_lobby = t->link_supported ? t->link_supported(user) != 0 : false;
  }
}

// Turns a drop on a row into the matching request. Another player's row can be moved by the host
// alone. One's own row goes to a free place through take_seat and to a taken one through
// request_swap, with extra rules when the host would enter or leave the spectator table. Failures
// end up in np_status.
void np_lobby_drop(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t, const LobbySeatView& view,
                   int32_t row, const LobbySeatView* views, int32_t view_count, bool local_host, uint32_t from) {
  const uint32_t target = uint32_t(view.first_index + row);
  if (from == target) return;
  void* user = t->user_data;
  bool from_spectator = false;
  // The index was stored when the drag began, and the member may have left since. They are looked
  // up in this frame's tables, and the drop lapses if the place is now empty.
  const FerroxLauncherCNetplayMember* f = find_member(views, view_count, from, &from_spectator);
  if (!f) return;
  const bool target_taken = view.taken[row];
  const FerroxLauncherCNetplayMember& tm = view.members[row];
  auto moved = [&] {
    // The move is a request to the client: non-zero means it failed, and the tables change once a
    // later snapshot shows it.
    if (t->move_member(user, int32_t(from), int32_t(target)) != 0)
      std::snprintf(model->np_status, sizeof model->np_status, T("Could not move %s to %s%d."), f->name, view.prefix,
                    int(row + 1));
  };
  if (!f->is_self) {
    if (local_host && t->move_member) moved();
    return;
  }
  const bool host_can_spectate = t->host_can_spectate && t->host_can_spectate(user) != 0;
  const char* no_host_spectator = T("This room cannot run the match with the host in the spectator table.");
  // A host crossing between the tables goes through move_member when the room lets the host
  // spectate. A host coming back to play without that falls through to the ordinary seat request
  // below.
  if (local_host && (from_spectator || view.spectator)) {
    if (host_can_spectate && t->move_member) {
      moved();
      return;
    }
    if (view.spectator && !host_can_spectate) {
      std::snprintf(model->np_status, sizeof model->np_status, "%s", no_host_spectator);
      return;
    }
  } else if (from_spectator && !view.spectator && target_taken && tm.is_host && !host_can_spectate) {
    // A watching guest who drops onto the host's seat would swap the host into the spectator
    // table, so the request is stopped here when the room cannot run that way.
    std::snprintf(model->np_status, sizeof model->np_status, "%s", no_host_spectator);
    return;
  }
  if (!target_taken) {
    // take_seat returns 0 when the request went out. A client without it is reported in the same
    // way as a refusal.
    if (!t->take_seat || t->take_seat(user, int32_t(target)) != 0)
      std::snprintf(model->np_status, sizeof model->np_status, T("Could not move to %s%d (seat refused by the host)."),
                    view.prefix, int(row + 1));
    return;
  }
  if (!t->request_swap) {
    std::snprintf(model->np_status, sizeof model->np_status, T("%s%d is taken."), view.prefix, int(row + 1));
    return;
  }
  // This only sends the question. The other player's answer is read later through swap_state in
  // draw_lobby.
  if (t->request_swap(user, int32_t(target)) != 0)
    std::snprintf(model->np_status, sizeof model->np_status, T("Could not ask %s to swap seats."), tm.name);
}

// Starts a quiet spell of 30 seconds: refused at 100, requests are declined until 130. now must
// come from the same clock as the one given to np_swap_poll.
void np_swap_refuse(double now) { s_swap_decline_until = now + 30.0; }

// Returns true when there is a request to show, and writes name and index only then. swap_dialog
// calls it while its question may open, so a request arriving at another time waits in the client.
bool np_swap_poll(const FerroxLauncherCNetplayCallbacks* t, double now, char* name, size_t name_size, int32_t* index) {
  if (!t || !t->swap_request) return false;
  char who[64] = {};
  // -1 stands for an unknown place; swap_dialog then leaves out the line that says where the asker
  // sits.
  int32_t at = -1;
  if (!t->swap_request(t->user_data, who, sizeof who, &at)) return false;
  who[sizeof who - 1] = 0;
  if (now < s_swap_decline_until) {
    // During the quiet spell the request is answered with 0 at once and the player is not asked.
    if (t->answer_swap) t->answer_swap(t->user_data, 0);
    return false;
  }
  std::snprintf(name, name_size, "%s", who);
  *index = at;
  return true;
}

// Being able to launch clears the dismissal. If the game file is lost later, the question comes up
// again although "Later" was pressed before.
bool np_lobby_rom_prompt(const LobbySnapshot& snap) {
  if (!snap.local_not_ready) {
    s_lobby_rom_dismissed = false;
    return false;
  }
  return !s_lobby_rom_dismissed;
}

void np_lobby_rom_later() { s_lobby_rom_dismissed = true; }

void np_lobby_rom_reset() { s_lobby_rom_dismissed = false; }

void lobby_pick_game_rom(LauncherModel* model) {
  if (!model) return;
  const char* media = model->media_label && model->media_label[0] ? model->media_label : "ROM";
  char title[128];
  std::snprintf(title, sizeof title, "Select %s", media);
  const char* const* patterns = nullptr;
  int32_t count = 0;
  const char* description = nullptr;
  // The model's own filter comes first, then the profile's. With neither, the picker gets a null
  // list and a count of 0.
  if (model->rom_patterns && model->rom_pattern_count > 0) {
    patterns = model->rom_patterns;
    count = model->rom_pattern_count;
    description = model->rom_filter_text;
  } else if (model->profile && model->profile->patterns && model->profile->pattern_count > 0) {
    patterns = model->profile->patterns;
    count = model->profile->pattern_count;
    description = model->profile->pattern_text;
  }
  request_rom_picker(model, title, patterns, count, description, false);
}

// Three answers: -1 when cards do not apply, 1 when slot 1 holds an inserted, named and valid
// card, and 0 otherwise. The rows use -1 to leave the card icon out.
int32_t np_local_memcard_has_card(const LauncherModel* model) {
  if (!model || !psx(model)) return -1;
  return model->settings.memcard_inserted[0] && model->settings.memcard_path[0][0] && model->memcard_valid[0] ? 1 : 0;
}

namespace {

// The first match wins, so a host shows "Host" even with mods missing, and missing mods come
// before missing files. The text returned is the untranslated key, which the caller passes through
// T; colour points into theme.
const char* status_of(const FerroxLauncherCNetplayMember& m, bool taken, const LauncherTheme* theme,
                      const LauncherThemeColor** colour) {
  if (!taken) {
    *colour = &theme->text_muted;
    return "Waiting";
  }
  if (m.is_host) {
    *colour = &theme->good;
    return "Host";
  }
  if (m.is_spectator) {
    *colour = &theme->text_muted;
    return "Watching";
  }
  if (m.uses_mods && m.missing_mods > 0) {
    *colour = &theme->warn;
    return "Needs mods";
  }
  if (m.uses_mods && m.missing_files > 0) {
    *colour = &theme->warn;
    return "Needs files";
  }
  if (m.ready) {
    *colour = &theme->good;
    return "Connected";
  }
  *colour = &theme->warn;
  return "Not ready";
}

void memcard_icon(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t,
                  const FerroxLauncherCNetplayMember& m, bool local_host) {
  void* user = t->user_data;
  const int32_t local = np_local_memcard_has_card(model);
  // A client that cannot forbid guest cards counts as allowing them.
  const bool guests = !t->guest_memcards_allowed || t->guest_memcards_allowed(user) != 0;
  const bool in = guests && m.memcard_offered;
  const bool own = m.is_self != 0;
  // The owner can click in each state. The host can click another player's icon to lift a ban on
  // guest cards or to end an offer, but cannot make the offer for them.
  const bool clickable = own || (local_host && (!guests || m.memcard_offered));
  ImGui::SameLine(0.0f, 10.0f);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##p2_card", ImVec2(26.0f, 18.0f));
  const bool hovered = ImGui::IsItemHovered();
  fui_imgui_focus_ring_last_item();
  ImVec4 c = fui_col(theme->highlight);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Filled means the card will be used in the match, an outline that it will not. Hovering
  // brightens the filled form alone.
  if (in) {
    c.w = hovered ? 1.0f : 0.8f;
    dl->AddRectFilled(pos, ImVec2(pos.x + 26.0f, pos.y + 18.0f), ImGui::ColorConvertFloat4ToU32(c), 3.0f);
  } else {
    dl->AddRect(pos, ImVec2(pos.x + 26.0f, pos.y + 18.0f), ImGui::ColorConvertFloat4ToU32(c), 3.0f);
  }
  if (clicked && clickable) {
    if (own)
      t->set_memcard_offer(user, local == 1 ? 1 : 0, m.memcard_offered ? 0 : 1);
    else if (local_host && t->set_guest_memcards)
      t->set_guest_memcards(user, guests ? 0 : 1);
  }
  if (!hovered) return;
  char text[512];
  // Goes from the strongest reason to the weakest: a launcher without the feature, the host's ban,
  // a card in use, and last what the owner could do. Each branch relies on those before it having
  // failed.
  if (!m.memcard_capable) {
    std::snprintf(text, sizeof text, T("%s's launcher cannot bring a memory card (older build)."), m.name);
  } else if (!guests) {
    std::snprintf(text, sizeof text,
                  T("Guest memory cards are turned off by the host — the match uses the\nhost's slot choices only.%s"),
                  local_host ? T("\nClick to allow P2's card.") : "");
  } else if (in) {
    std::snprintf(text, sizeof text,
                  T("P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this "
                    "match. The host's slot-2 card is not used.%s"),
                  m.name, clickable ? T("\nClick to turn it off.") : "");
  } else if (own && local == 1) {
    std::snprintf(text, sizeof text, "%s",
                  T("Bring your slot-1 memory card: it becomes slot 2 for everyone this match,\nfor games where each "
                    "player plays from their own card. Click to turn it on."));
  } else if (own) {
    std::snprintf(text, sizeof text, "%s",
                  T("No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match."));
  } else if (m.has_memcard) {
    std::snprintf(text, sizeof text, T("%s has a memory card but has not offered it. Only %s can turn\nthat on."),
                  m.name, m.name);
  } else {
    std::snprintf(text, sizeof text, T("%s has no slot-1 memory card to bring."), m.name);
  }
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text);
  ImGui::EndTooltip();
}

}  // namespace

// Draws one row in six cells. The whole row is a drop target, a handle at its left is the drag
// source, and the last cell kicks. Rights are tested here to decide what reacts, and np_lobby_drop
// tests them again for the drop.
void draw_lobby_seat_row(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t,
                         const LobbySeatView& view, int32_t row, const LobbySeatView* views, int32_t view_count,
                         bool local_host, float line_height) {
  void* user = t->user_data;
  const FerroxLauncherCNetplayMember& m = view.members[row];
  const bool taken = view.taken[row];
  const uint32_t index = uint32_t(view.first_index + row);
  char slot[16];
  std::snprintf(slot, sizeof slot, "%s%d", view.prefix, int(row + 1));
  // The member index keeps the fixed widget names in each row apart, as in "##member_row_drop".
  ImGui::PushID(int(index));
  ImGui::TableNextRow(0, kSeatRowHeight);

  ImGui::TableNextColumn();
  // Remembered so that the handle can be put back over the start of the row after the selectable
  // has moved the cursor on.
  const ImVec2 cell = ImGui::GetCursorScreenPos();
  // Under the row's own buttons (drag handle, kick), which take their presses.
  fui_imgui_selectable_under("##member_row_drop", false, ImVec2(0.0f, kSeatRowHeight - 4.0f),
                             ImGuiSelectableFlags_SpanAllColumns);
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload("NETPLAY_MEMBER_SLOT")) {
      uint32_t from = 0;
      // The payload is copied out only if it has the size of an index, so a payload of another
      // shape is ignored.
      if (p->DataSize == int(sizeof from)) {
        std::memcpy(&from, p->Data, sizeof from);
        np_lobby_drop(model, t, view, row, views, view_count, local_host, from);
      }
    }
    ImGui::EndDragDropTarget();
  }
  const bool has_move = t->move_member != nullptr;
  // Another player's row needs a host with move_member. One's own row can be dragged if at least
  // one of the three ways to change seats exists. A free place cannot be dragged.
  const bool draggable =
      taken && ((!m.is_self && local_host && has_move) ||
                (m.is_self && ((local_host && has_move) || t->take_seat != nullptr || t->request_swap != nullptr)));
  ImGui::SetCursorScreenPos(cell);
  // The mouse's grip on the row: keys and the pad stop on the row itself.
  fui_imgui_mouse_only_button("##member_drag_handle", ImVec2(28.0f, kSeatRowHeight));
  if (ImGui::IsItemHovered() && draggable) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 c = ImGui::ColorConvertFloat4ToU32(fui_col(draggable ? theme->text_muted : theme->border));
    for (int i = 0; i < 3; ++i) {
      const float y = cell.y + 17.0f + float(i) * 4.0f;
      dl->AddLine(ImVec2(cell.x + 7.0f, y), ImVec2(cell.x + 21.0f, y), c, 1.5f);
    }
  }
  if (draggable && ImGui::BeginDragDropSource()) {
    // ImGui copies the payload, so the address of a local is enough. The index is what
    // np_lobby_drop receives when the row is let go.
    ImGui::SetDragDropPayload("NETPLAY_MEMBER_SLOT", &index, sizeof index);
    ImGui::Text("%s  %s", slot, m.name);
    coloured(theme->good, m.is_host ? "Host" : m.is_spectator ? "Watching" : "Connected");
    ImGui::EndDragDropSource();
  }

  ImGui::TableNextColumn();
  ImGui::TextUnformatted(slot);

  ImGui::TableNextColumn();
  if (taken) {
    np_draw_country_flag(theme, m.country);
    char name[96];
    emoji_display(m.name, name, sizeof name);
    ImGui::TextUnformatted(name);
    if (!m.is_self) np_player_menu(model, theme, m.account_id, m.name, nullptr);
    if (!view.spectator && row == 1 && psx(model) && t->set_memcard_offer && np_local_memcard_has_card(model) != -1)
      memcard_icon(model, theme, t, m, local_host);
  } else {
    coloured(theme->text_muted, view.spectator ? "Open seat" : "Open slot");
  }

  ImGui::TableNextColumn();
  const LauncherThemeColor* colour = &theme->text;
  const char* status = status_of(m, taken, theme, &colour);
  coloured(*colour, T(status));
  if (taken && !m.is_host) {
    char text[320];
    text[0] = 0;
    if (m.is_spectator) {
      // The tips follow their own order: watching, no game file, files to select, then the BIOS.
      // The game file tip is held back while mods or files are missing, because those are then the
      // reason shown in the status.
      std::snprintf(text, sizeof text, "%s", T("Runs the match in sync. Its controllers do not reach the game."));
    } else if (!m.ready && !(m.uses_mods && (m.missing_mods > 0 || m.missing_files > 0))) {
      std::snprintf(text, sizeof text, "%s", T("Has not selected their copy of the game yet."));
    } else if (m.uses_mods && m.missing_mods <= 0 && m.missing_files > 0) {
      std::snprintf(text, sizeof text, T("Has to select: %s"), lobby_files_labels(model, m.missing_file_ids).c_str());
    } else if (m.has_bios_info) {
      std::snprintf(text, sizeof text, "BIOS: %s%s", m.uses_openbios ? "OpenBIOS" : "SCPH-1001",
                    m.has_scph_dump ? "" : " (no SCPH dump)");
    }
    if (text[0]) tip(text);
  } else if (taken && m.has_bios_info) {
    char text[96];
    std::snprintf(text, sizeof text, "BIOS: %s%s", m.uses_openbios ? "OpenBIOS" : "SCPH-1001",
                  m.has_scph_dump ? "" : " (no SCPH dump)");
    tip(text);
  }

  ImGui::TableNextColumn();
  if (taken && !m.is_self && m.latency >= 0)
    ImGui::Text("%d ms", int(m.latency));
  else
    coloured(theme->text_muted, "—");

  ImGui::TableNextColumn();
  const char* boot = "\xF0\x9F\xA5\xBE";
  char shown_boot[32];
  emoji_display(boot, shown_boot, sizeof shown_boot);
  // The live button needs a local host, a taken place that is not the host's own, and a client
  // that can kick. Otherwise the box below keeps the place and gives the reason.
  if (local_host && taken && !m.is_host && t->kick_member) {
    char label[48];
    std::snprintf(label, sizeof label, "%s##kick", shown_boot);
    // No frame padding: the boot is wider than a 34-wide button's padded inside.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    const bool kick = ImGui::Button(label, ImVec2(34.0f, 34.0f));
    ImGui::PopStyleVar();
    // The row is still drawn to its end. The member goes once a later snapshot no longer has them.
    if (kick) t->kick_member(user, int32_t(index));
    tip(T("Kick player"));
  } else {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // Takes the same 34 by 34 space as the button, so the column does not shift when the right to
    // kick changes.
    ImGui::Dummy(ImVec2(34.0f, 34.0f));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRect(p, ImVec2(p.x + 34.0f, p.y + 34.0f), ImGui::ColorConvertFloat4ToU32(fui_col(theme->border)),
                ImGui::GetStyle().FrameRounding);
    const ImVec2 ts = ImGui::CalcTextSize(shown_boot);
    // A colour glyph takes only the alpha of the text colour: the disabled
    // colour alone would leave the boot as bright as a live one.
    dl->AddText(ImVec2(p.x + (34.0f - ts.x) * 0.5f, p.y + (34.0f - ts.y) * 0.5f),
                ImGui::GetColorU32(ImGuiCol_TextDisabled, kDisabledEmojiAlpha), shown_boot);
    // The first reason that holds is shown: an empty place, then not being the host, then the
    // host's own row. What remains is a client without kick_member.
    const char* why = !taken         ? (view.spectator ? "Open seat" : "Open slot")
                      : !local_host  ? "Only the host can kick"
                      : m.is_host    ? "Cannot kick the host"
                                     : "Kick unavailable";
    tip(T(why));
  }
  (void)line_height;
  ImGui::PopID();
}

namespace {

void seat_table(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t,
                const char* id, const LobbySeatView& view, const LobbySeatView* views, int32_t view_count, bool host) {
  // EndTable may be called only after BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable(id, 6, ImGuiTableFlags_RowBg)) return;
  // Six columns are set up here and draw_lobby_seat_row steps through six cells, so a change to
  // one needs the same change in the other.
  ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32.0f);
  ImGui::TableSetupColumn("Slot", ImGuiTableColumnFlags_WidthFixed, 40.0f);
  ImGui::TableSetupColumn(view.spectator ? "Spectator" : "Player", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_WidthFixed, 100.0f);
  ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72.0f);
  ImGui::TableSetupColumn("Kick", ImGuiTableColumnFlags_WidthFixed, 56.0f);
  fui_imgui_table_headers_row();
  // The row gets its own view and also the full list, because a member dragged here may come from
  // another table.
  for (int32_t r = 0; r < view.rows; ++r)
    draw_lobby_seat_row(model, theme, t, view, r, views, view_count, host, ImGui::GetTextLineHeight());
  ImGui::EndTable();
}

void bios_lines(const LauncherTheme* theme, const LobbySnapshot& s) {
  int32_t host = -1;
  // Looks at the player seats alone. With the host in the spectator table none is found and no
  // BIOS line is drawn.
  for (int32_t i = 0; i < s.room_size; ++i)
    if (s.seat_taken[i] && s.seats[i].is_host) host = i;
  if (host < 0) return;
  const FerroxLauncherCNetplayMember& h = s.seats[host];
  // A host without BIOS details is treated like one who chose OpenBIOS.
  const bool open = !h.has_bios_info || h.uses_openbios;
  bool agree = true;
  // One taken seat without BIOS details or without the dump is enough to end the agreement; free
  // seats do not count. If the host has the dump and P2 lacks it, the third text is shown.
  for (int32_t i = 0; i < s.room_size; ++i)
    if (s.seat_taken[i] && !(s.seats[i].has_bios_info && s.seats[i].has_scph_dump)) agree = false;
  const char* note = "\nNote: Save states are not cross compatible with SCPH1001 and OpenBIOS sessions";
  std::string text;
  if (open) {
    text = std::string("Host has selected OpenBIOS for this session.") + note;
    wrapped(theme->good, text.c_str());
  } else if (agree) {
    text = std::string("All users agree on proprietary BIOS SCPH1001.bin for this session.") + note;
    wrapped(theme->good, text.c_str());
  } else {
    text = std::string("1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.") + note;
    wrapped(theme->warn, text.c_str());
  }
}

// Filled once when the question opens and read on each frame while it is up, which is why both
// outlive the call.
char s_swap_name[64];
int32_t s_swap_index = -1;

constexpr const char* kSwapTitle = "Swap seats?";
constexpr const char* kRomTitle = "Game ROM needed";

// One question at a time (modal_may_open); a swap request takes the place of
// "Game ROM needed", which comes back once the swap is answered.
bool question_may_open(const char* title) {
  if (modal_may_open(title)) return true;
  // The exception is for the swap question alone: it may open over an open ROM dialog. Testing
  // that it is not already up keeps it from being opened again on each frame.
  return std::strcmp(title, kSwapTitle) == 0 && !ImGui::IsPopupOpen(kSwapTitle) && ImGui::IsPopupOpen(kRomTitle);
}

void swap_dialog(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t,
                 const LobbySnapshot& snap) {
  const char* kTitle = kSwapTitle;
  const double now = ImGui::GetTime();
  // The order matters: np_swap_poll can answer a request, so it is asked only when the question
  // could open now. Otherwise the request stays with the client for a later frame.
  if (question_may_open(kTitle) && np_swap_poll(t, now, s_swap_name, sizeof s_swap_name, &s_swap_index))
    ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  // Asked by another player, the question opens with its ring shown on
  // "Keep my seat", the answer of Escape and B: no press gives the seat up unseen.
  if (ImGui::IsWindowAppearing()) fui_imgui_show_nav_cursor();
  char line[160];
  std::snprintf(line, sizeof line, T("%s wants to swap seats with you."), s_swap_name[0] ? s_swap_name : "Another player");
  ImGui::TextUnformatted(line);
  if (s_swap_index >= 0) {
    // Seats count from 0 and labels from 1: index 1 shows as P2. With the first spectator at 8,
    // index 9 shows as S2.
    if (snap.spectator_count == 0 || s_swap_index < snap.first_spectator)
      std::snprintf(line, sizeof line, T("They are in P%d; you would move there."), int(s_swap_index + 1));
    else
      std::snprintf(line, sizeof line, T("They are watching from S%d; you would move there and they would take your seat."),
                    int(s_swap_index - snap.first_spectator + 1));
    coloured(theme->text_muted, line);
  }
  if (ImGui::Button(T("Swap"), ImVec2(120.0f, 0.0f))) {
    if (t->answer_swap) t->answer_swap(t->user_data, 1);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  const bool keep = ImGui::Button(T("Keep my seat"), ImVec2(140.0f, 0.0f));
  // Acts on the item drawn last, so it must directly follow the "Keep my seat" button; after
  // another widget, that one would get the focus.
  ImGui::SetItemDefaultFocus();
  if (keep || modal_cancel_pressed()) {
    if (t->answer_swap) t->answer_swap(t->user_data, 0);
    // A refusal here also starts the quiet spell, so further requests are declined without opening
    // the question.
    np_swap_refuse(now);
    ImGui::CloseCurrentPopup();
  }
  (void)model;
  ImGui::EndPopup();
}

void rom_dialog(LauncherModel* model, const LauncherTheme* theme, const LobbySnapshot& snap) {
  const char* kTitle = kRomTitle;
  const bool want = np_lobby_rom_prompt(snap);
  // Held back while a picker is up, since choosing the file is what the picker was opened for.
  if (want && question_may_open(kTitle) && !g_picker.open && !ui_pick_dialog_running()) ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  // Once the game can be launched or the question was dismissed, an open dialog closes itself.
  // EndPopup is still needed, because BeginPopupModal returned true.
  if (!want) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  const char* title = model->title && model->title[0] ? model->title : "this game";
  const char* media = model->media_label && model->media_label[0] ? model->media_label : "ROM";
  char text[512];
  std::snprintf(text, sizeof text,
                T("Every player runs the match from their own copy of %s. Select your %s so the match can start."),
                title, media);
  wrapped(theme->text, text, 520.0f);
  // A path that is set but not verified means a file was chosen and not recognized. The message
  // shows the part after the last '/', or the whole path if there is none.
  if (model->rom_path[0] && !launcher_model_rom_verified(model)) {
    const char* slash = std::strrchr(model->rom_path, '/');
    std::snprintf(text, sizeof text, T("%s is not a recognized copy of %s."), slash ? slash + 1 : model->rom_path, title);
    wrapped(theme->warn, text, 520.0f);
  }
  char select[96];
  std::snprintf(select, sizeof select, T("Select %s…"), media);
  // The dialog is not closed here. It goes away through want once the chosen file lets the game
  // launch.
  if (ImGui::Button(select, ImVec2(180.0f, 0.0f))) lobby_pick_game_rom(model);
  ImGui::SameLine();
  if (ImGui::Button(T("Later"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed()) {
    np_lobby_rom_later();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace

// The order carries the frame: pump the client, report local state, try a pending launch, check
// that the room still exists, then take the snapshot. The dialogs come last, after both panels are
// closed.
void draw_lobby(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  void* user = t->user_data;
  display_combo(model);
  if (t->pump) t->pump(user);
  np_ingest_last_error(model, t);
  const bool on_psx = psx(model);
  // The last argument is -1 here, where the icon's click sends 0 or 1. As this runs on each frame,
  // one of those values would overwrite the player's own choice about the offer.
  if (on_psx && t->set_memcard_offer) t->set_memcard_offer(user, np_local_memcard_has_card(model), -1);
  if (t->set_local_ready) t->set_local_ready(user, launcher_model_can_launch(model) ? 1 : 0);
  if (t->launch_pending && t->launch_pending(user)) np_try_launch(model);
  // The room can end while this view is still shown. np_room_follow changes the view; until it
  // does, a short line is drawn instead of an empty room.
  if (!np_in_room(model)) {
    coloured(theme->text_muted, T("Leaving lobby…"));
    return;
  }
  // The views below point into this object, so it has to live until the tables are drawn.
  LobbySnapshot snap;
  np_lobby_snapshot(model, t, &snap);
  const float avail = ImGui::GetContentRegionAvail().x;
  const bool wide = avail >= 920.0f;
  const ImVec2 top = ImGui::GetCursorPos();
  // Makes the two panels see-through. It is popped before the dialogs, so their own child boxes
  // keep the normal background.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  // Narrow: the side panel goes below, 320 high. In a window too low for
  // both the seats keep room for their title, header and two rows (they
  // scroll within), and the page scrolls down to the panel.
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // Sums a title line, 22 for the header, two rows and four gaps. With a 16 high font and spacing
  // 8 that is 24 + 22 + 84 + 32 = 162.
  const float seats_least = ImGui::GetTextLineHeightWithSpacing() + 22.0f + 2.0f * kSeatRowHeight + 4.0f * spacing;
  // In the narrow layout the seats get what the side panel leaves. At 700 high with spacing 8 that
  // is 372; at 400 it would be 72, so the least height of 162 applies and the page scrolls.
  const float seats_h =
      wide ? 0.0f : std::max(seats_least, ImGui::GetContentRegionAvail().y - (320.0f + spacing));
  // Wide at 1000, the seats take 600 and the side panel starts at 620 with a width of 380, which
  // leaves a gap of 20.
  if (fui_imgui_begin_child("lobby_seats", ImVec2(wide ? avail - 400.0f : 0.0f, seats_h), !wide)) {
    coloured(theme->highlight, T("PLAYERS"));
    ImGui::SameLine();
    char seated[48];
    std::snprintf(seated, sizeof seated, T("  %d / %d seated"), int(snap.seated), int(snap.room_size));
    coloured(theme->text_muted, seated);
    if (model->np_status[0]) wrapped(theme->warn, model->np_status);

    // Three is the most that can be filled: two consoles and the spectators.
    LobbySeatView views[3];
    int32_t count = 0;
    if (snap.link_lobby) {
      views[count++] = {snap.seats, snap.seat_taken, std::min(2, snap.room_size), 0, false, "P"};
      views[count++] = {snap.seats + 2, snap.seat_taken + 2, std::max(0, std::min(2, snap.room_size - 2)), 2, false, "P"};
    } else {
      views[count++] = {snap.seats, snap.seat_taken, snap.room_size, 0, false, "P"};
    }
    const int32_t player_views = count;
    // Added last, and the spectator table further down relies on that when it takes views[count -
    // 1].
    if (snap.spectator_count > 0)
      views[count++] = {snap.spectators, snap.spectator_taken, snap.spectator_count, snap.first_spectator, true, "S"};

    if (snap.link_lobby) {
      coloured(theme->focus, T("DUD-Izur lobby"));
      ImGui::SameLine(0.0f, 0.0f);
      coloured(theme->text_muted, T(" — two linked consoles, 2 players each"));
      ImGui::TextUnformatted(T("Console A — Players 1 & 2"));
      seat_table(model, theme, t, "lobby_players_a", views[0], views, count, snap.is_host);
      ImGui::TextUnformatted(T("Console B — Players 3 & 4"));
      // Console B's rows are labelled P3 and P4.
      LobbySeatView b = views[1];
      seat_table(model, theme, t, "lobby_players_b", b, views, count, snap.is_host);
      const bool b_empty = snap.room_size < 3 || (!snap.seat_taken[2] && (snap.room_size < 4 || !snap.seat_taken[3]));
      if (b_empty)
        coloured(theme->text_muted, T("Console B is empty — the match will start as a standard 2-player race."));
    } else {
      if (snap.spectator_count > 0) coloured(theme->text_muted, T("Players"));
      seat_table(model, theme, t, "lobby_players", views[0], views, count, snap.is_host);
    }
    (void)player_views;

    if (snap.seat_taken[1] && on_psx && t->set_memcard_offer && np_local_memcard_has_card(model) != -1) {
      const FerroxLauncherCNetplayMember& p2 = snap.seats[1];
      const bool guests = !t->guest_memcards_allowed || t->guest_memcards_allowed(user) != 0;
      // Shown under the same conditions that fill the card icon, so the line and the icon agree.
      if (p2.memcard_capable && p2.has_memcard && p2.memcard_offered && guests) {
        char line[192];
        std::snprintf(line, sizeof line, T("P2 (%s) brings their memory card — it is slot 2 for everyone this match."),
                      p2.name);
        coloured(theme->text_muted, line);
      }
    }
    if (snap.spectator_count > 0) {
      coloured(theme->text_muted, T("Spectators"));
      seat_table(model, theme, t, "lobby_spectators", views[count - 1], views, count, snap.is_host);
      for (int32_t i = 0; i < snap.spectator_count; ++i)
        if (snap.spectator_taken[i] && snap.spectators[i].is_host)
          wrapped(theme->text_muted,
                  snap.is_host ? T("You are hosting from the spectator table: you keep save states and the host "
                                   "controls; your controller is not in the game.")
                               : T("The host is spectating and still runs the match."));
    }
    if (on_psx && snap.room_size > 0) bios_lines(theme, snap);
    // 1 means waiting for the answer, and -1 a refusal that stays on screen until OK is pressed. 2
    // is cleared at once without a message.
    const int32_t swap = t->swap_state ? t->swap_state(user) : 0;
    if (swap == 1) {
      coloured(theme->text_muted, T("Waiting for the other player to accept the seat swap…"));
    } else if (swap == -1) {
      coloured(theme->warn, T("That player kept their seat."));
      ImGui::SameLine();
      if (small_button("OK##swapres") && t->clear_swap_state) t->clear_swap_state(user);
    } else if (swap == 2 && t->clear_swap_state) {
      t->clear_swap_state(user);
    }
    const double now = ImGui::GetTime();
    if (now < s_swap_decline_until) {
      char line[96];
      // Adding one rounds the rest up: with 0.4 seconds left it says 1, so the countdown does not
      // show 0 while requests are still being declined.
      std::snprintf(line, sizeof line, T("Declining seat requests for another %d s."),
                    int(s_swap_decline_until - now) + 1);
      coloured(theme->text_muted, line);
    }
    if (snap.is_host && (t->move_member || t->kick_member))
      coloured(theme->text_muted, snap.spectator_count > 0 ? T("Drag a row to move a player; drag between the tables "
                                                               "to move somebody in or out of play.")
                                                           : T("Drag a row to move a player to another seat."));
  }
  ImGui::EndChild();
  // Wide, the cursor goes back up to the top of the seats to put the panel beside them. Narrow, it
  // stays where the seats ended and the panel falls below.
  if (wide) ImGui::SetCursorPos(ImVec2(top.x + avail - 380.0f, top.y));
  if (fui_imgui_begin_child("lobby_side", ImVec2(wide ? 380.0f : 0.0f, wide ? 0.0f : 320.0f), false)) {
    if (t->send_chat && t->chat_count && t->get_chat) {
      // Chat needs all three callbacks, as the panel gets them together; if one is missing, the
      // plain note is shown instead.
      const ChatPanelIo io{user, t->send_chat, t->chat_count, t->get_chat};
      draw_chat_panel(model, theme, io, "lobby_chat", "CHAT", "Say hello — everyone in the room sees this.",
                      "Message the lobby…", "Chat is not available in this room.", &model->np_lobby_chat);
    } else {
      coloured(theme->highlight, "CHAT");
      wrapped(theme->text_muted, T("This build does not have lobby chat."));
    }
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();

  draw_netplay_lobby_settings_modal(model, theme);
  // Comes before the ROM dialog so that a waiting swap request gets the first chance to open when
  // no question is up.
  swap_dialog(model, theme, t, snap);
  rom_dialog(model, theme, snap);
  if (!draw_lobby_mods_popup(model, theme, t, snap.is_host)) return;
  // Mod files are asked for only after the game itself can be launched, so the player is not faced
  // with both requests at once.
  if (!snap.local_not_ready) draw_lobby_mod_files_popup(model, theme, t, snap.is_host);
}
