// Facts about the running process.
#pragma once

// 1 when the process runs with user-mode hardware shadow stacks enabled
// (a context switch that moves the stack pointer cannot follow them), else 0.
int platform_user_shadow_stack_enabled(void);

// The folder of the running program's file, without a trailing separator, into
// out (capacity cap). 1 on success; 0 (out = ".") when it cannot be found.
int platform_program_folder(char* out, unsigned long cap);

// The running process's id.
unsigned long platform_process_id(void);

// The path of the running program's file into out (capacity cap). 1 on
// success; 0 (out = "") when it cannot be found or does not fit.
int platform_program_path(char* out, unsigned long cap);
