// Stand-in for the game-1 title logo overlay, which the UI hooks call; the
// title-art module replaces this header and its .cpp.
#pragma once

#include <cstdint>

struct GenesisVdp;

// The logo overlay over the native title frame: 1 when it drew / when it shows.
int kd1_original_title_render(const GenesisVdp* vdp, uint32_t* pixels, int32_t width, int32_t height,
                              int32_t pitch, int english, int enhanced);
int kd1_original_title_active(const GenesisVdp* vdp, int english, int enhanced);
