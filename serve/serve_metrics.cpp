/*
 * Keeps the Prometheus series of the polled modules and lines in one registry. ServeMetrics
 * registers the families; ModuleMetrics and LineMetrics add labelled series to them and hold plain
 * pointers to what they added. An answered poll writes its sample, and missed polls in a row end
 * in DropValues; both use SetGauge, where a null slot means that the series does not exist. A
 * ModuleMetrics refers to its ServeMetrics, which therefore has to outlive it.
 */
#include "serve/serve_metrics.h"

namespace serve {

namespace {

using prometheus::BuildCounter;
using prometheus::BuildGauge;
using prometheus::Labels;

// Values of the label `channel`, in the order of the slots in sensorError_: index 2 is the
// module's own sensor.
constexpr std::array<const char*, 3> kChannels{"1", "2", "module"};

// Works on a copy, so labels_ stays unchanged; a label already there under this name is replaced.
Labels With(Labels labels, const char* name, const std::string& value) {
    labels[name] = value;
    return labels;
}

} // namespace

// registry_ is declared before the families and so is built first, as each Register call needs it.
// The registry owns the families, which keeps the references valid as long as it lives.
ServeMetrics::ServeMetrics(const std::string& version)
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
                       .Help("1 while the module reports the sensor error value for the channel "
                             "(1, 2, or module for its own temperature)")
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
                .Register(*registry_)),
      value_(BuildGauge()
                 .Name("tm60_value")
                 .Help("Another value of the module, named as tm60ctl names it")
                 .Register(*registry_)),
      valueInfo_(BuildGauge()
                     .Name("tm60_value_info")
                     .Help("A value of the module that is a setting's name, as the label text")
                     .Register(*registry_)),
      lineUp_(BuildGauge()
                  .Name("tm60_line_up")
                  .Help("1 while the line's port or gateway connection is open")
                  .Register(*registry_)),
      lineCycle_(BuildGauge()
                     .Name("tm60_line_cycle_seconds")
                     .Help("How long the last round of polls of the line's modules took")
                     .Register(*registry_)),
      lineOverruns_(BuildCounter()
                        .Name("tm60_line_overruns_total")
                        .Help("Rounds of polls that took longer than the line's interval")
                        .Register(*registry_)),
      lineInterval_(BuildGauge()
                        .Name("tm60_line_interval_seconds")
                        .Help("The time between polls of a module that the line is to keep")
                        .Register(*registry_)),
      limit_(BuildGauge()
                 .Name("tm60_temperature_limit_celsius")
                 .Help("A module's temperature range from its config labels low_celsius and "
                       "high_celsius, for alerts")
                 .Register(*registry_)),
      buildInfo_(BuildGauge()
                     .Name("tm60_build_info")
                     .Help("The version of tm60ctl serve")
                     .Register(*registry_)) {
    // The information is in the label; the value is a constant 1.
    buildInfo_.Add({{"version", version}}).Set(1);
}

ModuleMetrics::ModuleMetrics(ServeMetrics& metrics, const std::string& port, int address,
                             const std::string& model, const Labels& extra,
                             const std::map<std::string, double>& limits)
    : m_(metrics), labels_(extra), model_(model) {
    // Port and address are written after the extra labels, so they win over an extra label of the
    // same name.
    labels_["port"] = port;
    labels_["address"] = std::to_string(address);
    // Limits are set once and stay when the values are dropped. A low of 2 and a high of 8 give
    // two series, bound="low" at 2 and bound="high" at 8.
    for (const auto& [bound, celsius] : limits)
        m_.limit_.Add(With(labels_, "bound", bound)).Set(celsius);
    // Adding every result's counter now lets each show 0 before its first poll. The index is the
    // PollResult's number, as in Answered and Missed; polls_ holds six, so kPollResults must not
    // exceed that.
    for (std::size_t i = 0; i < kPollResults; ++i)
        polls_[i] =
            &m_.polls_.Add(With(labels_, "result", PollResultName(static_cast<PollResult>(i))));
    // A new gauge reads 0, so a module counts as down until its first answer.
    up_ = &m_.up_.Add(labels_);
}

// Brings one series in line with `value`: none removes it, a number creates it if needed and sets
// it. The labels matter only on creation; with a filled slot they are ignored, so a change of
// labels needs a removal first.
void ModuleMetrics::SetGauge(prometheus::Family<prometheus::Gauge>& family, Slot& slot,
                             const Labels& labels, std::optional<double> value) {
    if (!value) {
        // Remove destroys the gauge, so the slot must be cleared, or the next call would write
        // through a dangling pointer.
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
    // DropValues leaves this series alone, so the time of the last answer stays readable while the
    // module is silent.
    SetGauge(m_.lastSuccess_, lastSuccess_, labels_, unixTime);
    for (std::size_t c = 0; c < 2; ++c) {
        // A channel that was not read in this poll keeps its earlier series; only one that was
        // read without a value counts as a sensor error.
        if (!s.channelRead[c])
            continue;
        const Labels labels = With(labels_, "channel", kChannels[c]);
        // A reading of 21.5 sets the temperature to 21.5 and the error to 0; no reading removes
        // the temperature and sets the error to 1.
        SetGauge(m_.temperature_, temperature_[c], labels, s.channel[c]);
        SetGauge(m_.sensorError_, sensorError_[c], labels, s.channel[c] ? 0.0 : 1.0);
    }
    if (s.moduleTempRead) {
        SetGauge(m_.moduleTemp_, moduleTemp_, labels_, s.moduleTemp);
        SetGauge(m_.sensorError_, sensorError_[2], With(labels_, "channel", kChannels[2]),
                 s.moduleTemp ? 0.0 : 1.0);
    }
    for (const Other& o : s.others) {
        if (o.number) {
            SetGauge(m_.value_, values_[o.name], With(labels_, "value", o.name), o.number);
            continue;
        }
        // The value is a text this time, so a number left from an earlier poll must go.
        SetGauge(m_.value_, values_[o.name], {}, std::nullopt);
        auto& [text, slot] = texts_[o.name];
        // The text is itself a label, so a new text means a new series. Without this removal
        // SetGauge would keep the old label, since the slot is still filled.
        if (slot && text != o.text)
            SetGauge(m_.valueInfo_, slot, {}, std::nullopt);
        text = o.text;
        if (!o.text.empty())
            SetGauge(m_.valueInfo_, slot, With(With(labels_, "value", o.name), "text", o.text), 1);
    }
    // An empty ID leaves the info series as it is, and an unchanged one is not added again.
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
    // With a limit of 2, the first miss only sets up to 0 and the second removes the values. Later
    // misses call DropValues again, which finds null slots and does nothing.
    if (++missedInARow_ >= kMissesUntilGone)
        DropValues();
}

// Only the measured values go; poll counters, up, last success, info and limits stay. Map entries
// remain with null slots, so the next answer creates their series again.
void ModuleMetrics::DropValues() {
    for (std::size_t c = 0; c < 2; ++c)
        SetGauge(m_.temperature_, temperature_[c], {}, std::nullopt);
    for (Slot& slot : sensorError_)
        SetGauge(m_.sensorError_, slot, {}, std::nullopt);
    SetGauge(m_.moduleTemp_, moduleTemp_, {}, std::nullopt);
    for (auto& [name, slot] : values_)
        SetGauge(m_.value_, slot, {}, std::nullopt);
    for (auto& [name, text] : texts_)
        SetGauge(m_.valueInfo_, text.second, {}, std::nullopt);
}

// The line reads as closed, 0, until PortOpen(true). The interval is written once, so no pointer
// to it is kept.
LineMetrics::LineMetrics(ServeMetrics& m, const std::string& port, double intervalSeconds)
    : up_(&m.lineUp_.Add({{"port", port}})), cycle_(&m.lineCycle_.Add({{"port", port}})),
      overruns_(&m.lineOverruns_.Add({{"port", port}})) {
    m.lineInterval_.Add({{"port", port}}).Set(intervalSeconds);
}

void LineMetrics::PortOpen(bool open) {
    up_->Set(open ? 1 : 0);
}

void LineMetrics::CycleTook(double seconds) {
    cycle_->Set(seconds);
}

void LineMetrics::Overran() {
    overruns_->Increment();
}

} // namespace serve
