// What only the detectors and their tests need: the games' tables.
#pragma once

#include <cstdint>

// Game 2: per mode (0, 1, 3 to 6), the map byte each stage's record holds,
// stages from 1. Mode 2 and modes above 6 have none.
extern const uint8_t maps_0[8];
extern const uint8_t maps_1[45];
extern const uint8_t maps_3[10];
extern const uint8_t maps_4[10];
extern const uint8_t maps_5[10];
extern const uint8_t maps_6[10];

// Game 1: the achievement ids of Normal and of Hard stages 1 to 20.
extern const uint32_t normal_ids[20];
extern const uint32_t hard_ids[20];
