// The standard process_* metrics of Prometheus's client libraries, read from
// /proc/self at each scrape (all a unit with ProcSubset=pid sees): CPU time, memory,
// descriptors; the start time is when the object was made, at the program's start.
#pragma once

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>
#include <vector>

namespace serve {

class ProcessMetrics : public prometheus::Collectable {
public:
    ProcessMetrics();
    std::vector<prometheus::MetricFamily> Collect() const override;

private:
    double started_;
};

} // namespace serve
