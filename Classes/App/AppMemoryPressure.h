#pragma once

// Starts the application's memory-pressure watch: the memory warning (and the caches' purge)
// when the process's resident memory passes the setting "memory_warning_resident_megabytes"
// (512 when absent) or the system's memory stall share over ten seconds passes
// "memory_warning_pressure_percent" (10 when absent). A setting of 0 turns its source off.
namespace AppMemoryPressure {

inline constexpr int kDefaultResidentMegabytes = 512;
inline constexpr int kDefaultPressurePercent = 10;

void start();

} // namespace AppMemoryPressure
