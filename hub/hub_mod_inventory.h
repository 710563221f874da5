// The patch-notice layer over the mod provider chain: a notice for every BPS
// and IPS file discovery found, telling the player that the product does not
// apply such patches, after the notices of the table it wraps.
#pragma once

struct DiscoveryResult;
struct FerroxLauncherCModProvider;

// Copies table (null: an empty one) as the base unless it is the layer's own
// returned table, rebuilds the notices from discovered (null: none) and
// returns the layer's table: the base's entries with notice_count and
// notice_get replaced. One static instance, rebuilt on every call. english:
// the game's image can be patched to English, which the notices point to.
const FerroxLauncherCModProvider* vask_hub_mod_inventory(const FerroxLauncherCModProvider* table,
                                                         const DiscoveryResult* discovered, bool english = true);
