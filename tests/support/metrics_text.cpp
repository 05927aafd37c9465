/*
 * Splits a metrics page into samples line by line, then filters them by name and labels.
 * ParseMetrics drops blank lines, comments and lines without a space; Select copies the matching
 * samples in their original order.
 */
#include "tests/support/metrics_text.h"

#include <cstdlib>
#include <sstream>

std::vector<MetricSample> ParseMetrics(const std::string& text) {
    std::vector<MetricSample> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        MetricSample s;
        const auto brace = line.find('{');
        // The last space parts the value from the rest, so a label value may hold spaces, as in
        // x{a="b c"} 1.
        const auto space = line.rfind(' ');
        if (space == std::string::npos)
            continue;
        if (brace != std::string::npos && brace < space) {
            s.name = line.substr(0, brace);
            const auto close = line.rfind('}');
            std::size_t at = brace + 1;
            // For {a="1",b="2"} the first pass stores a as 1, steps past the closing quote and the
            // comma, and the second starts at b.
            while (at < close) {
                const auto eq = line.find("=\"", at);
                // When eq is npos, eq + 2 wraps round to 1, a valid start for the search, and the
                // test below stops before either position is used.
                const auto end = line.find('"', eq + 2);
                if (eq == std::string::npos || end == std::string::npos)
                    break;
                s.labels[line.substr(at, eq - at)] = line.substr(eq + 2, end - eq - 2);
                at = end + 1;
                if (at < close && line[at] == ',')
                    ++at;
            }
        } else {
            s.name = line.substr(0, space);
        }
        s.value = std::strtod(line.c_str() + space + 1, nullptr);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<MetricSample> Select(const std::vector<MetricSample>& samples, const std::string& name,
                                 const std::map<std::string, std::string>& labels) {
    std::vector<MetricSample> out;
    for (const MetricSample& s : samples) {
        if (s.name != name)
            continue;
        // An empty label filter leaves this true, so the name alone decides.
        bool all = true;
        for (const auto& [k, v] : labels) {
            const auto it = s.labels.find(k);
            all = all && it != s.labels.end() && it->second == v;
        }
        if (all)
            out.push_back(s);
    }
    return out;
}
