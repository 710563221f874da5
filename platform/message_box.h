// The message box the hub and the root start stub show the player. The text
// always goes to standard error as well, so it is never lost without a
// display; VASK_NO_MESSAGE_BOX (set, not starting with "0") keeps the box
// itself closed, which tests need: a box waits for a click.
#pragma once

enum PlatformMessageKind { PLATFORM_MESSAGE_PLAIN, PLATFORM_MESSAGE_ERROR, PLATFORM_MESSAGE_INFO };

// Shows text in a box titled title and returns once it is closed (or at once
// when no box can be shown). Lines are wrapped at blanks to fit the screen.
// A stop request (SIGTERM, SIGINT, SIGHUP; not one ignored at start) while it
// shows ends the box and its own process and goes on to the handler in place
// before (SDL's quit event, the stop record of platform_stop_requests_catch);
// the box then returns as if closed, so the caller ends as it would have. After
// a stop request recorded by platform_stop_requests_catch no box is shown.
void platform_message_box(const char* title, const char* text, PlatformMessageKind kind);
// 1 when VASK_NO_MESSAGE_BOX keeps boxes closed: for a program's own boxes,
// which follow the same switch.
int platform_message_boxes_off(void);
