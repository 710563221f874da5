// Facts about the running process.
#pragma once

// 1 when the process runs with user-mode hardware shadow stacks enabled
// (a context switch that moves the stack pointer cannot follow them), else 0.
int platform_user_shadow_stack_enabled(void);
