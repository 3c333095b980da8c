// Counts every allocation of the benchmark program that links it (it replaces the global
// operator new): work that must allocate nothing reads the count before and after.
#pragma once

// The allocations made since the program started.
long allocations_made();
