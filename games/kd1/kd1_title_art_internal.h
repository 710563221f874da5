// What the title art's tests reach besides its header: a new first load.
#pragma once

namespace kd1::title_art {

// Forgets both pictures and the load latch: the next use loads again.
void reload(void);
// 1 when the background picture is loaded.
int background_present(void);

}  // namespace kd1::title_art
