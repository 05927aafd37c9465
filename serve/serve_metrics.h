// serve's metrics in Prometheus's conventions, on prometheus-cpp's registry: the poll
// threads set them, the HTTP server's threads read them, and no scrape touches a line.
#pragma once

#include "serve/live_state.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>
#include <string>
#include <vector>

namespace serve {

class ServeMetrics;

// One module's series, labelled with its line's port, its address, and the name and
// labels of the config file. Used by one poll thread at a time.
class ModuleMetrics {
public:
    using Result = PollResult;

    // Another value of the register table: a number, or a text (a code's name).
    struct Other {
        std::string name;
        std::optional<double> number;
        std::string text;
    };

    struct Sample {
        // A channel's temperature, or none while the sensor reports its error.
        std::array<std::optional<double>, 2> channel;
        std::array<bool, 2> channelRead{false, false};
        std::optional<double> moduleTemp;
        bool moduleTempRead = false;
        std::string id;
        std::vector<Other> others;
    };

    // `extra`: the module's name (as the label `name`) and free labels; `limits`: its
    // temperature range for alerts, as bound ("low", "high") and degrees.
    ModuleMetrics(ServeMetrics& metrics, const std::string& port, int address,
                  const std::string& model, const prometheus::Labels& extra = {},
                  const std::map<std::string, double>& limits = {});
    ModuleMetrics(const ModuleMetrics&) = delete;
    ModuleMetrics& operator=(const ModuleMetrics&) = delete;

    void Answered(const Sample& s, double unixTime);
    // A stale value must not look live: the values go after this many missed polls.
    static constexpr int kMissesUntilGone = 2;
    void Missed(Result why);
    int missedInARow() const { return missedInARow_; }

private:
    using Slot = prometheus::Gauge*;
    void SetGauge(prometheus::Family<prometheus::Gauge>& family, Slot& slot,
                  const prometheus::Labels& labels, std::optional<double> value);
    void DropValues();

    ServeMetrics& m_;
    prometheus::Labels labels_;
    std::string model_;
    std::array<prometheus::Counter*, 6> polls_{};
    Slot up_ = nullptr;
    Slot lastSuccess_ = nullptr;
    Slot info_ = nullptr;
    std::string infoId_;
    std::array<Slot, 2> temperature_{};
    std::array<Slot, 3> sensorError_{}; // channels 1, 2 and the module's own
    Slot moduleTemp_ = nullptr;
    std::map<std::string, Slot> values_;
    std::map<std::string, std::pair<std::string, Slot>> texts_;
    int missedInARow_ = 0;
};

// A line's own series, labelled with its port.
class LineMetrics {
public:
    LineMetrics(ServeMetrics& metrics, const std::string& port, double intervalSeconds);
    LineMetrics(const LineMetrics&) = delete;
    LineMetrics& operator=(const LineMetrics&) = delete;

    void PortOpen(bool open);
    void CycleTook(double seconds);
    void Overran();

private:
    prometheus::Gauge* up_;
    prometheus::Gauge* cycle_;
    prometheus::Counter* overruns_;
};

class ServeMetrics {
public:
    // `version`: tm60_build_info's.
    explicit ServeMetrics(const std::string& version = "");
    std::shared_ptr<prometheus::Registry> registry() const { return registry_; }

private:
    friend class ModuleMetrics;
    friend class LineMetrics;
    std::shared_ptr<prometheus::Registry> registry_;
    prometheus::Family<prometheus::Gauge>& temperature_;
    prometheus::Family<prometheus::Gauge>& moduleTemp_;
    prometheus::Family<prometheus::Gauge>& sensorError_;
    prometheus::Family<prometheus::Gauge>& up_;
    prometheus::Family<prometheus::Counter>& polls_;
    prometheus::Family<prometheus::Gauge>& lastSuccess_;
    prometheus::Family<prometheus::Gauge>& info_;
    prometheus::Family<prometheus::Gauge>& value_;
    prometheus::Family<prometheus::Gauge>& valueInfo_;
    prometheus::Family<prometheus::Gauge>& lineUp_;
    prometheus::Family<prometheus::Gauge>& lineCycle_;
    prometheus::Family<prometheus::Counter>& lineOverruns_;
    prometheus::Family<prometheus::Gauge>& lineInterval_;
    prometheus::Family<prometheus::Gauge>& limit_;
    prometheus::Family<prometheus::Gauge>& buildInfo_;
};

} // namespace serve

namespace cli {
using serve::LineMetrics;
using serve::ModuleMetrics;
using serve::ServeMetrics;
} // namespace cli
