// Order statistics for the measurements' reports.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The q-quantile (0..1) of the samples, by linear interpolation.
double Quantile(std::vector<double> samples, double q);
inline double Median(const std::vector<double>& s) {
    return Quantile(s, 0.5);
}

// A line for the report: "median X ms (p10 A, p90 B, n N)".
std::string Summary(const std::vector<double>& ms);

// The registers of every value a model offers, as runs of neighbours: (first, count).
std::vector<std::pair<int, int>> RegisterBlocks(int modelIndex);

// Runs a program to its end (at most `timeoutMs`) and gives its wall time in ms, and
// what it wrote when asked.
double RunMs(const QString& program, const QStringList& args, QByteArray* out = nullptr,
             QByteArray* err = nullptr, int timeoutMs = 60000);

} // namespace bench
