// Facts about the running process.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 when the process runs with user-mode hardware shadow stacks enabled
// (a context switch that moves the stack pointer cannot follow them), else 0.
int platform_user_shadow_stack_enabled(void);

// The folder of the running program's file, without a trailing separator, into
// out (capacity cap). 1 on success; 0 (out = ".") when it cannot be found.
int platform_program_folder(char* out, unsigned long cap);


// Writes all length bytes to standard output and flushes them. A reader that
// went away is a failure, not the end of the process (SIGPIPE is ignored
// from the first call on). 1 when everything was written.
int platform_stdout_write(const void* bytes, size_t length);

// The rule of the debug switches: 1 when value is set, not empty and does not
// start with "0"; else 0.
int platform_flag_value(const char* value);
// platform_flag_value of the environment variable name.
int platform_env_flag(const char* name);

// Removes the variable name from the process's environment (nothing when it
// is not set). 1 when it is gone afterwards.
int platform_env_remove(const char* name);

// The running process's id.
unsigned long platform_process_id(void);
// 1 when a process with id pid runs (also one this process may not signal);
// 0 when none does. Ids 0 and those beyond the system's range count as none.
int platform_process_alive(unsigned long pid);

// The path of the running program's file into out (capacity cap). 1 on
// success; 0 (out = "") when it cannot be found or does not fit.
int platform_program_path(char* out, unsigned long cap);

// Runs the program argv[0] (looked up on PATH) with the null-terminated
// argument vector argv, directly (no shell), and waits for it. Its standard
// output goes into out (at most cap - 1 bytes kept, NUL-terminated; null out
// discards it). 1 and *exit_code when it ran and exited; 0 when it could not
// be started (not found, not executable) or was ended by a signal.
int platform_process_run(const char* const* argv, char* out, unsigned long cap, int* exit_code);

// Starts the program file program (no PATH lookup) with the null-terminated
// argument vector argv, directly (no shell), in folder, with this process's
// environment, only the three standard streams and the signal mask and
// SIGPIPE's disposition as at a fresh start; does not wait. 1 and *pid when
// it started, 0 when it could not be (a missing or non-executable file).
int platform_process_spawn(const char* program, const char* const* argv, const char* folder, long* pid);

// Sends signal signal_number to the process pid (one this process started).
// 1 when it was sent; 0 for a pid of 0 or less or a process that is gone.
int platform_process_signal(long pid, int signal_number);

// Stop requests: SIGTERM, SIGINT and SIGHUP. From the first call on each is
// caught, unless it was ignored at start (nohup): the handler records the
// signal and passes it on to the handler in place before the call (SDL's,
// which turns SIGINT and SIGTERM into its quit event; SIGHUP goes on to
// SIGTERM's), so a loop that ends on SDL's quit event ends on all three.
// Call it after SDL_Init, which installs SDL's handlers only where none is
// set; calling it again changes nothing.
void platform_stop_requests_catch(void);
// The first stop request's signal number since the catch, or 0.
int platform_stop_requested(void);
// Puts back the handlers the first catch found (a request recorded stays
// recorded), so that an SDL_Init still to come installs SDL's; catch again
// after it. For a wait before SDL starts.
void platform_stop_requests_release(void);

// The name of signal number signal_number ("SIGSEGV"), or null for one
// this system gives no name here.
const char* platform_signal_name(int signal_number);

// User plus system CPU time the process has used, in seconds; 0 when the
// system cannot say.
double platform_process_cpu_seconds(void);
// CPU cycles the process's threads have run in user mode since the first
// call (the kernel's cycle counter, opened then and kept open); 0 when the
// counter is not permitted or not available.
uint64_t platform_process_cpu_cycles(void);
