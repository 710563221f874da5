// ROM patches applied in memory: IPS, IPS32 and BPS.
//
// Every applier hands out a new malloc buffer (the caller frees it) and its
// length on success; on failure it returns false, hands nothing out and
// leaves nothing allocated. Nothing here logs: callers word the messages.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest image any applier builds; a patch whose records or declared
// target pass it is refused before the allocation that would exceed it.
inline constexpr size_t ROM_PATCH_MAX_IMAGE = size_t(512) << 20;

// 1 IPS ("PATCH"), 2 IPS32 ("IPS32"), 3 BPS ("BPS1"), 0 anything else: the
// tests rom_patch_apply makes.
int ips_detect_format(const uint8_t* patch, size_t size);

// Applies an IPS, IPS32 or BPS patch to source (null only with size 0).
bool rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                     uint8_t** out, size_t* out_size);

// The IPS and IPS32 applier alone.
bool ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
               size_t* out_size);

// The BPS applier alone.
bool bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
               size_t* out_size);
