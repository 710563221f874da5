#include "tests/launcher/fake_netplay.h"

#include <cstdio>

namespace {

FakeNet* net(void* user) { return static_cast<FakeNet*>(user); }

void note(void* user, const std::string& line) {
  std::printf("[fake-net] %s\n", line.c_str());
  std::fflush(stdout);
  net(user)->journal.push_back(line);
}

const char* text_or_null(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

FakeNet::FakeNet() {
  table.user_data = this;
  table.last_error = [](void* u) -> const char* {
    note(u, "last_error");
    return net(u)->last_error.c_str();
  };
  table.clear_error = [](void* u) {
    note(u, "clear_error");
    net(u)->last_error.clear();
  };
  table.relay_flag = [](void* u, int32_t which) {
    note(u, "relay_flag " + std::to_string(which));
    return net(u)->relay_flag;
  };
  table.automatch_error = [](void* u) -> const char* {
    note(u, "automatch_error");
    return text_or_null(net(u)->automatch_error);
  };
  table.connected = [](void* u) {
    note(u, "connected");
    return net(u)->connected;
  };
  table.pump = [](void* u) { note(u, "pump"); };
  table.online_available = [](void* u) {
    note(u, "online_available");
    return net(u)->online_available;
  };
  table.sign_in = [](void* u) {
    note(u, "sign_in");
    return net(u)->sign_in_result;
  };
  table.sign_in_state = [](void* u) {
    note(u, "sign_in_state");
    return net(u)->sign_in_state;
  };
  table.sign_in_error = [](void* u) -> const char* {
    note(u, "sign_in_error");
    return text_or_null(net(u)->sign_in_error);
  };
  table.account_name = [](void* u) -> const char* {
    note(u, "account_name");
    return text_or_null(net(u)->account_name);
  };
  table.account_handle = [](void* u) -> const char* {
    note(u, "account_handle");
    return text_or_null(net(u)->account_handle);
  };
  table.sign_out = [](void* u) {
    note(u, "sign_out");
    net(u)->sign_in_state = 3;
  };
  table.set_account_name = [](void* u, const char* name) {
    note(u, std::string("set_account_name ") + name);
    return net(u)->set_account_name_result;
  };
  table.name_rejected = [](void* u, const char* name) {
    note(u, std::string("name_rejected ") + name);
    for (const std::string& r : net(u)->rejected_names)
      if (r == name) return 1;
    return 0;
  };
  table.set_player_name = [](void* u, const char* name) { note(u, std::string("set_player_name ") + name); };
  table.set_blocked = [](void* u, const char* ids) { note(u, std::string("set_blocked ") + ids); };
  table.report_message = [](void* u, const char* const* ids, int32_t count, int32_t reason, const char* text) {
    std::string line = "report_message";
    for (int32_t i = 0; i < count; ++i) line += std::string(" ") + ids[i];
    note(u, line + " " + std::to_string(reason) + " " + (text ? text : ""));
    return 0;
  };
}

std::vector<std::string> FakeNet::calls(const std::string& entry) const {
  std::vector<std::string> out;
  for (const std::string& line : journal)
    if (line == entry || line.compare(0, entry.size() + 1, entry + " ") == 0) out.push_back(line);
  return out;
}
