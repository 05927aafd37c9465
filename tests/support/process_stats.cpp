/*
 * Takes CPU time from getrusage and resident memory from /proc, the latter 0 when the file can't
 * be read.
 */
#include "tests/support/process_stats.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second field counts resident pages: 250 pages of 4096 bytes give 1000 kB.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
