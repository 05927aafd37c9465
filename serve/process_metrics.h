// The standard process_* metrics of Prometheus's client libraries, read from /proc at
// each scrape: CPU time, memory, descriptors and the start time.
#pragma once

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>
#include <vector>

namespace cli {

class ProcessMetrics : public prometheus::Collectable {
public:
    std::vector<prometheus::MetricFamily> Collect() const override;
};

} // namespace cli
