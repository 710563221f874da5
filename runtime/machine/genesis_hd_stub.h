// Stand-ins for the HD renderer's entry points the runner's start-up and
// shutdown call until it exists: no internal scale and no GPU renderer. The
// renderer replaces this file.
#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Window;
struct GenesisHdGpu;

// The internal scale in use for the internal_scale setting (1: none).
int genesis_hd_scale(int internal_scale);
// An SDL renderer suited to the HD renderer, or null (the caller falls back).
SDL_Renderer* genesis_hd_create_renderer(SDL_Window* window, uint32_t renderer_flags);
// Null is harmless.
void genesis_hd_gpu_destroy(GenesisHdGpu* gpu);
