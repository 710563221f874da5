// Input scripts: the parser of the script file, the per-frame tick and the
// queries the frame input and the frame loop make.
//
// Sections: module state; words, numbers, buttons and paths; the keyword
// table and one line's directive; loading; the tick; queries and takes.
//
// Every line is checked whole before anything of it is kept: a line longer
// than the reader's 255 characters, words beyond the directive's arguments,
// a number word with other characters in it, an address above $FFFFFF, a
// value wider than its directive, an exit code outside 0..255 and a path
// that leaves the user folder are refused with the line, never cut short.
#include "runtime/state/input_script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/host/host_services.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/input_script_internal.h"

namespace {

// ---- Module state ------------------------------------------------------------

enum : int32_t { BUTTONS = 8 };

InputScriptDirective s_ops[INPUT_SCRIPT_MAX_DIRECTIVES];
int32_t s_op_count;
int32_t s_pc;
uint64_t s_wait_until_frame;
bool s_active;
int32_t s_parse_player;  // PLAYER's selection while parsing, 0-5
uint8_t s_held_mask[INPUT_SCRIPT_PLAYERS];
bool s_players_used[INPUT_SCRIPT_PLAYERS];
uint64_t s_press_until[INPUT_SCRIPT_PLAYERS][BUTTONS];  // release frame, 0 = no timer
char s_pending_screenshot[INPUT_SCRIPT_PATH];
char s_pending_save_state[INPUT_SCRIPT_PATH];
char s_pending_load_state[INPUT_SCRIPT_PATH];
char s_pending_ram_dump[INPUT_SCRIPT_PATH];
char s_pending_vram_dump[INPUT_SCRIPT_PATH];
uint32_t s_pending_restart_game;  // 0 = none
// The source line of each pending request, by kind (ISK_SCREENSHOT ..
// ISK_DUMP_VRAM), and the kind and line of the request taken last.
int32_t s_pending_line[ISK_DUMP_VRAM + 1];
int32_t s_taken_kind;
int32_t s_taken_line;
bool s_exit_pending;
int32_t s_exit_code;

void reset_state(void) {
  memset(s_ops, 0, sizeof s_ops);
  s_op_count = 0;
  s_pc = 0;
  s_wait_until_frame = 0;
  s_active = false;
  s_parse_player = 0;
  memset(s_held_mask, 0, sizeof s_held_mask);
  memset(s_players_used, 0, sizeof s_players_used);
  memset(s_press_until, 0, sizeof s_press_until);
  s_pending_screenshot[0] = 0;
  s_pending_save_state[0] = 0;
  s_pending_load_state[0] = 0;
  s_pending_ram_dump[0] = 0;
  s_pending_vram_dump[0] = 0;
  s_pending_restart_game = 0;
  memset(s_pending_line, 0, sizeof s_pending_line);
  s_taken_kind = 0;
  s_taken_line = 0;
  s_exit_pending = false;
  s_exit_code = 0;
}

// ---- Words, numbers, buttons and paths -------------------------------------------

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits of base from text to its end, at least one, the value at most
// UINT32_MAX.
bool digits(const char* text, uint32_t base, uint32_t* out) {
  if (!text[0]) return false;
  uint64_t value = 0;
  for (const char* p = text; *p; ++p) {
    const int d = hex_digit(*p);
    if (d < 0 || uint32_t(d) >= base) return false;
    value = value * base + uint32_t(d);
    if (value > 0xFFFFFFFFull) return false;
  }
  *out = uint32_t(value);
  return true;
}

bool hex_prefix(const char* text) { return text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }

// Hexadecimal with an optional "0x", the whole word.
bool parse_hex(const char* word, uint32_t* out) { return digits(hex_prefix(word) ? word + 2 : word, 16, out); }

// A C-style unsigned integer, the whole word: "0x" hexadecimal, a leading
// "0" octal, else decimal.
bool parse_int(const char* word, uint32_t* out) {
  if (hex_prefix(word)) return digits(word + 2, 16, out);
  if (word[0] == '0' && word[1]) return digits(word + 1, 8, out);
  return digits(word, 10, out);
}

bool same_text(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
    if (x != *b) return false;
  }
  return *a == *b;
}

// The button's GenesisPadBits bit, 0 for an unknown name.
uint8_t button_bit(const char* word) {
  static const struct {
    const char* name;
    uint8_t bit;
  } kButtons[] = {{"UP", 0x01}, {"DOWN", 0x02}, {"LEFT", 0x04}, {"RIGHT", 0x08},
                  {"B", 0x10},  {"C", 0x20},    {"A", 0x40},    {"START", 0x80}};
  for (const auto& b : kButtons)
    if (same_text(word, b.name)) return b.bit;
  return 0;
}

// Why a path does not stay in the user folder, or null when it does: an
// absolute one ("/", "\" or a drive letter and ":") is refused as absolute
// wherever it points, a relative one with a ".." component as outside.
const char* user_folder_refusal(const char* path) {
  const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
  if (path[0] == '/' || path[0] == '\\' || drive) return "is absolute; name it relative to the user folder";
  for (const char* p = path; *p;) {
    const char* end = p;
    while (*end && *end != '/' && *end != '\\') ++end;
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return "is outside the user folder";
    p = *end ? end + 1 : end;
  }
  return nullptr;
}

bool inside_user_folder(const char* path) { return user_folder_refusal(path) == nullptr; }

// ---- The keyword table and one line's directive ----------------------------------

enum : int32_t { KIND_PLAYER = -1 };

struct Keyword {
  const char* name;
  int32_t kind;
  int32_t min_words;  // with the keyword
  int32_t max_words;
};

const Keyword kKeywords[] = {
    {"PLAYER", KIND_PLAYER, 2, 2},
    {"WAIT", ISK_WAIT, 2, 2},
    {"HOLD", ISK_HOLD, 2, 2},
    {"RELEASE", ISK_RELEASE, 1, 2},
    {"PRESS", ISK_PRESS, 3, 3},
    {"ASSERT_RAM8", ISK_ASSERT_RAM8, 3, 3},
    {"WAIT_RAM8", ISK_WAIT_RAM8, 3, 3},
    {"ASSERT_RAM16", ISK_ASSERT_RAM16, 3, 3},
    {"WAIT_RAM16", ISK_WAIT_RAM16, 3, 3},
    {"WRITE_RAM8", ISK_WRITE_RAM8, 3, 3},
    {"WRITE_RAM16", ISK_WRITE_RAM16, 3, 3},
    {"WRITE_RAM32", ISK_WRITE_RAM32, 3, 3},
    {"WRITE_CPU_A7", ISK_WRITE_CPU_A7, 2, 2},
    {"RESTART_GAME", ISK_RESTART_GAME, 2, 2},
    {"SCREENSHOT", ISK_SCREENSHOT, 1, 2},
    {"SAVE_STATE", ISK_SAVE_STATE, 2, 2},
    {"LOAD_STATE", ISK_LOAD_STATE, 2, 2},
    {"DUMP_RAM", ISK_DUMP_RAM, 2, 2},
    {"DUMP_VRAM", ISK_DUMP_VRAM, 2, 2},
    {"EXIT", ISK_EXIT, 1, 2},
};

// Largest value each RAM directive's value may take.
uint32_t value_limit(int32_t kind) {
  switch (kind) {
    case ISK_ASSERT_RAM8:
    case ISK_WAIT_RAM8:
    case ISK_WRITE_RAM8: return 0xFFu;
    case ISK_ASSERT_RAM16:
    case ISK_WAIT_RAM16:
    case ISK_WRITE_RAM16: return 0xFFFFu;
    default: return 0xFFFFFFFFu;
  }
}

const char* kind_name(int32_t kind) {
  for (const Keyword& k : kKeywords)
    if (k.kind == kind) return k.name;
  return "?";
}

bool guest_address(const char* word, uint32_t* out) { return parse_hex(word, out) && *out <= 0xFFFFFFu; }

bool store_path(InputScriptDirective* op, const char* word) {
  if (!inside_user_folder(word) || strlen(word) >= sizeof op->path) return false;
  snprintf(op->path, sizeof op->path, "%s", word);
  return true;
}

// Parses the cleaned, non-empty line (changed in place) into s_ops[s_op_count]
// or the PLAYER selection. False for a malformed line, with nothing kept.
bool parse_line(char* text, int32_t line) {
  char* words[4];
  int32_t n = 0;
  for (char* p = text; *p && n < 4;) {
    while (is_space(*p)) ++p;
    if (!*p) break;
    words[n++] = p;
    while (*p && !is_space(*p)) ++p;
    if (*p) *p++ = 0;
  }
  const Keyword* keyword = nullptr;
  for (const Keyword& k : kKeywords)
    if (same_text(words[0], k.name)) keyword = &k;
  if (!keyword || n < keyword->min_words || n > keyword->max_words) return false;

  if (keyword->kind == KIND_PLAYER) {
    if (words[1][0] < '1' || words[1][0] > '6' || words[1][1]) return false;
    s_parse_player = words[1][0] - '1';
    s_players_used[s_parse_player] = true;
    return true;
  }

  InputScriptDirective op = {};
  op.kind = keyword->kind;
  op.line = line;
  switch (op.kind) {
    case ISK_WAIT:
      if (!parse_int(words[1], &op.arg0)) return false;
      break;
    case ISK_HOLD:
    case ISK_RELEASE:
    case ISK_PRESS:
      op.arg0 = uint32_t(s_parse_player);
      op.buttons = n >= 2 ? button_bit(words[1]) : 0xFF;  // RELEASE alone: all eight
      if (!op.buttons) return false;
      if (op.kind == ISK_PRESS && !parse_int(words[2], &op.arg1)) return false;
      break;
    case ISK_WRITE_CPU_A7:
    case ISK_RESTART_GAME:
      if (!guest_address(words[1], &op.arg0)) return false;
      // A stack pointer the 68000 can push to; a restart where the running
      // program has an instruction.
      if (op.kind == ISK_WRITE_CPU_A7 && (op.arg0 & 1)) return false;
      if (op.kind == ISK_RESTART_GAME && (op.arg0 == 0 || !glue_code_runnable(op.arg0))) return false;
      break;
    case ISK_SCREENSHOT:
      if (!store_path(&op, n >= 2 ? words[1] : "screenshot.png")) return false;
      break;
    case ISK_SAVE_STATE:
    case ISK_LOAD_STATE:
    case ISK_DUMP_RAM:
    case ISK_DUMP_VRAM:
      if (!store_path(&op, words[1])) return false;
      break;
    case ISK_EXIT:
      if (n >= 2 && (!parse_int(words[1], &op.arg0) || op.arg0 > 255)) return false;
      break;
    default:  // the seven RAM directives
      if (!guest_address(words[1], &op.arg0) || !parse_hex(words[2], &op.arg1) || op.arg1 > value_limit(op.kind))
        return false;
      break;
  }
  if (op.kind == ISK_HOLD || op.kind == ISK_PRESS) s_players_used[op.arg0] = true;
  s_ops[s_op_count++] = op;
  return true;
}

// ---- Loading ------------------------------------------------------------------------

enum : int32_t { LINE_BUFFER = INPUT_SCRIPT_LINE_MAX + 2 };

// One line without its ending into buffer (at most 255 characters kept).
// False at the end of the file. *malformed when the line is longer than 255
// characters (a "\r" before the "\n" not counted) or holds a NUL byte.
bool read_line(FILE* file, char* buffer, bool* malformed) {
  int32_t length = 0;
  int32_t total = 0;
  bool nul = false;
  int c;
  while ((c = getc(file)) != EOF && c != '\n') {
    if (c == 0) nul = true;
    if (length < LINE_BUFFER - 1) buffer[length++] = char(c);
    ++total;
  }
  if (c == EOF && total == 0) return false;
  buffer[length] = 0;
  if (total > 0 && length == total && buffer[length - 1] == '\r') --total;
  *malformed = nul || total > INPUT_SCRIPT_LINE_MAX;
  if (length > INPUT_SCRIPT_LINE_MAX) buffer[INPUT_SCRIPT_LINE_MAX] = 0;
  return true;
}

// The comment cut off and the white space around the rest removed.
char* clean_line(char* buffer) {
  if (char* hash = strchr(buffer, '#')) *hash = 0;
  size_t end = strlen(buffer);
  while (end > 0 && is_space(buffer[end - 1])) buffer[--end] = 0;
  char* start = buffer;
  while (is_space(*start)) ++start;
  return start;
}

int parse_file(FILE* file, const char* path) {
  char buffer[LINE_BUFFER];
  int32_t line = 0;
  bool malformed = false;
  while (read_line(file, buffer, &malformed)) {
    ++line;
    char* text = clean_line(buffer);
    if (!text[0] && !malformed) continue;
    if (s_op_count >= INPUT_SCRIPT_MAX_DIRECTIVES) {
      fprintf(stderr, "input_script: too many directives (>%d)\n", int(INPUT_SCRIPT_MAX_DIRECTIVES));
      return 0;
    }
    char shown[LINE_BUFFER];
    snprintf(shown, sizeof shown, "%s", text);
    if (malformed || !parse_line(text, line)) {
      fprintf(stderr, "input_script: parse error at line %d of %s: %s\n", line, path, shown);
      return 0;
    }
  }
  return 1;
}

// ---- The tick -------------------------------------------------------------------------

void set_buttons(int32_t player, uint8_t buttons, uint64_t until) {
  for (int32_t b = 0; b < BUTTONS; ++b) {
    const uint8_t bit = uint8_t(1u << b);
    if (!(buttons & bit)) continue;
    if (until) {
      s_held_mask[player] |= bit;
    } else {
      s_held_mask[player] &= uint8_t(~bit);
    }
    s_press_until[player][b] = until;
  }
}

[[noreturn]] void assertion_failed(const InputScriptDirective& op, uint32_t got, uint64_t frame) {
  char text[160];
  if (op.kind == ISK_ASSERT_RAM8) {
    snprintf(text, sizeof text, "input_script line %d: ASSERT_RAM8 $%06X expected $%02X got $%02X", op.line, op.arg0,
             op.arg1 & 0xFFu, got);
  } else {
    snprintf(text, sizeof text, "input_script line %d: ASSERT_RAM16 $%06X expected $%04X got $%04X", op.line,
             op.arg0, op.arg1 & 0xFFFFu, got);
  }
  crash_report_dump_persistent(text, &g_cpu, op.arg0, 0, frame);
  // The recording of the failing run reaches the disk.
  genesis_replay_shutdown();
  exit(3);
}

char* pending_path(int32_t kind) {
  switch (kind) {
    case ISK_SCREENSHOT: return s_pending_screenshot;
    case ISK_SAVE_STATE: return s_pending_save_state;
    case ISK_LOAD_STATE: return s_pending_load_state;
    case ISK_DUMP_RAM: return s_pending_ram_dump;
    default: return s_pending_vram_dump;
  }
}

bool take_path(int32_t kind, char* buffer, size_t size) {
  char* pending = pending_path(kind);
  if (!pending[0]) return false;
  if (buffer && size) snprintf(buffer, size, "%s", pending);
  pending[0] = 0;
  s_taken_kind = kind;
  s_taken_line = s_pending_line[kind];
  return true;
}

}  // namespace

const InputScriptDirective* input_script_directives(int32_t* count) {
  if (count) *count = s_op_count;
  return s_ops;
}

int input_script_load(const char* path) {
  reset_state();
  if (!path) path = "";
  if (const char* refusal = user_folder_refusal(path)) {
    fprintf(stderr, "input_script: '%s' %s\n", path, refusal);
    return 0;
  }
  char full[1024] = "";
  const int resolved = resolve_runner_path(path, full, sizeof full);
  // Regular files only: a FIFO would stall the start, a device never end.
  FILE* file = resolved ? platform_file_read_stream(full, 0) : nullptr;
  const int open_error = file ? 0 : errno;
  const int parsed = file ? parse_file(file, full) : 0;
  const int unreadable = !file || ferror(file);
  if (file) fclose(file);
  if (!file && resolved && open_error == EINVAL) fprintf(stderr, "input_script: '%s' is not a regular file\n", full);
  if (unreadable) fprintf(stderr, "input_script: cannot open '%s'\n", resolved ? full : path);
  if (unreadable || !parsed) {
    reset_state();
    return 0;
  }
  s_active = true;
  fprintf(stderr, "input_script: loaded %d directives from %s\n", s_op_count, full);
  return 1;
}

void input_script_tick(uint64_t frame, uint8_t (*read8)(uint32_t), uint16_t (*read16)(uint32_t),
                       void (*write8)(uint32_t, uint8_t), void (*write16)(uint32_t, uint16_t),
                       void (*write32)(uint32_t, uint32_t)) {
  if (!s_active) return;
  for (int32_t p = 0; p < INPUT_SCRIPT_PLAYERS; ++p)
    for (int32_t b = 0; b < BUTTONS; ++b)
      if (s_press_until[p][b] && s_press_until[p][b] <= frame) {
        s_held_mask[p] &= uint8_t(~(1u << b));
        s_press_until[p][b] = 0;
      }
  if (frame < s_wait_until_frame) return;

  const unsigned long long f = frame;
  while (s_pc < s_op_count) {
    const InputScriptDirective& op = s_ops[s_pc];
    const int32_t player = int32_t(op.arg0 % INPUT_SCRIPT_PLAYERS);  // of HOLD, RELEASE and PRESS
    switch (op.kind) {
      case ISK_WAIT:
        ++s_pc;
        s_wait_until_frame = frame + op.arg0;
        if (frame < s_wait_until_frame) return;
        continue;
      case ISK_HOLD:
        s_held_mask[player] |= op.buttons;
        for (int32_t b = 0; b < BUTTONS; ++b)
          if (op.buttons & (1u << b)) s_press_until[player][b] = 0;
        break;
      case ISK_RELEASE: set_buttons(player, op.buttons, 0); break;
      case ISK_PRESS: set_buttons(player, op.buttons, op.arg1 ? frame + op.arg1 : 0); break;
      case ISK_ASSERT_RAM8:
      case ISK_WAIT_RAM8: {
        const uint32_t got = read8 ? read8(op.arg0) : 0;
        if (got != (op.arg1 & 0xFFu)) {
          if (op.kind == ISK_WAIT_RAM8) return;
          assertion_failed(op, got, frame);
        }
        break;
      }
      case ISK_ASSERT_RAM16:
      case ISK_WAIT_RAM16: {
        const uint32_t got = read16 ? read16(op.arg0) : 0;
        if (got != (op.arg1 & 0xFFFFu)) {
          if (op.kind == ISK_WAIT_RAM16) return;
          assertion_failed(op, got, frame);
        }
        break;
      }
      case ISK_WRITE_RAM8:
        if (write8) {
          write8(op.arg0, uint8_t(op.arg1));
          genesis_replay_guest_write(op.arg0, op.arg1, 1);
        }
        fprintf(stderr, "[input_script] WRITE_RAM8 at frame %llu ($%06X=$%02X)\n", f, op.arg0, op.arg1 & 0xFFu);
        break;
      case ISK_WRITE_RAM16:
        if (write16) {
          write16(op.arg0, uint16_t(op.arg1));
          genesis_replay_guest_write(op.arg0, op.arg1, 2);
        }
        fprintf(stderr, "[input_script] WRITE_RAM16 at frame %llu ($%06X=$%04X)\n", f, op.arg0, op.arg1 & 0xFFFFu);
        break;
      case ISK_WRITE_RAM32:
        if (write32) {
          write32(op.arg0, op.arg1);
          genesis_replay_guest_write(op.arg0, op.arg1, 4);
        }
        fprintf(stderr, "[input_script] WRITE_RAM32 at frame %llu ($%06X=$%08X)\n", f, op.arg0, op.arg1);
        break;
      case ISK_WRITE_CPU_A7:
        g_cpu.a[7] = op.arg0;
        genesis_replay_guest_a7(op.arg0);
        fprintf(stderr, "[input_script] WRITE_CPU_A7 at frame %llu ($%06X)\n", f, op.arg0);
        break;
      case ISK_RESTART_GAME:
        s_pending_restart_game = op.arg0;
        fprintf(stderr, "[input_script] RESTART_GAME requested at frame %llu (pc=$%06X)\n", f, op.arg0);
        break;
      case ISK_EXIT:
        s_exit_pending = true;
        s_exit_code = int32_t(op.arg0);
        fprintf(stderr, "[input_script] EXIT %d at frame %llu\n", s_exit_code, f);
        ++s_pc;
        return;
      default: {  // the five path requests; a later one replaces one not yet taken
        char* pending = pending_path(op.kind);
        snprintf(pending, INPUT_SCRIPT_PATH, "%s", op.path);
        s_pending_line[op.kind] = op.line;
        fprintf(stderr, "[input_script] %s requested at frame %llu (path=%s)\n", kind_name(op.kind), f, op.path);
        break;
      }
    }
    ++s_pc;
  }
}

// ---- Queries and takes ------------------------------------------------------------------

bool input_script_active(void) { return s_active; }

uint8_t input_script_player_mask(int player) {
  return s_active && player >= 0 && player < INPUT_SCRIPT_PLAYERS ? s_held_mask[player] : 0;
}

bool input_script_player_used(int player) {
  return player >= 0 && player < INPUT_SCRIPT_PLAYERS && s_players_used[player];
}

uint8_t input_script_held_mask(void) { return s_held_mask[0]; }

bool input_script_take_screenshot(char* buffer, size_t size) { return take_path(ISK_SCREENSHOT, buffer, size); }
bool input_script_take_save_state(char* buffer, size_t size) { return take_path(ISK_SAVE_STATE, buffer, size); }
bool input_script_take_load_state(char* buffer, size_t size) { return take_path(ISK_LOAD_STATE, buffer, size); }
bool input_script_take_ram_dump(char* buffer, size_t size) { return take_path(ISK_DUMP_RAM, buffer, size); }
bool input_script_take_vram_dump(char* buffer, size_t size) { return take_path(ISK_DUMP_VRAM, buffer, size); }

bool input_script_take_restart_game(uint32_t* address) {
  if (!s_pending_restart_game) return false;
  if (address) *address = s_pending_restart_game;
  s_pending_restart_game = 0;
  return true;
}

void input_script_request_failed(uint64_t frame) {
  fprintf(stderr, "input_script: line %d: %s failed at frame %llu\n", s_taken_line, kind_name(s_taken_kind),
          static_cast<unsigned long long>(frame));
}

bool input_script_unfinished(uint64_t frame) {
  if (!s_active || s_exit_pending || s_pc >= s_op_count) return false;
  fprintf(stderr, "input_script: ended at frame %llu before line %d\n", static_cast<unsigned long long>(frame),
          s_ops[s_pc].line);
  return true;
}

bool input_script_should_exit(void) { return s_exit_pending; }
int32_t input_script_exit_code(void) { return s_exit_code; }

bool input_script_mutates_state(void) {
  for (int32_t i = 0; i < s_op_count; ++i) {
    switch (s_ops[i].kind) {
      case ISK_WRITE_RAM8:
      case ISK_WRITE_RAM16:
      case ISK_WRITE_RAM32:
      case ISK_WRITE_CPU_A7:
      case ISK_RESTART_GAME:
      case ISK_SAVE_STATE:
      case ISK_LOAD_STATE: return true;
      default: break;
    }
  }
  return false;
}
