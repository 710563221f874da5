// What only the file layer's own files need.
#pragma once

// Sets what platform_file_moved_unsynced answers on the calling thread.
void platform_file_set_moved_unsynced(int moved);
