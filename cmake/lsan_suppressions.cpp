// Leak-checker suppressions built into every program of a sanitizer build:
// allocations the system libraries behind SDL keep for the process's life
// (D-Bus, reached when SDL starts its video or input subsystems under X).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
