/*
 * Times child processes, condenses such timings into quantiles for the printed reports, and groups
 * a model's registers into contiguous runs.
 */
#include "bench/bench_support.h"

#include "protocol/values.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <set>

namespace bench {

double Quantile(std::vector<double> samples, double q) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // For 10, 20, 30, 40 and q 0.9, at is 2.7, so the result lies 0.7 of the way from 30 to 40:
    // 37. At q 1 lo is already the last index, hence the clamp on hi.
    const double at = q * static_cast<double>(samples.size() - 1);
    const auto lo = static_cast<std::size_t>(at);
    const std::size_t hi = std::min(lo + 1, samples.size() - 1);
    return samples[lo] + (samples[hi] - samples[lo]) * (at - static_cast<double>(lo));
}

std::string Summary(const std::vector<double>& ms) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "median %.1f ms (p10 %.1f, p90 %.1f, n %zu)", Median(ms),
                  Quantile(ms, 0.1), Quantile(ms, 0.9), ms.size());
    return buf;
}

double RunMs(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err,
             int timeoutMs) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    // Taken before the output is read, so that copying it does not count.
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return ms;
}

std::vector<std::pair<int, int>> RegisterBlocks(int modelIndex) {
    // The set sorts the addresses and drops duplicates, which the merging relies on: 40, 41, 50
    // become (40, 2) and (50, 1).
    std::set<int> registers;
    for (const protocol::ValueInfo& v : protocol::Values())
        if (protocol::OfferedBy(v, modelIndex, false))
            registers.insert(protocol::RegisterOf(v, modelIndex, false).address);
    std::vector<std::pair<int, int>> blocks;
    for (int r : registers) {
        if (!blocks.empty() && blocks.back().first + blocks.back().second == r)
            ++blocks.back().second;
        else
            blocks.emplace_back(r, 1);
    }
    return blocks;
}

} // namespace bench
