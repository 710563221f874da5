// Stand-ins until the battlefield model and the world-row composer land: the
// capture's world part finds no camera (reason $01, not ready), so no frame
// is accepted, and a world row asked for outside the picture keeps the
// background.
#include "games/kd2/kd2_video_internal.h"

namespace kd2v {

void world_capture(const GenesisVdp*) {
  s.frame_reasons |= REASON_CAMERA;
  s.ready = 0;
}

void world_row(int, int width, const GvdpCapturedRow*, uint32_t* out) {
  for (int x = 0; x < width; ++x) out[x] = s.background;
}

}  // namespace kd2v
