// The in-game menu's software renderer. For now it draws nothing; each call
// still counts the message down by one frame.
#include "launcher/core/ferrox_runtime_ui.h"

void ferrox_runtime_ui_render_argb8888(FerroxRuntimeUi* ui, uint32_t*, int32_t, int32_t, int32_t) {
  if (ui && ui->message_frames > 0) --ui->message_frames;
}
