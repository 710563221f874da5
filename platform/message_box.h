// The message box the hub and the root start stub show the player. The text
// always goes to standard error as well, so it is never lost without a
// display; VASK_NO_MESSAGE_BOX (set, not starting with "0") keeps the box
// itself closed, which tests need: a box waits for a click.
#pragma once

enum PlatformMessageKind { PLATFORM_MESSAGE_PLAIN, PLATFORM_MESSAGE_ERROR, PLATFORM_MESSAGE_INFO };

// Shows text in a box titled title and returns once it is closed (or at once
// when no box can be shown). Lines are wrapped at blanks to fit the screen.
// While it shows, SIGTERM and SIGINT end the process (the box's own loop
// would never see SDL's quit event), and the box's own process with it.
void platform_message_box(const char* title, const char* text, PlatformMessageKind kind);
// 1 when VASK_NO_MESSAGE_BOX keeps boxes closed: for a program's own boxes,
// which follow the same switch.
int platform_message_boxes_off(void);
