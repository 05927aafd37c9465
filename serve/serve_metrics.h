// serve's metrics in Prometheus's conventions, on prometheus-cpp's registry: the poll
// threads set them, the exposer's threads read them, and no scrape touches a line.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>
#include <string>

namespace cli {

class ServeMetrics;

// One module's series, labelled with its line's port and its address. Used by one poll
// thread at a time.
class ModuleMetrics {
public:
    enum class Result { Ok, Timeout, Crc, Exception };

    struct Sample {
        // A channel's temperature, or none while the sensor reports its error.
        std::array<std::optional<double>, 2> channel;
        std::array<bool, 2> channelRead{false, false};
        std::optional<double> moduleTemp;
        std::string id;
    };

    ModuleMetrics(ServeMetrics& metrics, const std::string& port, int address,
                  const std::string& model);
    ModuleMetrics(const ModuleMetrics&) = delete;
    ModuleMetrics& operator=(const ModuleMetrics&) = delete;

    void Answered(const Sample& s, double unixTime);
    // A stale value must not look live: the values go after this many missed polls.
    static constexpr int kMissesUntilGone = 2;
    void Missed(Result why);

private:
    void SetGauge(prometheus::Family<prometheus::Gauge>& family, prometheus::Gauge*& slot,
                  const prometheus::Labels& labels, std::optional<double> value);
    void DropValues();

    ServeMetrics& m_;
    prometheus::Labels labels_;
    std::string model_;
    std::array<prometheus::Counter*, 4> polls_{};
    prometheus::Gauge* up_ = nullptr;
    prometheus::Gauge* lastSuccess_ = nullptr;
    prometheus::Gauge* info_ = nullptr;
    std::string infoId_;
    std::array<prometheus::Gauge*, 2> temperature_{};
    std::array<prometheus::Gauge*, 2> sensorError_{};
    prometheus::Gauge* moduleTemp_ = nullptr;
    int missedInARow_ = 0;
};

class ServeMetrics {
public:
    ServeMetrics();
    std::shared_ptr<prometheus::Registry> registry() const { return registry_; }

private:
    friend class ModuleMetrics;
    std::shared_ptr<prometheus::Registry> registry_;
    prometheus::Family<prometheus::Gauge>& temperature_;
    prometheus::Family<prometheus::Gauge>& moduleTemp_;
    prometheus::Family<prometheus::Gauge>& sensorError_;
    prometheus::Family<prometheus::Gauge>& up_;
    prometheus::Family<prometheus::Counter>& polls_;
    prometheus::Family<prometheus::Gauge>& lastSuccess_;
    prometheus::Family<prometheus::Gauge>& info_;
};

} // namespace cli
