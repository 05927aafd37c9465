// Prometheus's text exposition format, read back into samples for tests.
#pragma once

#include <map>
#include <string>
#include <vector>

struct MetricSample {
    std::string name;
    std::map<std::string, std::string> labels;
    double value = 0;
};

std::vector<MetricSample> ParseMetrics(const std::string& text);
// The samples of `name` whose labels include every one of `labels`.
std::vector<MetricSample> Select(const std::vector<MetricSample>& samples, const std::string& name,
                                 const std::map<std::string, std::string>& labels = {});
