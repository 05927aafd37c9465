#include "serve_metrics.h"

namespace cli {

namespace {

using prometheus::BuildCounter;
using prometheus::BuildGauge;
using prometheus::Labels;

constexpr std::array<const char*, 4> kResults{"ok", "timeout", "crc", "exception"};

Labels With(Labels labels, const char* name, const std::string& value) {
    labels[name] = value;
    return labels;
}

} // namespace

ServeMetrics::ServeMetrics()
    : registry_(std::make_shared<prometheus::Registry>()),
      temperature_(BuildGauge()
                       .Name("tm60_temperature_celsius")
                       .Help("Channel temperature; absent while the sensor reports an error")
                       .Register(*registry_)),
      moduleTemp_(BuildGauge()
                      .Name("tm60_module_temperature_celsius")
                      .Help("Temperature of the module itself")
                      .Register(*registry_)),
      sensorError_(BuildGauge()
                       .Name("tm60_sensor_error")
                       .Help("1 while the module reports the sensor error value for the channel")
                       .Register(*registry_)),
      up_(BuildGauge()
              .Name("tm60_up")
              .Help("1 when the last poll of the module was answered")
              .Register(*registry_)),
      polls_(BuildCounter()
                 .Name("tm60_polls_total")
                 .Help("Polls of the module by result")
                 .Register(*registry_)),
      lastSuccess_(BuildGauge()
                       .Name("tm60_last_success_timestamp_seconds")
                       .Help("Unix time of the last answered poll")
                       .Register(*registry_)),
      info_(BuildGauge()
                .Name("tm60_info")
                .Help("The module's ID and the model it is polled as")
                .Register(*registry_)) {}

ModuleMetrics::ModuleMetrics(ServeMetrics& metrics, const std::string& port, int address,
                             const std::string& model)
    : m_(metrics), labels_{{"port", port}, {"address", std::to_string(address)}}, model_(model) {
    for (std::size_t i = 0; i < kResults.size(); ++i)
        polls_[i] = &m_.polls_.Add(With(labels_, "result", kResults[i]));
    up_ = &m_.up_.Add(labels_);
}

void ModuleMetrics::SetGauge(prometheus::Family<prometheus::Gauge>& family,
                             prometheus::Gauge*& slot, const Labels& labels,
                             std::optional<double> value) {
    if (!value) {
        if (slot)
            family.Remove(slot);
        slot = nullptr;
        return;
    }
    if (!slot)
        slot = &family.Add(labels);
    slot->Set(*value);
}

void ModuleMetrics::Answered(const Sample& s, double unixTime) {
    missedInARow_ = 0;
    polls_[static_cast<std::size_t>(Result::Ok)]->Increment();
    up_->Set(1);
    SetGauge(m_.lastSuccess_, lastSuccess_, labels_, unixTime);
    for (std::size_t c = 0; c < 2; ++c) {
        if (!s.channelRead[c])
            continue;
        const Labels labels = With(labels_, "channel", std::to_string(c + 1));
        SetGauge(m_.temperature_, temperature_[c], labels, s.channel[c]);
        SetGauge(m_.sensorError_, sensorError_[c], labels, s.channel[c] ? 0.0 : 1.0);
    }
    SetGauge(m_.moduleTemp_, moduleTemp_, labels_, s.moduleTemp);
    if (!s.id.empty() && (s.id != infoId_ || !info_)) {
        // Another module at this address: its own series.
        if (info_)
            m_.info_.Remove(info_);
        info_ = &m_.info_.Add(With(With(labels_, "id", s.id), "model", model_));
        info_->Set(1);
        infoId_ = s.id;
    }
}

void ModuleMetrics::Missed(Result why) {
    polls_[static_cast<std::size_t>(why)]->Increment();
    up_->Set(0);
    if (++missedInARow_ >= kMissesUntilGone)
        DropValues();
}

void ModuleMetrics::DropValues() {
    for (std::size_t c = 0; c < 2; ++c) {
        SetGauge(m_.temperature_, temperature_[c], {}, std::nullopt);
        SetGauge(m_.sensorError_, sensorError_[c], {}, std::nullopt);
    }
    SetGauge(m_.moduleTemp_, moduleTemp_, {}, std::nullopt);
}

} // namespace cli
