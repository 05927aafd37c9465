// What the live page and its API show: every line and module as the poll threads last
// saw them, and a bounded history of each module's numbers. The poll threads write it,
// the HTTP threads copy it out under one short lock: no request waits for a line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace serve {

// The history's span when the config file gives none.
constexpr double kHistorySeconds = 3600;
// Samples a module keeps at most, whatever the span and interval: an hour at 0.1 s.
constexpr std::size_t kMostSamples = 36000;
// Samples that cover `spanSeconds` at one every `intervalSeconds`.
std::size_t HistoryCapacity(double spanSeconds, double intervalSeconds);

// A ring of samples of one module: one time for all its values, a float each. A value
// without a number at that time (a sensor error, a missed poll) is NaN.
class History {
public:
    History(std::size_t capacity, std::size_t values);
    void Add(double unixTime, const std::vector<float>& values);
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    // Value k's points after `since` (unix seconds), oldest first, as the JSON text
    // [[time, value], ...]; a NaN as null, so a chart shows the gap.
    void AppendPoints(std::string& out, std::size_t k, double since) const;
    // The heap the ring holds.
    std::size_t bytes() const;

private:
    std::size_t capacity_;
    std::size_t values_;
    std::size_t next_ = 0;
    std::size_t size_ = 0;
    double base_ = 0;                  // unix time of the first sample
    std::vector<std::uint32_t> times_; // tenths of a second after base_
    std::vector<float> samples_;       // capacity_ rows of values_
};

// Why a poll ended as it did, as the metric tm60_polls_total names it.
enum class PollResult { Ok, Timeout, Crc, Exception, PortGone, Garbled };
constexpr std::size_t kPollResults = 6;
const char* PollResultName(PollResult r);

// One value of a poll: a number, a sensor error or a code's text.
struct LiveValue {
    std::string name;
    std::string unit;
    std::optional<double> number;
    bool sensorError = false;
    std::string text;
};

struct LiveModule {
    int address = 0;
    std::string name; // empty: none
    std::map<std::string, std::string> labels;
    std::string model;                // "TM60N" ..; empty: not given
    std::vector<std::string> numbers; // the names of the values kept in the history
    bool up = false;
    bool polled = false;
    double since = 0;      // unix time the module went up or down; 0: never polled
    double lastSample = 0; // unix time of the last answer; 0: none
    std::string id;
    std::vector<LiveValue> values; // of the last answer; dropped as the metrics drop them
    std::array<std::uint64_t, kPollResults> results{};
    int missedInARow = 0;
};

struct LiveLine {
    std::string port;
    int baud = 0;        // 0: a gateway
    std::string framing; // "8N1"; empty: a gateway
    double interval = 0; // seconds
    double timeout = 0;  // seconds
    bool open = false;
    std::map<std::string, int> decimals; // a value's decimals where its scale gives them
    double cycle = 0;                    // seconds the last round took
    std::uint64_t overruns = 0;
    std::vector<LiveModule> modules;
};

// Which modules a history query names.
struct HistoryQuery {
    std::string module;              // a name
    std::optional<std::string> line; // a port
    std::optional<int> address;
    double since = 0;
};

class LiveState {
public:
    // `spanSeconds`: the history's span.
    explicit LiveState(double spanSeconds = kHistorySeconds) : span_(spanSeconds) {}
    LiveState(const LiveState&) = delete;
    LiveState& operator=(const LiveState&) = delete;

    // Before the poll threads start: a line and its modules; its index.
    std::size_t AddLine(LiveLine line);

    // The poll threads, each for its own line.
    void Answered(std::size_t line, std::size_t module, const std::vector<LiveValue>& values,
                  const std::string& id, double unixTime);
    // The values go after this many misses, as the metrics' do.
    void Missed(std::size_t line, std::size_t module, PollResult why, int missesUntilGone,
                double unixTime);
    void PortOpen(std::size_t line, bool open);
    void CycleTook(std::size_t line, double seconds);
    void Overran(std::size_t line);

    // The HTTP threads: a copy of the lines, histories left out.
    std::vector<LiveLine> Lines() const;
    // /api/v1/modules at unix time `now`.
    nlohmann::ordered_json ModulesJson(double now) const;
    // /api/v1/history as JSON text; none when the query names no module.
    std::optional<std::string> HistoryText(const HistoryQuery& q) const;
    // The heap the histories hold.
    std::size_t HistoryBytes() const;
    double span() const { return span_; }

private:
    double span_;
    mutable std::mutex mutex_;
    std::vector<LiveLine> lines_;
    std::vector<std::vector<History>> histories_; // by line, then module
};

// A module's object of /api/v1/modules.
nlohmann::ordered_json ModuleJson(const LiveLine& line, const LiveModule& m, double now);

} // namespace serve
