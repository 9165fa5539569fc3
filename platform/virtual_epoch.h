#pragma once

#include <cstdint>

// Where the calendar stands when a program starts in the simulated board's
// virtual time, on either host, so that system_clock and time() print the
// same on every run: 2000-01-01 00:00:00 UTC, in seconds since 1970.
inline constexpr std::uint64_t virtualEpochSeconds = 946684800;
