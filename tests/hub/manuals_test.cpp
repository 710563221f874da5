// The manuals: the page-list parser as a table, paging over books of four
// and five pages, and the open book painted in memory and probed by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "hub/hub_manual_view.h"
#include "tests/support/test_work_dir.h"

namespace fs = std::filesystem;

namespace {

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
  const fs::path path = fs::path(test_work_dir(VASK_HUB_MANUALS_DIR)) / "forty.json";
  std::ofstream(path, std::ios::binary) << text;
  ManualBook book{};
  ASSERT_EQ(vask_manual_load_file(path.c_str(), &book), 1);
  ASSERT_EQ(book.count, 40);
  EXPECT_EQ(book.pages[39].page, 39);
  EXPECT_EQ(vask_manual_load_file((fs::path(test_work_dir(VASK_HUB_MANUALS_DIR)) / "none.json").c_str(), &book), 0);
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
  const fs::path dir = fs::path(test_work_dir(VASK_HUB_MANUALS_DIR)) / name;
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

// The viewer's core over a hub folder: the book opened as the window opens it.
struct Viewer {
  HubHome home;
  HubCanvas canvas;
  static constexpr int32_t kW = 1100, kH = 620;

  explicit Viewer(const fs::path& dir) {
    manuals_release();
    home.dir = dir.string();
    hub_home_controls(&home);
    EXPECT_TRUE(fonts(&home));
    home.manual_open = true;
    for (HubControl& c : home.controls.items) c.visible = c.id >= kHubPrev;  // the viewer's buttons only
    layout(&home, kW, kH);
    canvas.resize(kW, kH);
  }
  ~Viewer() { manuals_release(); }
  bool open(int32_t game) {
    const bool pages = manual_book_load_once(home.dir, game);
    manuals_game = game;
    manuals_page = 0;
    manual_view_set_page(home.dir, 0);
    return pages;
  }
  void next() { manual_view_set_page(home.dir, manual_next_page()); }
  void prev() { manual_view_set_page(home.dir, manual_prev_page()); }
  // Paints the viewer with its buttons and writes it beside the test to look at.
  void paint(const char* name) {
    paint_manual_view(&home, &canvas, HubRect{0, 0, kW, kH});
    hub_controls_paint(&home.controls, &canvas,
                       [this](const HubControl& c, HubCanvas* item) { return draw_item_direct(&home, c, item) != 0; });
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4);
    for (size_t i = 0; i < size_t(kW) * kH; ++i) {
      const uint32_t p = canvas.px[i];
      rgba[i * 4] = uint8_t(p >> 16);
      rgba[i * 4 + 1] = uint8_t(p >> 8);
      rgba[i * 4 + 2] = uint8_t(p);
      rgba[i * 4 + 3] = 255;
    }
    stbi_write_png((fs::path(test_work_dir(VASK_HUB_MANUALS_DIR)) / (std::string(name) + ".png")).c_str(), kW, kH, 4, rgba.data(),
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

}  // namespace
