// The feedback replay recorder, and the entry of every replay call (playback
// is the other half, replay_playback.cpp).
//
// Sections: state and failure; the budget, lines and attachments; effective
// mods; start of recording; per frame; riziderazus and other events;
// shutdown and accessors.
#include "runtime/state/diagnostic_replay.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/ferrox_mod_provider.h"
#include "platform/files.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/sim_step.h"
#include "runtime/state/diagnostic_replay_internal.h"
#include "runtime/state/rb_state.h"
#include "runtime/state/replay_writer.h"
#include "runtime/state/runtime_evidence.h"

// ---- State and failure --------------------------------------------------------------

ReplayModule g_replay_module;

namespace {

// The state is one global shared with the playback half, so both see the same failed, active and
// pending flags.
ReplayModule& s = g_replay_module;

const char k_text_limit[] = "64 MiB input history limit reached; restart the game for another report";
const char k_history_limit[] = "input history limit reached";
const char k_attachment_limit[] = "bounded state attachment limit reached";

// The writer's refusal: its error text, or the generic one.
const char* writer_reason(void) {
  const char* text = GenesisReplayWriterError(s.writer);
  return text ? text : "recording failed";
}

}  // namespace

void replay_fail(const char* reason) { replay_fail_at(nullptr, 0, reason); }

// Only the first failure is printed; later ones, often its consequences, just repeat the flag
// changes. Clearing active makes write_line and attach refuse from here on, and clearing pending
// makes genesis_replay_end skip the open frame. The writer stays allocated until
// genesis_replay_shutdown.
void replay_fail_at(const char* file, uint32_t line, const char* reason) {
  if (!s.failed) {
    if (line)
      fprintf(stderr, "[feedback-replay] %s:%u: %s\n", file ? file : s.path, line, reason);
    else
      fprintf(stderr, "[feedback-replay] %s: %s\n", file ? file : s.path, reason);
  }
  s.failed = 1;
  s.active = 0;
  s.pending = 0;
}

void replay_keep_folder(const char* folder) {
  snprintf(s.folder, sizeof s.folder, "%s", folder);
  // Trailing separators go so that "/logs" can be appended; "saves//" becomes "saves". The n > 1
  // test keeps a lone "/" as the root instead of turning it into an empty path.
  size_t n = strlen(s.folder);
  while (n > 1 && (s.folder[n - 1] == '/' || s.folder[n - 1] == '\\')) s.folder[--n] = 0;
}

// ---- The budget, lines and attachments -------------------------------------------

namespace {

// Counts bytes against the text budget only if they fit; reaching the limit exactly is allowed,
// and a refused amount leaves the total as it was.
bool charge(uint64_t bytes) {
  if (s.text_bytes + bytes > REPLAY_TEXT_LIMIT) return false;
  s.text_bytes += bytes;
  return true;
}

// An I, K, R, A, L, W, P or E line (with its line feed). 1 when queued.
int write_line(const char* line) {
  // An inactive recorder refuses quietly, so callers need no test of their own. The budget and
  // writer failures below end the recording through replay_fail.
  if (!s.active) return 0;
  if (!charge(strlen(line))) {
    replay_fail(k_text_limit);
    return 0;
  }
  if (!GenesisReplayWriterLine(s.writer, line)) {
    replay_fail(writer_reason());
    return 0;
  }
  return 1;
}

// Bytes for ".sav" and their S line; the writer copies them. 1 when queued.
int attach(const void* bytes, uint64_t length) {
  if (!s.active) return 0;
  // The S line is not formatted here, so a fixed charge stands for its text. The attached bytes
  // have their own budget, state_bytes.
  if (!charge(REPLAY_HASH_CHARGE)) {
    replay_fail(k_history_limit);
    return 0;
  }
  // Two bounds: one for this attachment and one for the sum of all so far. Both are tested before
  // the total grows.
  if (length > REPLAY_ATTACHMENT_LIMIT || s.state_bytes + length > REPLAY_STATE_LIMIT) {
    replay_fail(k_attachment_limit);
    return 0;
  }
  s.state_bytes += length;
  if (!GenesisReplayWriterSnapshot(s.writer, bytes, length)) {
    replay_fail(writer_reason());
    return 0;
  }
  return 1;
}

// ---- Effective mods -------------------------------------------------------------------

// The ".mods.txt" text under construction.
struct ModsText {
  // Characters written so far, without the terminating zero; 0 at the end means no feature added a
  // line.
  size_t length;
  // Once false it stays false and add_line does nothing more, so callers may add several lines and
  // test it once.
  bool ok;
};

// Tabs separate the fields and line ends separate the records, so a field holding one of them
// could not be read back.
bool plain(const char* field) { return !strpbrk(field, "\t\r\n"); }

// Appends one line of tab-separated fields (a null-terminated list), each
// checked for tabs, CR and LF.
void add_line(ModsText* t, const char* kind, ...) {
  if (!t->ok) return;
  char* out = s.effective;
  auto put = [&](const char* text) {
    const size_t n = strlen(text);
    // The >= leaves room for the terminating zero: at length 16,380 three more characters fit and
    // four do not. An overflow fails the whole text instead of cutting it.
    if (t->length + n >= REPLAY_EFFECTIVE_BYTES) {
      t->ok = false;
      return;
    }
    memcpy(out + t->length, text, n);
    t->length += n;
    out[t->length] = 0;
  };
  put(kind);
  va_list fields;
  va_start(fields, kind);
  // A null pointer is the only end mark, so each call must pass nullptr last, and a null field
  // would silently end the line early.
  for (const char* f = va_arg(fields, const char*); f && t->ok; f = va_arg(fields, const char*)) {
    if (!plain(f)) t->ok = false;
    put("\t");
    put(f);
  }
  va_end(fields);
  put("\n");
}

// The provider fills fixed arrays, so the last byte is forced to zero before strlen or strpbrk run
// over them. A completely full array loses its last character.
template <size_t N>
void terminate(char (&text)[N]) {
  text[N - 1] = 0;
}

// One enabled feature: its resources' P lines, its options' O lines, its F line.
bool capture_feature(const FerroxLauncherCModProvider* p, FerroxLauncherCModFeature& f, ModsText* t) {
  terminate(f.id);
  terminate(f.package_id);
  // A provider without resource_count has no resources, but a positive count without resource_get
  // is a failure, since the listing would be incomplete.
  const int32_t resources = p->resource_count ? p->resource_count(p->user, f.package_id, f.id) : 0;
  if (resources < 0 || (resources > 0 && !p->resource_get)) return false;
  for (int32_t i = 0; i < resources; ++i) {
    // Zeroed first, so a member the provider leaves alone reads as an empty string.
    FerroxLauncherCModResource r = {};
    if (!p->resource_get(p->user, f.package_id, f.id, i, &r)) return false;
    terminate(r.id);
    terminate(r.path);
    if (r.path[0]) add_line(t, "P", f.package_id, f.id, r.id, r.path, nullptr);
  }
  if (f.option_count < 0 || (f.option_count > 0 && !p->option_get)) return false;
  for (int32_t i = 0; i < f.option_count; ++i) {
    FerroxLauncherCModOption o = {};
    if (!p->option_get(p->user, f.package_id, f.id, i, &o)) return false;
    terminate(o.key);
    terminate(o.value);
    if (!o.value[0]) return false;
    add_line(t, "O", f.package_id, f.id, o.key, o.value, nullptr);
  }
  // The F line comes last, so a reader going in order meets the feature's resources and options
  // before the line that enables it.
  add_line(t, "F", f.package_id, f.id, "1", nullptr);
  return t->ok;
}

// A null provider, or one without the two feature calls, counts as having no features. A failing
// call rejects the whole capture and may leave partial text behind, which genesis_replay_mods
// clears.
int capture_mods(const FerroxLauncherCModProvider* p) {
  ModsText t = {0, true};
  if (p && p->feature_count && p->feature_get) {
    const int32_t count = p->feature_count(p->user);
    if (count < 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
      FerroxLauncherCModFeature f = {};
      if (!p->feature_get(p->user, i, &f)) return 0;
      if (f.enabled && !capture_feature(p, f, &t)) return 0;
    }
  }
  // With no enabled feature the text still gets one line, so a successful capture is not empty.
  if (t.length == 0) add_line(&t, "(none)", nullptr);
  return t.ok ? 1 : 0;
}

// ---- Start of recording -----------------------------------------------------------

// The settings of a playback's isolated per-user folder: windowed, no
// launcher, no rewind, no recording, the recorded video and audio choices.
void format_config(char* out, size_t cap) {
  const AppConfig& c = g_app_config;
  snprintf(out, cap,
           "[video]\nwindow_scale = %d\nfullscreen = 0\nlinear_filter = %d\nwidescreen = %d\n"
           "widescreen_cells = %d\npresentation_rate = %d\n[audio]\nvolume = %d\nbypass_filter = %d\n"
           "[launcher]\nskip_launcher = 1\n[rewind]\nenabled = 0\n[mods.widescreen]\nenabled = %d\naspect = %s\n"
           "[mods.diagnostics]\nenabled = 0\n",
           c.window_scale, c.linear_filter, c.widescreen, c.widescreen_cells, c.presentation_rate, c.volume,
           c.bypass_filter, c.mod_widescreen_enabled, app_config_aspect_mode(c.mod_widescreen_aspect));
}

// The game's startup context behind replay_metadata: an A line and its bytes.
void attach_context(void) {
  // The hook is called twice: with a null buffer for the length, then to fill it. A second answer
  // that differs from the first means the context changed or failed, and the recording ends.
  const uint64_t length = g_game_spec.replay_metadata(nullptr, 0, 0);
  uint8_t* bytes = length >= 1 && length <= REPLAY_ATTACHMENT_LIMIT
                       ? static_cast<uint8_t*>(calloc(1, size_t(length)))
                       : nullptr;
  if (!bytes || g_game_spec.replay_metadata(bytes, length, 0) != length) {
    free(bytes);
    replay_fail("cannot capture startup save context");
    return;
  }
  // The A line must precede the bytes it announces, and the attachment is skipped if that line was
  // not queued.
  if (write_line("A\n")) attach(bytes, length);
  free(bytes);
}

void start_recording(uint32_t rom_crc32, uint64_t rom_size, const uint8_t* sram, uint64_t sram_size,
                     int sram_loaded) {
  char logs[REPLAY_FOLDER_BYTES + 8];
  snprintf(logs, sizeof logs, "%.1023s/logs", s.folder);
  const char* id = g_game_spec.exe_id && g_game_spec.exe_id[0] ? g_game_spec.exe_id : "game";
  const int n = snprintf(s.path, sizeof s.path, "%s/%s-feedback.replay", logs, id);
  // snprintf returns the length it wanted to write, so a result at or above the buffer size means
  // the path was cut; recording to a cut name is refused.
  if (n < 0 || size_t(n) >= sizeof s.path || !platform_folder_create(logs)) {
    replay_fail("cannot create logs directory");
    return;
  }
  s.writer = GenesisReplayWriterCreate();
  if (!s.writer) {
    replay_fail("cannot start background writer");
    return;
  }
  // Formatted whole (the writer refuses a header of 512 or more).
  char header[1024];
  snprintf(header, sizeof header, "GENESISREPLAY 1\nBUILD %08x %s\nROM %08x %zu\nSRAM %d\n",
           genesis_build_exe_fingerprint(), genesis_build_info_string(), rom_crc32, size_t(rom_size),
           sram_loaded ? 1 : 0);
  char config[2048];
  format_config(config, sizeof config);
  if (!GenesisReplayWriterBegin(s.writer, s.path, header, config, "", s.effective)) {
    replay_fail(writer_reason());
    return;
  }
  // Set only after the writer has begun, and before the attachments, because write_line and attach
  // refuse while it is 0.
  s.active = 1;
  // The header went through the writer's begin call and not write_line, so its length is charged
  // here.
  s.text_bytes = strlen(header);
  // Attached even without SRAM, as zero bytes, so the first attachment is the SRAM in each
  // recording. Active is tested again below because this call can end the recording.
  attach(sram, sram ? sram_size : 0);
  if (s.active && g_game_spec.replay_metadata) attach_context();
  fprintf(stderr, "[feedback-replay] %s (default on; attach replay and all sidecars)\n", s.path);
}

}  // namespace

int genesis_replay_mods(const FerroxLauncherCModProvider* provider, const char* replay_path) {
  s.effective[0] = 0;
  if (replay_path) return replay_play_mods(provider, replay_path);
  if (capture_mods(provider)) return 1;
  // A failed capture can leave half a text in the buffer; it is emptied so that it cannot be
  // recorded as the effective mods.
  s.effective[0] = 0;
  return 0;
}

int genesis_replay_init(const char* user_folder, const char* replay_path, uint32_t rom_crc32, uint64_t rom_size,
                        const uint8_t* sram, uint64_t sram_size, int sram_loaded, ReplayViewHook view) {
  if (replay_path)
    return replay_play_init(user_folder, replay_path, rom_crc32, rom_size, sram, sram_size, sram_loaded, view);
  // A session of its own: only the captured mods carry over.
  s.initialized = 1;
  // Clearing failed here is what lets a new session start after one that stopped with an error.
  s.playing = s.finished = 0;
  s.active = s.pending = s.failed = 0;
  s.executions = 0;
  s.key_id = s.text_bytes = s.state_bytes = 0;
  s.path[0] = 0;
  s.view_fn = view;
  replay_keep_folder(user_folder ? user_folder : "");
  // With recording switched off active stays 0, so the frame and event calls below do nothing.
  if (!g_app_config.diagnostics_enabled) return 1;
  const char* env = getenv("GENESIS_REPLAY_RECORD");
  if (env && strcmp(env, "0") == 0) return 1;
  // A folder too long for the buffer was already cut by replay_keep_folder, so it is refused here.
  // The answer is still 1: a recording that cannot start does not stop the game.
  if (!user_folder || strlen(user_folder) >= sizeof s.folder) {
    replay_fail("cannot create logs directory");
    return 1;
  }
  start_recording(rom_crc32, rom_size, sram, sram_size, sram_loaded);
  return 1;
}

// ---- Per frame ----------------------------------------------------------------

int genesis_replay_begin(SimInput* input) {
  if (s.playing) return replay_play_begin(input);
  if (!s.active) return 1;
  // The writer works on its own thread, so an error can appear long after the line that caused it.
  // Polling once per frame ends the recording soon after, while the game runs on.
  if (const char* error = GenesisReplayWriterError(s.writer)) {
    replay_fail(error);
    return 1;
  }
  // Without a view hook the policy is recorded as seven zeros; a null input is likewise recorded
  // as no buttons.
  ReplayDisplayPolicy v = {};
  if (s.view_fn) s.view_fn(&v, 0);
  const SimInput none = {};
  const SimInput& in = input ? *input : none;
  char line[256];
  snprintf(line, sizeof line, "I %u %x %x %x %x %x %x %u %u %x %d %d %d %d %d %d %d\n", s.executions,
           in.pad_words[0], in.pad_words[1], in.pad_words[2], in.pad_words[3], in.pad_words[4], in.pad_words[5],
           in.six_button[0], in.six_button[1], in.human_mask, v.output_width, v.output_height,
           v.mod_widescreen_enabled, v.mod_widescreen_aspect, v.ws_user_on, v.ws_user_cells, v.pacing_mode);
  if (write_line(line)) s.pending = 1;
  return 1;
}

void genesis_replay_end(void) {
  if (s.playing) {
    replay_play_end();
    return;
  }
  if (!s.pending || s.failed) return;
  // Closed before the hashes are taken, since the guest frame is complete and events are allowed
  // again.
  s.pending = 0;
  ReplayPartitionHashes h;
  if (!genesis_rb_replay_hashes(&h, REPLAY_HASH_SCRATCH)) {
    replay_fail("cannot inspect completed machine");
    return;
  }
  s.executions += 1;
  // The writer formats the H line from the hashes, so a fixed charge stands for its length.
  if (!charge(REPLAY_HASH_CHARGE)) {
    replay_fail(k_history_limit);
    return;
  }
  if (!GenesisReplayWriterHashes(s.writer, s.executions, h.part)) replay_fail(writer_reason());
}

// ---- Riziderazus and other events ---------------------------------------------------

uint64_t genesis_replay_snapshot_saved(void) {
  if (!s.active) return 0;
  // Playback acts on saves and loads between frames, so a save made while a frame is open has no
  // place in the recording.
  if (s.pending) {
    replay_fail("snapshot taken inside a tick; recording cannot reproduce it");
    return 0;
  }
  if (s.key_id >= REPLAY_RIZIDERAZU_LIMIT) {
    replay_fail("riziderazu history limit reached");
    return 0;
  }
  // Incremented before use, so numbers start at 1 and 0 remains free for untracked.
  s.key_id += 1;
  char line[32];
  snprintf(line, sizeof line, "K %llu\n", static_cast<unsigned long long>(s.key_id));
  write_line(line);
  return s.key_id;
}

void genesis_replay_snapshot_loaded(uint64_t n) {
  if (!s.active) return;
  // Only numbers handed out in this session are accepted: after three saves 1 to 3 pass, while 0
  // and 4 end the recording.
  if (s.pending || n == 0 || n > s.key_id) {
    replay_fail("restored riziderazu was not recorded");
    return;
  }
  char line[32];
  snprintf(line, sizeof line, "R %llu\n", static_cast<unsigned long long>(n));
  write_line(line);
}

void genesis_replay_file_loaded(const char* path) {
  if (!s.active) return;
  // An open frame or a null path leaves f null, which runs through to the same failure as an
  // unreadable file.
  FILE* f = s.pending || !path ? nullptr : fopen(path, "rb");
  // Stays -1 if opening, seeking or telling fails. The size test below then fails first, so the
  // second fseek does not see a null file.
  long size = -1;
  if (f && fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  uint8_t* bytes = nullptr;
  if (size >= 1 && uint64_t(size) <= REPLAY_ATTACHMENT_LIMIT && fseek(f, 0, SEEK_SET) == 0) {
    bytes = static_cast<uint8_t*>(malloc(size_t(size)));
    // A short read drops the buffer, so a partly read state is not attached.
    if (bytes && fread(bytes, 1, size_t(size), f) != size_t(size)) {
      free(bytes);
      bytes = nullptr;
    }
  }
  if (f) fclose(f);
  if (!bytes) {
    replay_fail("cannot attach loaded state file");
    return;
  }
  if (write_line("L\n")) attach(bytes, uint64_t(size));
  free(bytes);
}

namespace {

// An X line: only between frames, where playback can put it back.
void write_event(const char* line) {
  // Events need a closed frame as well as an active recorder; the lines that may fall inside a
  // frame call write_line directly.
  if (!s.active) return;
  if (s.pending) {
    replay_fail("machine changed inside a tick; recording cannot reproduce it");
    return;
  }
  write_line(line);
}

}  // namespace

void genesis_replay_guest_write(uint32_t address, uint32_t value, uint32_t width) {
  char line[64];
  // Addresses are reduced to the 24 bits of the 68000 bus, so 0xFFFF0000 is recorded as ff0000.
  address &= 0xFFFFFFu;
  // Widths other than 1 and 2 are written as 32-bit. The value masks keep the digit count fixed:
  // 0x1234 at width 1 gives 34.
  if (width == 1)
    snprintf(line, sizeof line, "X WRITE8 %06x %02x\n", address, value & 0xFFu);
  else if (width == 2)
    snprintf(line, sizeof line, "X WRITE16 %06x %04x\n", address, value & 0xFFFFu);
  else
    snprintf(line, sizeof line, "X WRITE32 %06x %08x\n", address, value);
  write_event(line);
}

void genesis_replay_guest_bytes(uint32_t address, const uint8_t* bytes, size_t count) {
  static const char k_hex[] = "0123456789abcdef";
  // Long writes are split into several X lines. Testing active on each round stops the loop once a
  // line has failed, and a count of 0 writes nothing.
  for (size_t done = 0; done < count && s.active;) {
    const size_t n = count - done < REPLAY_EVENT_BYTES ? count - done : size_t(REPLAY_EVENT_BYTES);
    // Two digits per byte, plus 32 for the 15-character prefix, the line feed and the terminating
    // zero.
    char line[32 + 2 * REPLAY_EVENT_BYTES];
    // Each chunk carries its own start address, wrapped to 24 bits: 0xFFFFF0 plus 0x20 gives
    // 000010.
    int at = snprintf(line, sizeof line, "X BYTES %06x ", uint32_t(address + done) & 0xFFFFFFu);
    for (size_t i = 0; i < n; ++i) {
      line[at++] = k_hex[bytes[done + i] >> 4];
      line[at++] = k_hex[bytes[done + i] & 15];
    }
    line[at++] = '\n';
    line[at] = 0;
    write_event(line);
    done += n;
  }
}

// A7 is a register and keeps all 32 bits, unlike the bus addresses in the other events.
void genesis_replay_guest_a7(uint32_t a7) {
  char line[32];
  snprintf(line, sizeof line, "X A7 %08x\n", a7);
  write_event(line);
}

void genesis_replay_game_restarted(uint32_t pc) {
  char line[32];
  snprintf(line, sizeof line, "X RESTART %06x\n", pc & 0xFFFFFFu);
  write_event(line);
}

// Uses write_line and not write_event, so the request may be noted while a frame is open; the same
// holds for the SRAM flush below.
void genesis_replay_save_requested(void) { write_line("W\n"); }

void genesis_replay_sram_flushed(void) { write_line("P\n"); }

// ---- Shutdown and accessors ------------------------------------------------------

void genesis_replay_shutdown(void) {
  if (s.writer) {
    // The end marker is written only if the recording is intact and no frame is open, so its
    // absence shows a recording that stopped early. After 600 frames it reads "E 600".
    if (s.active && !s.pending && !s.failed) {
      char line[32];
      snprintf(line, sizeof line, "E %u\n", s.executions);
      write_line(line);
    }
    GenesisReplayWriterEnd(s.writer);
    const char* error = GenesisReplayWriterDestroy(s.writer);
    // The null pointer makes a second shutdown skip this block instead of ending the writer twice.
    s.writer = nullptr;
    // Errors that surface only while the last data is drained are reported here, so
    // genesis_replay_failed includes them.
    if (error) replay_fail(error);
  }
  replay_play_shutdown();
  s.active = 0;
  s.pending = 0;  // a frame still open never gets its H line
}

int genesis_replay_failed(void) { return s.failed; }

const char* genesis_replay_path(void) { return s.path; }
