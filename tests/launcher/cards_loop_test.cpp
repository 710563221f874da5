// The memory-card manager inside the run loop, in process on SDL's dummy
// video driver with an attached software renderer: a launcher close with a
// dirty draft is held back behind the unsaved-changes question, "Keep
// Editing" keeps the launcher running, and once every draft is settled the
// launcher closes by itself.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/card_manager_ui.h"
#include "launcher/screens/launcher_backend.h"
#include "tests/launcher/backend_counting.h"
#include "tests/launcher/fake_cards.h"

namespace fs = std::filesystem;
namespace cm = card_manager_ui;

namespace {

// Sets an environment variable for one scope.
struct ScopedEnv {
  const char* name;
  ScopedEnv(const char* n, const char* value) : name(n) { setenv(n, value, 1); }
  ~ScopedEnv() { unsetenv(name); }
};

void push_quit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

TEST(CardsInTheRunLoop, ALauncherCloseWaitsForEveryDirtyDraft) {
  // A cap, so that a guard that never settles cannot keep the test running.
  ScopedEnv smoke("REZ_SMOKE_FRAMES", "40");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("host", 0, 0, 640, 400, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();

  const char* user = std::getenv("GENESIS_USER_DIR");
  const fs::path dir = fs::path(user && user[0] ? user : fs::temp_directory_path().c_str()) / "cards-loop";
  fs::create_directories(dir);
  FakeCards::Card card;
  FakeCards::Save a, b;
  a.file = "A";
  b.file = "B";
  card.saves = {a, b};
  ASSERT_TRUE(FakeCards::write_card((dir / "card1.txt").string(), card));
  ASSERT_TRUE(FakeCards::write_card((dir / "card2.txt").string(), card));

  FakeCards fake;
  FerroxLauncherCIntegration integration{};
  integration.title = "Cards Loop Test";
  integration.system_name = "SEGA GENESIS";
  integration.card_service = fake.table();
  auto model = std::make_unique<LauncherModel>();
  launcher_model_init(model.get(), nullptr, &integration, nullptr);
  for (int slot = 0; slot < 2; ++slot)
    std::snprintf(model->settings.memcard_path[slot], sizeof model->settings.memcard_path[slot], "%s",
                  (dir / (slot == 0 ? "card1.txt" : "card2.txt")).string().c_str());
  ASSERT_TRUE(cm::open_manager(model.get()));
  for (int slot = 0; slot < 2; ++slot) {
    cm::command(FERROX_CARD_DELETE, slot, 0, 0, {}, true, cm::kCurrentRevision);
    ASSERT_TRUE(cm::cards[slot].dirty);
  }
  cm::open = false;

  // Present by present: a close arrives, is held back and kept back by
  // "Keep Editing"; a second close asks about card 1, then card 2; the
  // drafts are discarded and the launcher closes after that frame.
  int asked_at = 0, kept_until = 0;
  g_presents = 0;
  g_on_present = [&](int n) {
    if (n == 1) push_quit();
    if (n == 2) {
      EXPECT_EQ(cm::guard.kind, cm::kGuardCloseLauncher);
      EXPECT_EQ(cm::guard.slot, 0);
      EXPECT_TRUE(cm::open);
      asked_at = n;
      cm::keep_editing();
    }
    if (n == 5) {
      EXPECT_EQ(cm::guard.kind, cm::kGuardNone);
      EXPECT_FALSE(cm::exit_ready);
      kept_until = n;
      push_quit();
    }
    if (n == 6) {
      EXPECT_EQ(cm::guard.kind, cm::kGuardCloseLauncher);
      cm::discard_changes();
      EXPECT_EQ(cm::guard.slot, 1);
      EXPECT_FALSE(cm::exit_ready);
    }
    if (n == 7) {
      cm::discard_changes();
      EXPECT_TRUE(cm::exit_ready);
    }
  };
  LauncherTheme theme{};
  launcher_theme_by_name(&theme, "vask");
  LauncherPlatform platform{};
  ASSERT_TRUE(launcher_platform_attach_sdl2(&platform, window, renderer));
  const int result = launcher_backend_run(&platform, model.get(), &theme);
  launcher_platform_close(&platform);
  g_on_present = nullptr;

  EXPECT_EQ(result, 2);  // an ordinary close
  EXPECT_EQ(asked_at, 2);
  EXPECT_EQ(kept_until, 5);
  EXPECT_EQ(g_presents, 7);
  EXPECT_EQ(fake.live, 0);  // the run's end released the service
  EXPECT_FALSE(cm::exit_ready);

  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  fs::remove_all(dir);
}

}  // namespace
