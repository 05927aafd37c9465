// This process's CPU time and resident memory, for tests and measurements.
#pragma once

// CPU seconds used so far, user and system.
double CpuSeconds();
// Resident memory in kB.
long ResidentKb();
