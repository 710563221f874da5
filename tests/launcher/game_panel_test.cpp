// The game panel: the cover scanner, the picture height rule, the pick
// requests and the panel's pictures (software renderer, probed by pixel,
// written as PNG beside the test), driven through Dear ImGui's mouse input.
#include <SDL.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imgui_internal.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_panel_game.h"
#include "launcher/screens/launcher_backend_state.h"
#include "tests/launcher/screens_test_support.h"
#include "tests/launcher/ui_pick_support.h"

namespace {

// The tests that need a model share this one, so each of them starts it through genesis_model,
// directly or from its fixture's SetUp, before changing a field.
LauncherModel s_model;

// The system name is all the host supplies here. Tests count on it selecting the Genesis profile,
// whose file patterns the browser later shows.
void genesis_model() {
  FerroxLauncherCIntegration host = {};
  host.system_name = "SEGA GENESIS";
  launcher_model_init(&s_model, nullptr, &host, nullptr);
}

// A w x h PNG of one colour, or split into two colours left and right.
void write_png(const std::string& path, int w, int h, uint32_t left, uint32_t right) {
  // The assertion below returns from this helper only; the calling test goes on, and then fails
  // where it loads or counts the picture.
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = x < w / 2 ? left : right;
  ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) << path;
}
// ABGR byte order as stb writes it: R, G, B, A in memory.
constexpr uint32_t rgba(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u; }

// Cuts each path after its last slash. A name without a slash stays whole, because npos + 1 wraps
// round to 0.
std::vector<std::string> names(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths) out.push_back(p.substr(p.find_last_of('/') + 1));
  return out;
}

TEST(GamePanelArtwork, ScanOrdersByRankThenPathAndSkipsWhatItMayNotOpen) {
  TempFolder root;
  root.folder("SLUS-012.34");
  for (const char* n : {"Back.png", "front.JPG", "disc.tga", "art.png", "a_front.png", "notes.txt", "cover.gif"})
    root.file(std::string("SLUS-012.34/") + n);
  // The link's name would rank it among the front covers and its target is a listed picture, so
  // its absence from the result shows that links themselves are passed over.
  ASSERT_EQ(symlink(root.at("SLUS-012.34/art.png").c_str(), root.at("SLUS-012.34/link_front.png").c_str()), 0);
  // A folder whose name ends like a picture's must not be listed either.
  mkdir(root.at("SLUS-012.34/x.png").c_str(), 0755);
  const std::string big = root.at("SLUS-012.34/big_front.jpeg");
  root.file("SLUS-012.34/big_front.jpeg");
  // truncate sets the size without writing the data. One byte over the limit drops this file,
  // while fits_back.jpeg below, at exactly the limit, stays.
  ASSERT_EQ(truncate(big.c_str(), off_t(kArtworkFileLimit) + 1), 0);
  const std::string fits = root.at("SLUS-012.34/fits_back.jpeg");
  root.file("SLUS-012.34/fits_back.jpeg");
  ASSERT_EQ(truncate(fits.c_str(), off_t(kArtworkFileLimit)), 0);

  // Two names hold "front" and lead, then the two with "back", then "disc", then art.png, which
  // has none of these words. Within a rank the path decides, so a_front.png precedes front.JPG.
  const std::vector<std::string> got = launcher_artwork::scan(root.path(), "SLUS-012.34");
  EXPECT_EQ(names(got), (std::vector<std::string>{"a_front.png", "front.JPG", "Back.png", "fits_back.jpeg",
                                                   "disc.tga", "art.png"}));
  for (const std::string& p : got) EXPECT_EQ(p.rfind(root.at("SLUS-012.34/"), 0), 0u) << p;
  // A root given with "." and ".." parts lists the same folder in its normal form.
  EXPECT_EQ(launcher_artwork::scan(root.path() + "/./SLUS-012.34/..", "SLUS-012.34"), got);

  // One character too many: the first 64 form the longest accepted key, and the whole string is
  // refused further down.
  const std::string long_key(65, 'A');
  root.folder(long_key.substr(0, 64));
  root.file(long_key.substr(0, 64) + "/front.png");
  EXPECT_EQ(launcher_artwork::scan(root.path(), long_key.substr(0, 64)).size(), 1u) << "64 characters is a key";
  // This folder exists and holds a picture, so an empty result for ".x" means that the key was
  // refused, not that nothing was found. The same goes for "SLUS-012.34/", which names a filled
  // folder.
  root.folder(".x");
  root.file(".x/front.png");
  for (const char* key : {"", ".x", "a/b", "a b", "..", "SLUS-012.34/"})
    EXPECT_TRUE(launcher_artwork::scan(root.path(), key).empty()) << '"' << key << '"';
  EXPECT_TRUE(launcher_artwork::scan(root.path(), long_key).empty());
  EXPECT_TRUE(launcher_artwork::scan(root.path(), "MISSING").empty());
  EXPECT_TRUE(launcher_artwork::scan(root.at("nothing/here"), "SLUS-012.34").empty());
}

TEST(GamePanelArtwork, RankByFileNameOnly) {
  // The first word found in the order front, back, disc decides, whatever its case:
  // "Disc_Back.png" is 1 and "frontback.png" is 0. Folder names don't count, so "/front/back.png"
  // is 1, and a name with none of the words, or an empty one, is 3.
  const struct {
    const char* path;
    int rank;
  } cases[] = {{"/a/FRONT.png", 0}, {"/front/back.png", 1}, {"/x/Disc_Back.png", 1}, {"/x/myDISC.tga", 2},
               {"/back/art.png", 3}, {"frontback.png", 0}, {"", 3}};
  for (const auto& c : cases) EXPECT_EQ(launcher_artwork::rank(c.path), c.rank) << c.path;
}

TEST(GamePanelLayout, PictureHeightRule) {
  // The picture gets visible - 2 * pad - reserved, capped at 368 and dropped to 0 below 96. For
  // example 500 - 16 - 198 = 286, while 309 - 16 - 198 = 95 gives none.
  const struct {
    float visible, pad, reserved, want;
  } cases[] = {
      {700, 8, 198, 368},  // room for more is capped
      {600, 8, 198, 368},  // 386 left
      {500, 8, 198, 286},  //
      {310, 8, 198, 96},   // exactly the least picture
      {309, 8, 198, 0},    // one pixel short: none
      {800, 8, 372 + 62 + 96 + 110 + 198 + 84, 0},
      {0, 8, 198, 0},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(game_panel_picture_height(c.visible, c.pad, c.reserved), c.want)
        << c.visible << " " << c.reserved;
}

// Measures rows without a renderer: only an ImGui context, the theme at scale 1 and the model are
// needed.
class GamePanelRows : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    genesis_model();
    // This flag is global and outlives a test, so it is cleared on the way in and again on the way
    // out.
    g_native_picker_failed = false;
  }
  void TearDown() override {
    g_native_picker_failed = false;
    ImguiContext::TearDown();
  }
  // Takes the height inside an ImGui frame and carries it out through the captured r. Each call
  // runs a new frame, so it sees the model as it stands at that moment.
  float reserved() {
    float r = 0;
    frame([&] { r = game_panel_reserved_height(&s_model); });
    return r;
  }
  // As a member it is built before SetUp runs, so the whole test sees a PATH on which no dialog
  // program can be found.
  ScopedEnv no_dialogs_{"PATH", "/nonexistent"};
};

TEST_F(GamePanelRows, ReservedHeightByOffers) {
  // No dialog program on PATH: the built-in browser's row is always there.
  EXPECT_FLOAT_EQ(reserved(), 198 + 84);
  // The offer adds 198 to the base of 198 and the browser row of 84, which makes 480. It is
  // switched off again so that the next sum stands alone.
  s_model.msu1_prompt_pending = 1;
  EXPECT_FLOAT_EQ(reserved(), 198 + 84 + 198);
  s_model.msu1_prompt_pending = 0;
  // The password file and the save each add a row of 96: 282 + 192 = 474.
  s_model.password_file = "game.pwd";
  s_model.has_save = 1;
  EXPECT_FLOAT_EQ(reserved(), 198 + 84 + 96 + 96);
  s_model.password_file = nullptr;
  s_model.has_save = 0;
  // The disc panel starts from 372 in place of the cartridge's 198, and the browser row still adds
  // 84.
  s_model.profile = &kSystemProfilePsx;
  EXPECT_FLOAT_EQ(reserved(), 372 + 84);
  std::snprintf(s_model.rom_note, sizeof s_model.rom_note, "%s", "a note the disc panel does not show");
  EXPECT_FLOAT_EQ(reserved(), 372 + 84) << "the detail note counts on cartridges only";
  s_model.profile = &kSystemProfileGenesis;
  // The note and the error each take one text line, whose height depends on the font, so it is
  // read from ImGui and compared within half a pixel.
  const float line = ImGui::GetTextLineHeight();
  EXPECT_NEAR(reserved(), 198 + 84 + line + 40, 0.5f);
  // With the note cleared, the next sum measures the error line alone, which adds the item spacing
  // where the note added 40.
  s_model.rom_note[0] = 0;
  std::snprintf(s_model.error_text, sizeof s_model.error_text, "%s", "broken");
  EXPECT_NEAR(reserved(), 198 + 84 + line + ImGui::GetStyle().ItemSpacing.y, 0.5f);
}

TEST(GamePanelPick, RequestStartPathAndPatterns) {
  TempFolder dir;
  const std::string rom = dir.file("game.bin");
  const std::string hint = dir.file("hint.cue");
  const std::string folder = dir.folder("folder.bin");
  const std::string missing = dir.at("missing.bin");
  genesis_model();
  // The gap in the middle must be passed over without ending the list: a count of 3 yields two
  // patterns.
  const char* const patterns[] = {"*.bin", nullptr, "*.md"};
  const struct {
    const char* media;
    const char* hint;
    std::string want;
  } cases[] = {
      {rom.c_str(), hint.c_str(), rom},
      {"", hint.c_str(), hint},
      {missing.c_str(), hint.c_str(), hint},
      {folder.c_str(), folder.c_str(), ""},
      {"", nullptr, ""},
  };
  // A model path that is an existing regular file wins, then the hint, then an empty start. A
  // missing file and a folder both fail that check, so the third case falls to the hint and the
  // fourth ends up empty.
  for (const auto& c : cases) {
    ScopedEnv env("FERROX_DISC_HINT", c.hint);
    std::snprintf(s_model.rom_path, sizeof s_model.rom_path, "%s", c.media);
    const PickRequest r = rom_pick_request(&s_model, "Select ROM", patterns, 3, "Sega Genesis ROM", true);
    EXPECT_EQ(r.start_path, c.want) << c.media;
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(r.title, "Select ROM");
    EXPECT_EQ(r.patterns, (std::vector<std::string>{"*.bin", "*.md"}));
    EXPECT_EQ(r.description, "Sega Genesis ROM");
    EXPECT_TRUE(r.in_setup);
    EXPECT_FALSE(r.completion);
  }
  // A null pattern array with a count of 5 must give no patterns, so the count may not be trusted
  // on its own. A null title falls back to the default, as the empty one below does.
  const PickRequest plain = rom_pick_request(&s_model, nullptr, nullptr, 5, nullptr, false);
  EXPECT_EQ(plain.title, "Select game file");
  EXPECT_TRUE(plain.patterns.empty());
  EXPECT_TRUE(plain.description.empty());
  EXPECT_EQ(rom_pick_request(&s_model, "", nullptr, 0, nullptr, false).title, "Select game file");
}

TEST(GamePanelPick, CompletionSetsTheRomOnlyWithAPath) {
  TempFolder dir;
  const std::string rom = dir.file("game.bin", std::string(1024, '\0'));
  // PATH points at a folder that holds only the game file, so no dialog program turns up and the
  // request falls through to the built-in browser.
  ScopedEnv no_dialogs("PATH", dir.path().c_str());
  genesis_model();
  // Pick state is global, so it is shut down here and once more at the end to keep one test's
  // request out of the next.
  ui_pick_shutdown();
  request_rom_picker(&s_model, "Select ROM", nullptr, 0, nullptr, false);
  ASSERT_TRUE(g_picker.open) << "without a desktop dialog the built-in browser answers";
  EXPECT_STREQ(g_picker.title, "Select ROM");
  // Finishing with null is a cancelled pick: the model stays without a ROM, and a second request
  // can open the browser again.
  builtin_picker_finish(nullptr);
  EXPECT_FALSE(s_model.rom_selected);
  request_rom_picker(&s_model, "Select ROM", nullptr, 0, nullptr, false);
  builtin_picker_finish(rom.c_str());
  EXPECT_TRUE(s_model.rom_selected);
  EXPECT_STREQ(s_model.rom_path, rom.c_str());
  EXPECT_STREQ(s_model.rom_name, "game.bin");
  ui_pick_shutdown();
}

struct Rgb {
  int r, g, b;
};

// Draws the panel through a software renderer and reads back pixels. The panel and its pictures
// live in globals, which SetUp puts into a known state and TearDown empties.
class GamePanelPixels : public RendererContext {
 protected:
  void SetUp() override {
    RendererContext::SetUp();
    open_renderer(kW, kH);
    screens_apply(&theme_, 1.0f);
    // Textures are made through this renderer, so it has to be open and registered before a test
    // loads a picture.
    launcher_texture_set_sdl_renderer(renderer_);
    genesis_model();
    // With 760 visible, a pad of 8 and 282 reserved, 462 remain, so the Genesis picture reaches
    // its cap of 368.
    g_game_visible_h = float(kH);
    g_game_fill_h = true;
    g_native_picker_failed = false;
    ui_pick_shutdown();
  }
  void TearDown() override {
    ui_pick_shutdown();
    // The textures belong to the renderer and must go before it is unregistered and closed. The
    // cache is reset after that, so that a key left over can't make the next test skip its scan.
    for (LauncherTexture& t : g_artwork.textures) launcher_texture_free(&t);
    g_artwork = ArtworkCache{};
    launcher_texture_free(&g_boxart);
    launcher_texture_free(&tex_);
    launcher_texture_set_sdl_renderer(nullptr);
    g_native_picker_failed = false;
    RendererContext::TearDown();
  }
  // The window starts at the origin and covers the display without decoration, so panel positions
  // can be used directly as pixel positions.
  void window(const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
  }
  // The panel over a magenta clear, written as name.png when named.
  void panel(const char* name = nullptr, const std::function<void(ImGuiIO&)>& input = nullptr) {
    // Input is queued before the frame starts, so the frame about to be drawn already reacts to
    // it.
    if (input) input(ImGui::GetIO());
    render([&] { window([&] { panel_game_draw(&s_model, &theme_); }); }, 255, 0, 255,
           name ? VASK_GAME_PANEL_SHOT_DIR : nullptr, name);
  }
  Rgb pixel(int x, int y) const {
    const uint8_t* p = at(x, y);
    return {p[0], p[1], p[2]};
  }
  // Theme channels run from 0 to 1 and are rounded, not cut: 0.5 becomes 127.5 and then 128.
  static Rgb rgb(const LauncherThemeColor& c) {
    return {int(std::lround(c.r * 255.0f)), int(std::lround(c.g * 255.0f)), int(std::lround(c.b * 255.0f))};
  }
  static bool near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }
  // The id of a panel item by its label, and whether the mouse finds it
  // anywhere on the column at x.
  ImGuiID item(const char* label, const char* child) {
    // ImGui names a child window parent/label_id, so the text after the last slash must be the
    // child's label followed by an underscore. The id is then hashed from that window, since the
    // same label gives another id elsewhere.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      const char* at = std::strrchr(w->Name, '/');
      if (at && std::strncmp(at + 1, child, std::strlen(child)) == 0 && at[1 + std::strlen(child)] == '_')
        return w->GetID(label);
    }
    return 0;
  }
  // One frame of the panel without drawing it.
  void step(const std::function<void(ImGuiIO&)>& input = nullptr) {
    if (input) input(ImGui::GetIO());
    ImGui::NewFrame();
    window([&] { panel_game_draw(&s_model, &theme_); });
    ImGui::Render();
  }
  // The first step makes sure the windows exist, then the mouse walks down the column 3 pixels at
  // a time, one frame per stop. On a hit it stays there, which click relies on; -1 means that no
  // stop hovered the item.
  float find(const char* label, float x, const char* child = "game") {
    step();
    const ImGuiID id = item(label, child);
    for (float y = 0.0f; y < float(kH); y += 3.0f) {
      step([&](ImGuiIO& io) { fui_imgui_mouse_pos(io, x, y); });
      if (ImGui::GetCurrentContext()->HoveredId == id) return y;
    }
    return -1.0f;
  }
  bool click(const char* label, float x, const char* child = "game") {
    const float y = find(label, x, child);
    if (y < 0.0f) return false;
    // Press and release need a frame each, because an ImGui button fires on release over the item
    // it was pressed on. The mouse then leaves the window, so hover colours don't disturb later
    // pixel checks.
    step([&](ImGuiIO& io) { fui_imgui_mouse_button(io, 0, true); });
    step([&](ImGuiIO& io) { fui_imgui_mouse_button(io, 0, false); });
    step([&](ImGuiIO& io) { fui_imgui_mouse_pos(io, -100.0f, -100.0f); });
    return true;
  }
  static constexpr int kW = 420;
  static constexpr int kH = 760;
  LauncherTexture tex_{};
  ScopedEnv no_dialogs_{"PATH", "/nonexistent"};
};

TEST_F(GamePanelPixels, PlaceholderCartridgeGeometryAndColours) {
  const float x0 = 10.0f, y0 = 20.0f;
  render([&] {
    window([&] {
      ImGui::SetCursorScreenPos(ImVec2(x0, y0));
      // The empty texture selects the placeholder. In a space 400 wide and 300 high the card is
      // 216 wide, which leaves (400 - 216) / 2 = 92 on either side.
      hero_boxart_centered(LauncherTexture{}, 300.0f, 400.0f);
    });
  }, 255, 0, 255, VASK_GAME_PANEL_SHOT_DIR, "placeholder");
  // Card 216 wide at x0 + 92; body 112.3 x 116.8 centred; label inside it;
  // the first contact above the body's top edge.
  const struct {
    float x, y;
    const LauncherThemeColor* colour;
    const char* what;
  } probes[] = {{x0 + 110, y0 + 20, &theme_.panel_raised, "card"},
                {x0 + 150, y0 + 200, &theme_.accent_deep, "body"},
                {x0 + 200, y0 + 160, &theme_.panel, "label"},
                {x0 + 173, y0 + 88, &theme_.accent, "contact"},
                {x0 + 92, y0 + 150, &theme_.border, "outline"}};
  // The body is centred at y0 + 150 and 116.8 high, so its top is at y0 + 91.6. The contact probe
  // at y0 + 88 therefore lies just above it.
  for (const auto& p : probes)
    EXPECT_TRUE(near(pixel(int(p.x), int(p.y)), rgb(*p.colour), 40)) << p.what;
  // 60 is less than the margin of 92, so this point must lie outside the card.
  EXPECT_FALSE(near(pixel(int(x0 + 60), int(y0 + 150)), rgb(theme_.panel_raised), 10)) << "the card is centred";
}

TEST_F(GamePanelPixels, GenesisPanelShowsPlaceholderHeadlineAndBothBrowseButtons) {
  // Drawn twice so that the saved and probed picture is the second frame, when ImGui already knows
  // the windows; other tests here do the same.
  panel();
  panel("genesis_placeholder");
  // The picture is 368 high at the top of the panel, centred.
  const int cx = kW / 2;
  EXPECT_TRUE(near(pixel(cx, 70), rgb(theme_.panel_raised), 24)) << "card above the body";
  EXPECT_TRUE(near(pixel(cx, 240), rgb(theme_.panel), 24)) << "label of the body";
  EXPECT_GE(find("Browse For ROM", float(cx)), 0.0f);
  EXPECT_GE(find("Browse For ROM (built-in)", float(cx)), 0.0f) << "no dialog program on PATH";
}

TEST_F(GamePanelPixels, BuiltInButtonOpensTheBrowserAtOnce) {
  TempFolder dir;
  const std::string rom = dir.file("other.bin", std::string(512, '\0'));
  std::snprintf(s_model.rom_path, sizeof s_model.rom_path, "%s", rom.c_str());
  ASSERT_TRUE(click("Browse For ROM (built-in)", float(kW / 2)));
  ASSERT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Select ROM");
  EXPECT_FALSE(ui_pick_dialog_running());
  // Without host patterns, the profile's.
  ASSERT_GT(kSystemProfileGenesis.pattern_count, 0);
  // The comparison after this one reads the first pattern, which is why the profile's count is
  // first asserted to be above zero.
  EXPECT_EQ(g_picker.patterns.size(), size_t(kSystemProfileGenesis.pattern_count));
  EXPECT_EQ(g_picker.patterns[0], kSystemProfileGenesis.patterns[0]);
  builtin_picker_finish(rom.c_str());
  EXPECT_TRUE(s_model.rom_selected);
  EXPECT_STREQ(s_model.rom_name, "other.bin");
}

TEST_F(GamePanelPixels, LockedMediaHasNoBrowseButton) {
  s_model.media_locked = 1;
  panel("locked");
  // The whole height of the middle column is probed, so a negative result means that the button is
  // nowhere in it.
  EXPECT_LT(find("Browse For ROM", float(kW / 2)), 0.0f);
  EXPECT_LT(find("Browse For ROM (built-in)", float(kW / 2)), 0.0f);
}

TEST_F(GamePanelPixels, BoxArtFittedWithItsOutline) {
  TempFolder dir;
  write_png(dir.at("wide.png"), 400, 100, rgba(220, 30, 30), rgba(30, 30, 220));
  ASSERT_TRUE(launcher_texture_load(&g_boxart, dir.at("wide.png").c_str()));
  panel();
  panel("boxart_wide");
  // 400 x 100 fitted to the panel's width: 1/4 as high, red left, blue right.
  const float pad = ImGui::GetStyle().WindowPadding.x;
  // Two paddings are taken off each side. With a padding of 8 that leaves 420 - 32 = 388, so the
  // picture is 97 high and starts at y = 16.
  const float g = float(kW) - 4.0f * pad;
  const int top = int(2.0f * pad), h = int(g / 4.0f);
  EXPECT_TRUE(near(pixel(int(2 * pad + 0.25f * g), top + h / 2), {220, 30, 30}, 20));
  EXPECT_TRUE(near(pixel(int(2 * pad + 0.75f * g), top + h / 2), {30, 30, 220}, 20));
  EXPECT_FALSE(near(pixel(int(2 * pad + 0.5f * g), top + h + 6), {30, 30, 220}, 60)) << "no taller than fitted";
  // The outline runs along the picture's bottom edge.
  bool outline = false;
  // Rounding may shift the line by a pixel or so, hence five rows are searched and one match is
  // enough.
  for (int y = top + h - 3; y <= top + h + 1; ++y)
    outline = outline || near(pixel(int(2 * pad + 0.75f * g), y), rgb(theme_.border), 40);
  EXPECT_TRUE(outline);
}

TEST_F(GamePanelPixels, MsuOfferSkipsThroughTheModel) {
  TempFolder dir;
  const std::string rom = dir.file("game.bin", std::string(512, '\0'));
  launcher_model_set_rom(&s_model, rom.c_str());
  s_model.msu1_offered = 1;
  // The game file doubles as the patch, because the test only skips the offer and never applies
  // it.
  s_model.msu1_patch_path = rom.c_str();
  s_model.msu1_prompt_pending = 1;
  panel();
  panel("msu1_offer");
  EXPECT_GE(find("Patch ROM", float(kW / 2), "msu1_patch_block"), 0.0f);
  ASSERT_TRUE(click("Skip (Play Unpatched)", float(kW / 2), "msu1_patch_block"));
  EXPECT_FALSE(s_model.msu1_prompt_pending);
  EXPECT_LT(find("Patch ROM", float(kW / 2), "msu1_patch_block"), 0.0f);
}

class GamePanelGallery : public GamePanelPixels {
 protected:
  // The base SetUp comes first because it initialises the model again; the profile, folder and
  // serial set below would otherwise be lost.
  void SetUp() override {
    GamePanelPixels::SetUp();
    s_model.profile = &kSystemProfilePsx;
    s_model.artwork_dir = root_.path().c_str();
    std::snprintf(s_model.disc_serial, sizeof s_model.disc_serial, "%s", "SLUS-00001");
    root_.folder("SLUS-00001");
  }
  // One colour throughout keeps the probe independent of how the cover is scaled. Covers must be
  // on disk before the panel first draws with the serial, since later frames reuse that scan.
  void cover(const char* name, uint32_t colour, int w = 60, int h = 80) {
    write_png(root_.at(std::string("SLUS-00001/") + name), w, h, colour, colour);
  }
  Rgb centre() const { return pixel(kW / 2, 120); }
  TempFolder root_;
};

TEST_F(GamePanelGallery, ArrowsStepThroughThreeCovers) {
  // The files are written out of rank order on purpose. Ranked, they are front, back, disc: red at
  // 0, green at 1 and blue at 2.
  cover("back.png", rgba(30, 200, 30));
  cover("front.png", rgba(220, 30, 30));
  cover("disc.png", rgba(30, 30, 220));
  panel();
  panel("gallery_first");
  ASSERT_EQ(g_artwork.textures.size(), 3u);
  EXPECT_EQ(g_artwork.key, "SLUS-00001");
  EXPECT_TRUE(near(centre(), {220, 30, 30}, 20)) << "the front cover first";
  const float pad = ImGui::GetStyle().WindowPadding.x;
  // The arrow is looked for 4 pixels inside the picture area's left edge, and the next one the
  // same distance inside the right edge. From index 0 the step back wraps to 2, and the step
  // forward returns to 0.
  ASSERT_TRUE(click("##cover_previous", 2.0f * pad + 4.0f));
  EXPECT_EQ(g_artwork.index, 2u);
  panel("gallery_previous");
  EXPECT_TRUE(near(centre(), {30, 30, 220}, 20)) << "previous on the first shows the third";
  ASSERT_TRUE(click("##cover_next", float(kW) - 2.0f * pad - 4.0f));
  panel("gallery_next");
  EXPECT_EQ(g_artwork.index, 0u);
  EXPECT_TRUE(near(centre(), {220, 30, 30}, 20));
  ASSERT_TRUE(click("##enlarge_cover", float(kW / 2)));
  EXPECT_TRUE(g_artwork.gallery_open);
  panel("gallery_enlarged");
  EXPECT_TRUE(near(pixel(kW / 2, 300), {220, 30, 30}, 20)) << "the enlarged cover fills the modal";
}

TEST_F(GamePanelGallery, DiscChoiceOnlyWithSeveralUnlockedDiscs) {
  // Empty entries will do, as only their number matters here. They are static because the shared
  // model still points at them after the test ends.
  static const FerroxLauncherCDisc discs[2] = {};
  s_model.discs = discs;
  s_model.disc_count = 2;
  s_model.disc_selected = 0;
  EXPECT_GE(find("##disc_selection", float(kW / 2)), 0.0f);
  // The lock wins even with two discs; once it is lifted, a single disc still leaves nothing to
  // choose.
  s_model.media_locked = 1;
  EXPECT_LT(find("##disc_selection", float(kW / 2)), 0.0f);
  s_model.media_locked = 0;
  s_model.disc_count = 1;
  EXPECT_LT(find("##disc_selection", float(kW / 2)), 0.0f);
}

TEST_F(GamePanelGallery, OneCoverHasNoArrows) {
  cover("front.png", rgba(220, 30, 30));
  panel();
  panel("gallery_one");
  ASSERT_EQ(g_artwork.textures.size(), 1u);
  EXPECT_TRUE(near(centre(), {220, 30, 30}, 20));
  const float pad = ImGui::GetStyle().WindowPadding.x;
  // Both places where the arrows would sit are probed, with a cover showing, so only the number of
  // covers can explain their absence.
  EXPECT_LT(find("##cover_previous", 2.0f * pad + 4.0f), 0.0f);
  EXPECT_LT(find("##cover_next", float(kW) - 2.0f * pad - 4.0f), 0.0f);
}

TEST_F(GamePanelGallery, RebuiltOnlyWhenTheSerialChanges) {
  cover("front.png", rgba(220, 30, 30));
  panel();
  ASSERT_EQ(g_artwork.files.size(), 1u);
  // The second cover is on disk from here on but stays unseen until the key changes.
  cover("back.png", rgba(30, 200, 30));
  panel();
  EXPECT_EQ(g_artwork.files.size(), 1u) << "same serial: no new scan";
  // The folder exists under this path, but the slash makes the key invalid. The cache still takes
  // the new serial as its key while its files are emptied.
  std::snprintf(s_model.disc_serial, sizeof s_model.disc_serial, "%s", "../SLUS-00001");
  panel("gallery_invalid_key");
  EXPECT_TRUE(g_artwork.files.empty()) << "an invalid key gives no gallery";
  EXPECT_TRUE(near(pixel(kW / 2, 70), rgb(theme_.panel_raised), 24)) << "the placeholder instead";
  // No room for a picture: no scan, the old key stays.
  std::snprintf(s_model.disc_serial, sizeof s_model.disc_serial, "%s", "SLUS-00001");
  // 300 pixels can't hold the disc panel's rows, let alone the least picture of 96, so the cache
  // is left alone although the serial has changed.
  g_game_visible_h = 300.0f;
  panel();
  EXPECT_EQ(g_artwork.key, "../SLUS-00001");
  g_game_visible_h = float(kH);
  // With room again, the serial differs from the stored key, so the folder is scanned anew and
  // both covers turn up.
  panel();
  EXPECT_EQ(g_artwork.files.size(), 2u);
}

TEST_F(GamePanelGallery, PixelBudgetSkipsACoverAndTakesALaterSmallerOne) {
  // 4096 x 4096 + 4096 x 4095 leave 4,096 pixels: 100 x 100 does not fit,
  // 64 x 64 then does exactly.
  cover("a_front.png", rgba(220, 30, 30), 4096, 4096);
  cover("b_front.png", rgba(220, 30, 30), 4096, 4095);
  cover("c_back.png", rgba(30, 200, 30), 100, 100);
  cover("d_disc.png", rgba(30, 30, 220), 64, 64);
  // Called directly, with no frame drawn, since only the cache is checked.
  game_panel_refresh_artwork(&s_model);
  ASSERT_EQ(g_artwork.files.size(), 4u);
  // The budget is 33,554,432 pixels, of which the first two covers take 33,550,336. The third
  // needs 10,000 and is left out, but stays in the file list, so a texture's index need not match
  // its file's.
  ASSERT_EQ(g_artwork.textures.size(), 3u);
  EXPECT_EQ(g_artwork.textures[2].width, 64);
  EXPECT_EQ(g_artwork.textures[2].height, 64);
}

}  // namespace
