// The lobby moderation list kept in moderation.ini beside the program.
#pragma once

// Reads "<dir>/moderation.ini" ("." for a null or empty dir) into the list;
// 0 when there is no file.
int ferrox_moderation_load(const char* dir);
