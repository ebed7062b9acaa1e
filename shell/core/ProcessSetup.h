#pragma once

/// Settings of the process that every entry point makes before anything else runs:
/// the program, dorvanel-probe, the benchmarks and the tests.
namespace ProcessSetup {

/// Names the system's time zone file in TZ when TZ is unset, so that the C library
/// reads the zone once instead of checking /etc/localtime on every local-time
/// conversion (each date shown goes through one). The zone, and so every result,
/// stays the same. Call it before any thread starts; a TZ already set is kept.
void settleTimeZone();

} // namespace ProcessSetup
