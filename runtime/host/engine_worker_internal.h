// What only the worker module and its tests need.
#pragma once

// Logical processors as the worker sees them: SDL's count, or the override.
int genesis_worker_cpu_count(void);
// Replaces SDL's count for later creations (tests); 0 returns to SDL's.
void genesis_worker_override_cpu_count(int count);
