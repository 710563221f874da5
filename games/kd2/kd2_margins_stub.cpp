// Stand-in until the margins of native frames land: a fallback frame keeps
// the rebuilt margins (background, or the widened menu's rows).
#include "games/kd2/kd2_video_internal.h"

namespace kd2v {

void treat_margins(const GenesisVdp*, uint32_t*, int, int, int, int) {}

}  // namespace kd2v
