// Stand-in until the world-row composer lands: a world row asked for outside
// the picture keeps the background.
#include "games/kd2/kd2_video_internal.h"

namespace kd2v {

void world_row(int, int width, const GvdpCapturedRow*, uint32_t* out) {
  for (int x = 0; x < width; ++x) out[x] = s.background;
}

}  // namespace kd2v
