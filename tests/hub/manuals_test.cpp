// The manuals: the page-list parser as a table, paging over books of four
// and five pages and around wide scans, opening and closing through the hub
// window's calls, FIFOs in place of files, and the open book painted in
// memory and probed by pixel.
#include <fcntl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "hub/hub_box.h"
#include "hub/hub_manuals.h"
#include "hub/hub_window.h"
#include "tests/support/sdl_events.h"
#include "tests/support/test_work_dir.h"

namespace fs = std::filesystem;

namespace {

// The test's temporary folder (the build tree's only with VASK_KEEP_TEST_WORK,
// to keep the pictures to look at).
fs::path work_dir() {
  const fs::path dir = test_work_dir(VASK_HUB_MANUALS_DIR);
  fs::create_directories(dir);
  return dir;
}

struct ParseCase {
  const char* name;
  const char* text;
  int ok;
  int32_t count;
};

const ParseCase kParse[] = {
    {"empty list", " \t\r\n[ ]", 1, 0},
    {"text after the list", "[]trailing, anything", 1, 0},
    {"no array", "{\"page\":1}", 0, 0},
    {"nothing", "", 0, 0},
    {"five pages", "[{\"page\":1},{\"page\":2},{\"page\":3},{\"page\":4},{\"page\":5}]", 1, 5},
    {"empty object", "[{}]", 1, 1},
    {"title null, no translation", "[{\"page\": -3, \"image\": \"a.png\", \"title\": null}]", 1, 1},
    {"other key with a string", "[{\"note\": \"x\", \"page\": 2}]", 1, 1},
    {"translation 12", "[{\"page\":1,\"translation\":12}]", 0, 0},
    {"number for image", "[{\"image\":5}]", 0, 0},
    {"object for another key", "[{\"extra\":{}}]", 0, 0},
    {"true for title", "[{\"title\":true}]", 0, 0},
    {"unterminated string", "[{\"title\":\"abc", 0, 0},
    {"unterminated after backslash", "[{\"title\":\"abc\\", 0, 0},
    {"page x", "[{\"page\":\"x\"}]", 0, 0},
    {"page without digits", "[{\"page\":-}]", 0, 0},
    {"missing comma between pages", "[{} {}]", 0, 0},
    {"trailing comma", "[{},]", 0, 0},
    {"element not an object", "[1]", 0, 0},
    {"unclosed list", "[{}", 0, 0},
    {"bad member separator", "[{\"page\":1;\"image\":\"a\"}]", 0, 0},
};

TEST(HubManuals, ParserTable) {
  for (const ParseCase& c : kParse) {
    SCOPED_TRACE(c.name);
    ManualBook book{};
    EXPECT_EQ(vask_manual_load_text(c.text, &book), c.ok);
    EXPECT_EQ(book.count, c.count);
    if (!c.ok) {
      EXPECT_EQ(book.pages, nullptr);
    }
    for (int32_t i = 0; i < book.count; ++i) ASSERT_NE(book.pages[i].translation, nullptr);
    vask_manual_free(&book);
  }
}

TEST(HubManuals, FieldsEscapesAndCuts) {
  const std::string image(200, 'i');
  const std::string text = "[{\"page\": 7, \"image\": \"" + image +
                           "\", \"title\": \"T\\\"q\\\\\", \"translation\": \"a\\nb\\tc\\rd\\u00e9\"},"
                           " {\"page\": 8, \"title\": \"first\", \"title\": null, \"translation\": null}]";
  ManualBook book{};
  ASSERT_EQ(vask_manual_load_text(text.c_str(), &book), 1);
  ASSERT_EQ(book.count, 2);
  EXPECT_EQ(book.pages[0].page, 7);
  EXPECT_EQ(std::string(book.pages[0].image), image.substr(0, 159));
  EXPECT_STREQ(book.pages[0].title, "T\"q\\");
  EXPECT_STREQ(book.pages[0].translation, "a\nb\tc\rdu00e9");
  EXPECT_EQ(book.pages[1].title, nullptr);
  EXPECT_STREQ(book.pages[1].translation, "");
  vask_manual_free(&book);
  EXPECT_EQ(book.count, 0);
  EXPECT_EQ(book.pages, nullptr);
}

TEST(HubManuals, BookGrowsPastItsFirstCapacityAndLoadsFromFile) {
  std::string text = "[";
  for (int i = 0; i < 40; ++i) text += (i ? ",{\"page\":" : "{\"page\":") + std::to_string(i) + "}";
  text += "]";
  const fs::path path = work_dir() / "forty.json";
  std::ofstream(path, std::ios::binary) << text;
  ManualBook book{};
  ASSERT_EQ(vask_manual_load_file(path.c_str(), &book), 1);
  ASSERT_EQ(book.count, 40);
  EXPECT_EQ(book.pages[39].page, 39);
  EXPECT_EQ(vask_manual_load_file((work_dir() / "none.json").c_str(), &book), 0);
  EXPECT_EQ(book.count, 0);
  vask_manual_free(&book);
}

constexpr uint32_t kRed = hub_rgb(220, 20, 30), kBlue = hub_rgb(20, 40, 230), kGreen = hub_rgb(10, 200, 40);

void write_png(const fs::path& path, int w, int h, uint32_t argb) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = uint8_t(argb >> 16);
    rgba[i + 1] = uint8_t(argb >> 8);
    rgba[i + 2] = uint8_t(argb);
    rgba[i + 3] = 255;
  }
  ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4));
}

// A hub folder with the fonts, a page list of `pages` pages (page i's
// picture p<i>.png, red for even, blue for odd; `wide` marks a page whose
// scan is wider than tall) and translations on every page.
fs::path make_tree(const std::string& name, int pages, int wide = -1, const char* image_of_2 = nullptr) {
  const fs::path dir = work_dir() / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "assets/fonts");
  fs::create_directories(dir / "assets/img/manuals");
  fs::create_symlink(VASK_FONT_REGULAR, dir / "assets/fonts/LatoLatin-Regular.ttf");
  fs::create_symlink(VASK_FONT_SEMIBOLD, dir / "assets/fonts/Lato-Semibold.ttf");
  std::string list = "[";
  for (int i = 0; i < pages; ++i) {
    const std::string file = "p" + std::to_string(i) + ".png";
    write_png(dir / "assets/img/manuals" / file, i == wide ? 140 : 70, 100, i % 2 ? kBlue : kRed);
    std::string image = "assets\\\\img\\\\manuals\\\\" + file;
    if (i == 2 && image_of_2) image = image_of_2;
    list += std::string(i ? "," : "") + "{\"page\":" + std::to_string(i + 1) + ",\"image\":\"" + image +
            "\",\"translation\":\"Page " + std::to_string(i + 1) + " in English, long enough to wrap.\"}";
  }
  list += "]";
  if (pages >= 0) std::ofstream(dir / "assets/img/manuals/kd1-manual-en.json", std::ios::binary) << list;
  return dir;
}

// The viewer in a hub window without an SDL window: opened, paged and closed
// through the window's own calls (manuals_open, the buttons' commands,
// manuals_close), painted at 1100 x 620.
struct Viewer {
  HubWindow hub;
  HubCanvas canvas;
  static constexpr int32_t kW = 1100, kH = 620;

  explicit Viewer(const fs::path& dir) {
    setenv("VASK_NO_MESSAGE_BOX", "1", 1);
    manuals_release();
    hub.home.dir = dir.string();
    hub_home_controls(&hub.home);
    EXPECT_TRUE(fonts(&hub.home));
    canvas.resize(kW, kH);
  }
  ~Viewer() { manuals_release(); }
  bool open(int32_t game) {
    manuals_open(&hub, game);
    layout(&hub.home, kW, kH);  // the window's client size
    return manuals_page_count(game) > 0;
  }
  void next() { hub_command(&hub, kHubNext); }
  void prev() { hub_command(&hub, kHubPrev); }
  // Paints the viewer with its buttons and writes it beside the test to look at.
  void paint(const char* name) {
    HubHome* home = &hub.home;
    paint_manuals(&hub, &canvas);
    hub_controls_paint(&home->controls, &canvas,
                       [home](const HubControl& c, HubCanvas* item) { return draw_item_direct(home, c, item) != 0; });
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4);
    for (size_t i = 0; i < size_t(kW) * kH; ++i) {
      const uint32_t p = canvas.px[i];
      rgba[i * 4] = uint8_t(p >> 16);
      rgba[i * 4 + 1] = uint8_t(p >> 8);
      rgba[i * 4 + 2] = uint8_t(p);
      rgba[i * 4 + 3] = 255;
    }
    stbi_write_png((work_dir() / (std::string(name) + ".png")).c_str(), kW, kH, 4, rgba.data(),
                   kW * 4);
  }
};

TEST(HubManuals, PagingFivePagesAndFour) {
  {
    Viewer v(make_tree("five", 5));
    ASSERT_TRUE(v.open(0));
    EXPECT_EQ(manuals_page, 0);
    EXPECT_EQ(manuals_page_count(0), 5);
    const int32_t expected[] = {1, 3, 3};
    for (int32_t e : expected) {
      v.next();
      EXPECT_EQ(manuals_page, e);
    }
    v.prev();
    EXPECT_EQ(manuals_page, 1);
    EXPECT_FALSE(manual_page_image.empty() || manual_page_image2.empty());
    v.prev();
    EXPECT_EQ(manuals_page, 0);
    EXPECT_TRUE(manual_page_image2.empty());
    v.prev();
    EXPECT_EQ(manuals_page, 0);
  }
  {
    Viewer v(make_tree("four", 4));
    ASSERT_TRUE(v.open(0));
    v.next();
    v.next();
    EXPECT_EQ(manuals_page, 3);
    EXPECT_TRUE(manual_page_image2.empty());
  }
}

// The pixel at the middle of a page rectangle's picture area and of the header.
uint32_t at(const HubCanvas& c, int32_t x, int32_t y) { return c.at(x, y); }

int32_t count_colour(const HubCanvas& c, uint32_t argb, int32_t x0, int32_t x1, int32_t y) {
  int32_t n = 0;
  for (int32_t x = x0; x < x1; ++x) n += c.at(x, y) == argb;
  return n;
}

TEST(HubManuals, PaintsCoverSpreadWideScanAndTranslation) {
  Viewer v(make_tree("paint", 5, 3));
  manuals_show_translation = false;
  ASSERT_TRUE(v.open(0));
  v.paint("cover");
  // The cover alone: red in the middle, the leaf's cream around it.
  const int32_t mid_y = v.kH / 2 - 10;
  EXPECT_GT(count_colour(v.canvas, kRed, 0, v.kW, mid_y), 100);
  EXPECT_EQ(count_colour(v.canvas, kBlue, 0, v.kW, mid_y), 0);
  EXPECT_GT(count_colour(v.canvas, hub_rgb(238, 230, 206), 0, v.kW, mid_y), 10);
  EXPECT_EQ(at(v.canvas, 2, 2), kHubBackground);

  v.next();  // pages 2-3: blue then red, a fold line between
  v.paint("spread");
  int32_t first_blue = -1, first_red = -1;
  for (int32_t x = 0; x < v.kW; ++x) {
    if (first_blue < 0 && at(v.canvas, x, mid_y) == kBlue) first_blue = x;
    if (first_red < 0 && at(v.canvas, x, mid_y) == kRed) first_red = x;
  }
  ASSERT_GE(first_blue, 0);
  ASSERT_GE(first_red, 0);
  EXPECT_LT(first_blue, first_red);
  EXPECT_GT(count_colour(v.canvas, hub_rgb(210, 202, 180), first_blue, first_red, mid_y), 0);
  // Binding rings cross the spine at 20 % of the book's height.
  int32_t ring_rows = 0;
  for (int32_t y = 0; y < v.kH; ++y) ring_rows += count_colour(v.canvas, hub_rgb(176, 176, 182), 0, first_blue, y) > 4;
  EXPECT_GT(ring_rows, 0);

  manuals_show_translation = true;  // the second page's translation instead of its picture
  v.paint("translation");
  EXPECT_EQ(count_colour(v.canvas, kRed, 0, v.kW, mid_y), 0);
  int32_t ink = 0;
  for (int32_t y = 0; y < v.kH; ++y) ink += count_colour(v.canvas, hub_rgb(42, 34, 20), first_red - 20, v.kW, y);
  EXPECT_GT(ink, 20);

  v.next();  // page 4 is a wide scan: alone, with a fold line down its middle
  EXPECT_EQ(manuals_page, 3);
  v.paint("wide");
  const int32_t blue = count_colour(v.canvas, kBlue, 0, v.kW, mid_y);
  EXPECT_GT(blue, 300);
  EXPECT_EQ(count_colour(v.canvas, kRed, 0, v.kW, mid_y), 0);
  EXPECT_GT(count_colour(v.canvas, hub_rgb(210, 202, 180), v.kW / 2 - 20, v.kW / 2 + 20, mid_y), 0);
}

TEST(HubManuals, PageOutsideTheFolderStaysBlankAndAMissingListIsNotRetried) {
  {
    Viewer v(make_tree("escape", 5, -1, "../../escape/assets/img/manuals/p0.png"));
    ASSERT_TRUE(v.open(0));
    v.next();  // pages 2-3: page 3 names a path above the folder
    EXPECT_EQ(manuals_page, 1);
    EXPECT_FALSE(manual_page_image.empty());
    EXPECT_TRUE(manual_page_image2.empty());
  }
  {
    const fs::path dir = make_tree("missing", -1);
    Viewer v(dir);
    EXPECT_FALSE(v.open(0));
    EXPECT_TRUE(manual_books_loaded[0]);
    make_tree("missing", 2);  // appears later: not read again in this window
    EXPECT_FALSE(v.open(0));
    EXPECT_EQ(manuals_page_count(0), 0);
    v.paint("empty");
    EXPECT_EQ(v.canvas.at(2, 2), kHubBackground);
  }
}

// Spreads around a wide scan: the page after a lone one always comes next,
// and "< Prev" walks the same spreads back.
TEST(HubManuals, WideScansSkipNoPage) {
  const struct {
    const char* name;
    int pages, wide;
    std::vector<int32_t> forward;  // the spread starts from the cover on
  } cases[] = {
      {"wide fourth of five", 5, 3, {0, 1, 3, 4}},
      {"wide second of five", 5, 1, {0, 1, 2, 4}},
      {"wide last of four", 4, 3, {0, 1, 3}},
      {"no wide page, five", 5, -1, {0, 1, 3}},
      // A wide scan never takes a pair's second place: the page before it
      // stands alone, even in the middle of the book.
      {"wide third of six", 6, 2, {0, 1, 2, 3, 5}},
      {"wide third of four", 4, 2, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v(make_tree("wide-walk", c.pages, c.wide));
    ASSERT_TRUE(v.open(0));
    for (size_t i = 0; i < c.forward.size(); ++i) {
      EXPECT_EQ(manuals_page, c.forward[i]) << "forward " << i;
      v.next();
    }
    EXPECT_EQ(manuals_page, c.forward.back()) << "stays on the last spread";
    for (size_t i = c.forward.size(); i-- > 0;) {
      EXPECT_EQ(manuals_page, c.forward[i]) << "back " << i;
      v.prev();
    }
    EXPECT_EQ(manuals_page, 0);
    // A page asked for directly lands on the spread that shows it.
    manuals_set_page(&v.hub, c.pages - 1);
    EXPECT_EQ(manuals_page, c.forward.back());
  }
}

// Next from the cover of six pages whose third is wide: page 2 alone, its
// picture (blue) and none of the wide scan's (red).
TEST(HubManuals, AWideThirdPageIsShownAlone) {
  Viewer v(make_tree("wide-third", 6, 2));
  ASSERT_TRUE(v.open(0));
  v.next();
  EXPECT_EQ(manuals_page, 1);
  EXPECT_TRUE(manual_page_image2.empty());
  v.paint("wide-third-page2");
  size_t red = 0, blue = 0;
  for (uint32_t p : v.canvas.px) {
    red += (p & 0xFFFFFFu) == (kRed & 0xFFFFFFu);
    blue += (p & 0xFFFFFFu) == (kBlue & 0xFFFFFFu);
  }
  EXPECT_EQ(red, 0u);
  EXPECT_GT(blue, 10000u);
  v.next();
  EXPECT_EQ(manuals_page, 2);
  v.paint("wide-third-page3");
}

// Opening puts the focus on "Next >" (on "Close" for game 2, whose book is
// missing); closing brings the home view back with the focus on the Manual
// button that opened it.
TEST(HubManuals, OpenAndCloseMoveTheFocus) {
  Viewer v(make_tree("focus", 3));
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    v.open(game);
    EXPECT_EQ(manuals_game, game);
    EXPECT_EQ(v.hub.focus, game ? kHubClose : kHubNext);
    EXPECT_FALSE(v.hub.home.controls.find(kHubCard1)->visible);
    EXPECT_TRUE(v.hub.home.controls.find(kHubClose)->tab_stop);
    hub_command(&v.hub, kHubClose);
    EXPECT_EQ(manuals_game, -1);
    EXPECT_EQ(v.hub.focus, game ? kHubManual2 : kHubManual1);
    EXPECT_TRUE(v.hub.home.controls.find(kHubCard1)->visible);
    EXPECT_FALSE(v.hub.home.controls.find(kHubClose)->visible);
  }
}

// A FIFO in place of the page list or of a page's picture is not opened for
// reading: the book is empty (or the page blank) at once. Each load runs in a
// child that an alarm ends, so a regression fails instead of hanging.
TEST(HubManuals, AFifoNeverBlocks) {
  const fs::path dir = make_tree("fifo", 3);
  const fs::path list = dir / "assets/img/manuals/kd1-manual-en.json";
  const fs::path page = dir / "assets/img/manuals/p1.png";
  for (const fs::path& p : {list, page}) {
    fs::remove(p);
    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0) << p;
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    ManualBook book{};
    HubPicture picture;
    const bool list_refused = vask_manual_load_file(list.c_str(), &book) == 0 && book.count == 0;
    const bool page_refused = !hub_picture_load(page.string(), &picture) && picture.empty();
    _exit(list_refused && page_refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The hub's own message box: which keys, clicks and window events dismiss
// it or end the hub, and the pad's A or B only as new presses (a button
// already down when the box opened does nothing until pressed again).
TEST(HubBox, KeysClicksQuitsAndPadPresses) {
  const HubRect ok{100, 200, 140, 38};
  using sdl_events::window;
  auto key = [](SDL_Keycode k, uint8_t repeat = 0) { return sdl_events::key(k, SDL_SCANCODE_UNKNOWN, repeat); };
  auto click = [](int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    return sdl_events::button(SDL_MOUSEBUTTONUP, button, x, y);
  };
  const SDL_Event quit = sdl_events::plain(SDL_QUIT);
  const struct {
    const char* name;
    SDL_Event event;
    HubBoxAnswer answer;
  } cases[] = {
      {"Return", key(SDLK_RETURN), kHubBoxDismissed},   {"keypad Enter", key(SDLK_KP_ENTER), kHubBoxDismissed},
      {"Space", key(SDLK_SPACE), kHubBoxDismissed},     {"Escape", key(SDLK_ESCAPE), kHubBoxDismissed},
      {"a held Return", key(SDLK_RETURN, 1), kHubBoxStays}, {"another key", key(SDLK_a), kHubBoxStays},
      {"OK clicked", click(101, 237), kHubBoxDismissed}, {"beside OK", click(240, 210), kHubBoxStays},
      {"OK right-clicked", click(150, 210, SDL_BUTTON_RIGHT), kHubBoxStays}, {"quit", quit, kHubBoxQuit},
      {"the window closed", window(7, SDL_WINDOWEVENT_CLOSE), kHubBoxQuit},
      {"another window closed", window(8, SDL_WINDOWEVENT_CLOSE), kHubBoxStays},
      {"exposed", window(7, SDL_WINDOWEVENT_EXPOSED), kHubBoxStays},
  };
  for (const auto& c : cases) EXPECT_EQ(hub_box_event(c.event, ok, 7), c.answer) << c.name;

  uint32_t held = VASK_MENU_A;  // A still down from opening the viewer
  EXPECT_EQ(hub_box_pad(&held, VASK_MENU_A), kHubBoxStays);
  EXPECT_EQ(hub_box_pad(&held, VASK_MENU_RIGHT), kHubBoxStays);
  EXPECT_EQ(hub_box_pad(&held, VASK_MENU_RIGHT | VASK_MENU_B), kHubBoxDismissed);
  EXPECT_EQ(hub_box_pad(&held, VASK_MENU_B), kHubBoxStays);
  EXPECT_EQ(hub_box_pad(&held, 0), kHubBoxStays);
  EXPECT_EQ(hub_box_pad(&held, VASK_MENU_A), kHubBoxDismissed);
  EXPECT_EQ(held, uint32_t(VASK_MENU_A));
}

// The empty viewer: only Close can act, and has the focus; its pad's B closes
// it. Closed, the buttons are enabled again for a book with pages.
TEST(HubManuals, TheEmptyViewerOffersOnlyClose) {
  Viewer v(make_tree("empty-viewer", 0));
  EXPECT_FALSE(v.open(0));
  for (int32_t id : {kHubPrev, kHubLanguage, kHubNext}) EXPECT_FALSE(v.hub.home.controls.find(id)->enabled) << id;
  EXPECT_TRUE(v.hub.home.controls.find(kHubClose)->enabled);
  EXPECT_EQ(v.hub.focus, kHubClose);
  hub_command(&v.hub, kHubLanguage);
  EXPECT_FALSE(manuals_show_translation) << "a disabled button does nothing";
  v.paint("empty-viewer");
  EXPECT_EQ(vask_menu_controls_tick(&manuals_controls, VASK_MENU_B, 1, 1000), 1) << "back";
  hub_command(&v.hub, kHubClose);
  EXPECT_LT(manuals_game, 0);
  for (int32_t id : {kHubPrev, kHubLanguage, kHubNext}) EXPECT_TRUE(v.hub.home.controls.find(id)->enabled) << id;
}

}  // namespace
