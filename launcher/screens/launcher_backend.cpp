// The launcher run over Dear ImGui: the run's own context and back ends, the
// pictures and fonts, the frame loop (events, metrics, gamepads, one frame
// of interface, the mod preparation's between-frames work, the memory-card
// manager's dialog, presentation) and the result the run hands back.
#include "launcher/screens/launcher_backend.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/binds/launcher_binds.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_pickers.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/card_manager_ui.h"
#include "launcher/screens/cardpicker.h"
#include "launcher/screens/fui_capture.h"
#include "launcher/screens/fui_controller_view.h"
#include "launcher/screens/fui_frame.h"
#include "launcher/screens/fui_frame_internal.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_options.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_setup_wizard.h"
#include "launcher/screens/launcher_backend_internal.h"
#include "launcher/screens/launcher_backend_state.h"

namespace {

// SDL event type for the close event, registered by the first run that succeeds and kept for later
// runs. It stays 0 while SDL has no type to give, and the next run then tries again.
uint32_t s_close_event = 0;

// The game-controller buttons the PlayStation map-all expects first: the d-pad.
const int kExpect[4] = {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                        SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};

// The order matters: the run passes these four by position to apply_scale.
const char* const kFontFiles[4] = {"assets/fonts/LatoLatin-Regular.ttf", "assets/fonts/NotoSansJP-Subset.ttf",
                                   "assets/fonts/NotoSansSymbols2-Regular.ttf",
                                   "assets/fonts/OpenMoji-black-glyf.ttf"};

// Expects 0 to 1 and cuts off the fraction, so 0.5 becomes 127 and only a full 1.0 gives 255.
uint8_t channel(float v) { return uint8_t(v * 255.0f); }

// With both flags ImGui ignores the id and looks at the whole popup stack, so a nested popup
// counts too.
bool any_popup_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

// The gamepad step of the PlayStation map-all while it captures from a pad.
void psx_map_all_step(LauncherModel* m) {
  // Runs once per pad poll and takes at most one step each time.
  if (!m->capture_active || !m->capture_pad_stage) return;
  const int player = m->current_player;
  const bool pad_source = player >= 0 && player < FERROX_LAUNCHER_PLAYERS && m->settings.SourceP1[player] == 2;
  // A step is read only after the pad has come to rest, so a button still held from before cannot
  // answer it. Reading starts on the poll after the flag clears.
  if (m->wait_release) {
    if (pad_source && launcher_input_gamepad_at_rest(m->pad_instance[player])) m->wait_release = 0;
    return;
  }
  const int step = m->map_all_pos;
  if (step < 0 || step > 3 || !pad_source || !m->profile || !m->profile->platform ||
      std::strcmp(m->profile->platform, "psx") != 0)
    return;
  // Only the expected button counts; others held at the same time are ignored. At step 2 that is
  // d-pad left, SDL button 13, so bit 13 of the mask is tested.
  if (!(launcher_input_gamepad_button_mask(m->pad_instance[player]) & (1u << kExpect[step]))) return;
  // The binds call counts players from 1, while the arrays here count from 0.
  launcher_binds_set_pad_button(m, player + 1, step, 1, kExpect[step], 0);
  if (m->map_all)
    launcher_model_map_all_advance(m);
  else
    launcher_model_cancel_capture(m);
}

// Inside a host's own view: a new press of a pad's B goes back as Escape
// does there (launcher_model_back_to_host), so that the player is never left
// without a way back.
void host_home_keys(LauncherModel* m) {
  // Kept between frames so that only the change from up to down counts. The masks of all pads are
  // merged, so a second pad's B is not new while the first still holds its own.
  static uint32_t held = 0;
  uint32_t pads = 0;
  for (int i = 0; i < g_pad_count && i < LAUNCHER_GAMEPAD_SLOTS; ++i)
    pads |= launcher_input_gamepad_button_mask(g_pads[i].instance_id);
  const uint32_t b = 1u << SDL_CONTROLLER_BUTTON_B;
  const bool pad_back = (pads & b) && !(held & b);
  // Stored before the checks below. A B pressed while a popup is open is thereby used up and does
  // not leave the view once the popup has closed.
  held = pads;
  if (!pad_back || s_capture_pad_held || m->result_request != 0) return;
  const ImGuiIO& io = ImGui::GetIO();
  // While text is being typed, an item is active or a popup is open, B belongs to that and not to
  // the way back.
  if (io.WantTextInput || ImGui::IsAnyItemActive() || any_popup_open()) return;
  launcher_model_back_to_host(m);
}

// A capture's pad input is the capture's until every pad is at rest.
void release_capture_pad() {
  if (!s_capture_pad_held) return;
  // One pad still in use keeps the hold for all of them; with no pads connected the hold ends at
  // once.
  for (int i = 0; i < g_pad_count && i < LAUNCHER_GAMEPAD_SLOTS; ++i)
    if (!launcher_input_gamepad_at_rest(g_pads[i].instance_id)) return;
  s_capture_pad_held = false;
}

void poll_pads(LauncherModel* m) {
  // Must come first: the calls below work on the list and count refreshed here.
  g_pad_count = launcher_input_poll(g_pads, LAUNCHER_GAMEPAD_SLOTS, m->gyro_offered != 0);
  launcher_binds_sync_psx_pad_sources(m, g_pads, g_pad_count);
  launcher_model_sync_genesis_pad_sources(m, g_pads, g_pad_count);
  launcher_binds_hydrate_snes_pad_names(m, g_pads, g_pad_count);
  // A pad pulled out during its capture ends it, and the automatic mapping
  // that waited on it.
  if (capture_follow_pads(m)) s_automap_i = s_automap_player = -1;
  psx_map_all_step(m);
  release_capture_pad();
}

// Starts a memory-card dialog the manager asked for during the frame; its
// answer arrives on a later frame.
void run_card_picker(LauncherModel* model) {
  // Polled on each call, even with nothing pending, because an earlier dialog may still owe its
  // answer.
  cardpicker::poll();
  card_manager_ui::Picker& picker = card_manager_ui::picker;
  if (!picker.pending) return;
  // The request is taken out and the slot cleared before the dialog starts, so a request queued
  // during the start is not wiped by the reset.
  const cardpicker::Request request = picker.request;
  auto callback = std::move(picker.callback);
  picker = card_manager_ui::Picker{};
  cardpicker::start(model, request, std::move(callback));
}

// Clears to the theme's background and draws the data ImGui::Render produced, so it belongs
// between Render and the present.
void draw_frame(const BackendRun& run) {
  LauncherPlatform* p = run.platform;
  const LauncherThemeColor bg = run.theme->bg;
  ImDrawData* data = ImGui::GetDrawData();
  if (s_renderer_surface) {
    SDL_Renderer* r = p->renderer;
    SDL_SetRenderDrawColor(r, channel(bg.r), channel(bg.g), channel(bg.b), channel(bg.a));
    SDL_RenderClear(r);
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(r, &sx, &sy);
    // ImGui lays out in display units while the renderer fills drawable pixels: 2560 pixels over a
    // display width of 1280 give a scale of 2. A zero display size is skipped to avoid dividing by
    // it, and the earlier scale is put back after drawing.
    if (data && data->DisplaySize.x > 0.0f && data->DisplaySize.y > 0.0f)
      SDL_RenderSetScale(r, float(p->drawable_width) / data->DisplaySize.x,
                         float(p->drawable_height) / data->DisplaySize.y);
    if (data) fui_imgui_sdlrenderer_draw(data, r);
    SDL_RenderSetScale(r, sx, sy);
  } else {
    glViewport(0, 0, p->drawable_width, p->drawable_height);
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClear(GL_COLOR_BUFFER_BIT);
    if (data) fui_imgui_opengl3_draw(data);
  }
}

}  // namespace

const char* launcher_backend_name() { return "Dear ImGui"; }

uint32_t launcher_backend_close_event() { return s_close_event; }

// Blocks until the run ends and returns the model's result_request. Missing arguments return 0
// before any shared state is touched.
int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme) {
  if (!platform || !platform->window || !model || !theme) return 0;
  LauncherModPreparation prep;
  // Points at a local of this run, so it has to be cleared before the function returns.
  s_launch_commit = &prep;
  launcher_boot_timing_mark("fui:backend_run:begin");
  if (!s_close_event) {
    const Uint32 type = SDL_RegisterEvents(1);
    // SDL reports failure as the highest Uint32 value, which must not be stored as a type.
    if (type != Uint32(-1)) s_close_event = type;
  }
  BackendRun run{platform, model, theme, &prep, s_close_event};

  fui_imgui_check_version();
  // The caller may have its own ImGui context. CreateContext does not replace one that is already
  // current, hence the explicit switch; the old one is restored at the end.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);

  // Chooses between SDL_Renderer and OpenGL for the whole run: start, new frame, drawing and
  // shutdown all follow this flag.
  s_renderer_surface = platform->renderer != nullptr;
  launcher_texture_set_sdl_renderer(platform->renderer);

  // This and the resets below clear state that outlives a run, so a second run does not inherit
  // the first one's capture or navigation.
  s_mod_binding_capture = ModBindingCapture{};
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // Stops ImGui from reading or writing its layout file.
  io.IniFilename = nullptr;
  s_pad_nav_armed = false;
  s_escape_back = false;
  backend_forget_taken_inputs();
  const char* nav_env = std::getenv("REZ_NAV_ALWAYS");
  const bool nav_always = nav_env && nav_env[0] == '1';

  g_th = theme;

  bool backend_ok;
  if (s_renderer_surface)
    backend_ok = fui_imgui_sdl2_init_for_renderer(platform->window, platform->renderer) &&
                 fui_imgui_sdlrenderer_init(platform->renderer);
  else
    backend_ok = fui_imgui_opengl3_init(platform->window, platform->gl_context);
  if (!backend_ok) std::fprintf(stderr, "[fui] the Dear ImGui back end did not start\n");
  launcher_boot_timing_mark("fui:imgui_gl_ready");

  backend_load_pictures(model);
  launcher_boot_timing_mark("fui:textures_loaded");
  std::string fonts[4];
  // Kept as strings for the whole run, because each font rebuild passes their character pointers
  // again.
  for (int i = 0; i < 4; ++i) fonts[i] = asset(kFontFiles[i]);

  launcher_debug_init();
  ferrox_moderation_load(asset("").c_str());
  const char* smoke_env = std::getenv("REZ_SMOKE_FRAMES");
  // Text that is not a number gives 0, and zero or less leaves the smoke run off.
  const int smoke = smoke_env ? std::atoi(smoke_env) : 0;

  // No real UI scale is 0, so the first pass through the loop builds the fonts.
  float applied_scale = 0.0f;
  bool fonts_built = false;
  bool first_frame = true;
  int frames = 0;

  for (;;) {
    // End test.
    if (prep.job.active) {
      if (prep.job.done) {
        const bool closing = prep.close_when_finished || platform->close_requested;
        // A finished preparation ends the run only if this returns true; otherwise the loop goes
        // on. The close wish is copied to the platform because the result is worked out from there
        // after the loop.
        if (mod_prep_complete(model, closing)) {
          if (closing) platform->close_requested = 1;
          break;
        }
      }
    } else if ((model->result_request != 0 || platform->close_requested) && !model->job_running) {
      break;
    }

    // Smoke run: exactly N frames.
    if (smoke > 0 && ++frames > smoke) {
      if (prep.job.active) {
        prep.close_when_finished = 1;
      } else {
        platform->close_requested = 1;
        if (!model->job_running) break;
      }
    }

    // Events.
    SDL_Event e;
    fui_imgui_release_held_keys();
    // Waits at most 16 ms, so an idle launcher still draws about 60 frames a second, while input
    // wakes it at once. The inner loop then empties the queue, so one frame sees all waiting
    // events.
    if (SDL_WaitEventTimeout(&e, 16)) {
      do {
        // Routing is called first so that it sees every event, even when the ImGui back end did
        // not start.
        if (backend_route_event(run, &e) == BACKEND_EVENT_IMGUI && backend_ok) fui_imgui_sdl_event(&e);
      } while (SDL_PollEvent(&e));
    }

    // A close with unsaved memory-card drafts asks first.
    if (!prep.job.active && platform->close_requested && card_manager_ui::hold_launcher_close())
      platform->close_requested = 0;

    // Metrics and fonts.
    launcher_platform_refresh_metrics(platform);
    // Done before NewFrame, since fonts must not be exchanged in the middle of a frame.
    if (platform->ui_scale != applied_scale || g_emoji_atlas_dirty) {
      apply_scale(theme, platform->ui_scale, fonts[0].c_str(), fonts[1].c_str(), fonts[2].c_str(),
                  fonts[3].c_str());
      applied_scale = platform->ui_scale;
      if (!fonts_built) launcher_boot_timing_mark("fui:fonts_built");
      fonts_built = true;
    }

    // A host's window too small for the frame grows while the launcher shows.
    if (fonts_built && !prep.job.active && !model->job_running) {
      const ImVec2 need = frame_min_size(model);
      launcher_platform_grow_attached(platform, need.x, need.y);
    }

    if (!prep.job.active) poll_pads(model);

    // New frame.
    if (backend_ok) {
      if (s_renderer_surface)
        fui_imgui_sdlrenderer_new_frame();
      else
        fui_imgui_opengl3_new_frame();
    }
    // Decided anew each frame and before NewFrame, which reads the flag.
    if (backend_pad_nav_wanted(run))
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    if (backend_ok) fui_imgui_sdl_new_frame(platform->window, platform->window_ratio);
    // From here to NewFrame the back end has filled in its input and sizes and ImGui has not yet
    // used them, so corrections belong in this gap.
    backend_hide_taken_mouse();
    backend_display_fix(platform);
    if (!prep.job.active && !model->job_running) backend_fit_display(platform, frame_min_size(model));
    // ImGui asserts on a time step of zero after its first frame.
    if (io.DeltaTime <= 0.0f) io.DeltaTime = 1.0f / 60.0f;
    fui_imgui_accept_focused();
    fui_imgui_nav_resolve_move();
    ImGui::NewFrame();
    if (nav_always) fui_imgui_keep_nav_cursor_visible();

    // Interface.
    if (prep.job.active) {
      // Cancels only when commit_progress is set; otherwise the job runs to its end and the end
      // test then closes the launcher.
      if ((prep.close_when_finished || platform->close_requested) && prep.job.commit_progress) prep.job.cancel = 1;
      const ImGuiViewport* viewport = ImGui::GetMainViewport();
      draw_crt_background(viewport->Pos, viewport->Size);
      draw_mod_prep_modal(model, theme);
    } else if (model->job_running) {
      draw_setup_wizard_modal(model, theme);
    } else {
      draw_ui(model, theme, int(io.DisplaySize.x));
      // After draw_ui, so that popups and active items from this very frame are taken into
      // account.
      host_home_keys(model);
    }
    if (!prep.job.active) card_manager_ui::draw(model);
    ImGui::Render();

    // Between frames: the mod preparation.
    const int32_t view = model->view;
    const bool netplay_view = view == LAUNCHER_VIEW_NETPLAY || (view >= LAUNCHER_VIEW_LOBBY && view <= 9);
    // Background preparation starts only from an idle screen: a ROM chosen, no result, close or
    // job, no netplay view, and no item or popup in use. The view was read after drawing, so a
    // switch made this frame already counts.
    if (!prep.job.active && model->result_request == 0 && !platform->close_requested && model->rom_selected &&
        !model->job_running && !netplay_view && !ImGui::IsAnyItemActive() && !any_popup_open())
      mod_prep_background(model, false);
    mod_prep_start_pending(platform->close_requested != 0);

    draw_frame(run);

    // Script, pending import, present.
    if (prep.job.active || model->job_running) {
      // Script steps do not run during a job. A waiting step instead asks for a close, which takes
      // effect when the job ends.
      if (launcher_debug_active() && launcher_debug_step_pending(platform)) {
        if (prep.job.active)
          prep.close_when_finished = 1;
        else
          platform->close_requested = 1;
      }
    } else {
      launcher_debug_step(platform, model);
    }
    launcher_model_start_pending_mod_import(model);
    launcher_platform_present(platform);

    // After the present, so the dialog starts outside the ImGui frame.
    if (!prep.job.active) run_card_picker(model);
    // Brings back a close that was held for the drafts. The next end test acts on it before the
    // question could be asked again, provided no job is running.
    if (card_manager_ui::exit_ready) platform->close_requested = 1;

    if (first_frame) launcher_boot_timing_mark("fui:first_swap");
    first_frame = false;
  }

  // End of the run.
  launcher_boot_timing_mark("fui:action_requested");
  card_manager_ui::shutdown();
  launcher_debug_run_ended();
  launcher_input_shutdown();
  launcher_boot_timing_mark("fui:input_closed");

  // Before the back ends shut down and the texture code loses its renderer.
  backend_release_pictures();

  if (backend_ok) {
    if (s_renderer_surface) {
      // This path started two back ends, so it stops two, in reverse order; the OpenGL path
      // started both sides with one call.
      fui_imgui_sdlrenderer_shutdown();
      fui_imgui_sdl2_shutdown();
    } else {
      fui_imgui_opengl3_shutdown();
    }
  }
  // The back ends must be shut down first, because they keep their data in this context.
  ImGui::DestroyContext(context);
  ImGui::SetCurrentContext(previous);
  launcher_texture_set_sdl_renderer(nullptr);
  s_renderer_surface = false;
  g_th = nullptr;
  launcher_boot_timing_mark("fui:backend_closed");

  // A result already chosen wins over a close. A plain close gives 1 in a game, after committing
  // the launch, and 2 elsewhere.
  if (platform->close_requested && model->result_request == 0) {
    if (model->in_game) {
      mod_commit_launch(model);
      model->result_request = 1;
    } else {
      model->result_request = 2;
    }
  }
  // Overrides whatever was chosen above.
  if (model->job_running) model->result_request = 0;
  if (model->result_request == 1 || model->result_request == 3)
    launcher_binds_prepare_psx_launch(model, g_pads, g_pad_count);

  // Cleared only now because the launch commit above may still need it.
  s_launch_commit = nullptr;
  if (prep.job.commit_progress) prep.job.cancel = 1;
  // Destroying a joinable std::thread terminates the program, so the worker has to finish before
  // prep goes out of scope; the cancel above is set first so that the join need not wait for a
  // full commit.
  if (prep.job.worker.joinable()) prep.job.worker.join();
  return model->result_request;
}
