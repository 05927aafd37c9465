/*
 * Turns poll outcomes into two structures of the same shape behind one mutex: the lines with each
 * module's latest state, and one history ring per module at the same pair of indexes. AddLine
 * extends both and returns the index that the later calls need. Answered and Missed update a
 * module and its ring in one locked step, so a reader never sees one without the other. The JSON
 * is built from copies taken under that lock.
 */
#include "serve/live_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace serve {

using json = nlohmann::ordered_json;

std::size_t HistoryCapacity(double spanSeconds, double intervalSeconds) {
    // Negated comparisons also catch NaN, which a plain <= 0 test would let through to the cast.
    if (!(intervalSeconds > 0) || !(spanSeconds > 0))
        return 1;
    // One more than the quotient, since both ends of the span count: 3600 s at 5 s gives 721. The
    // limit is compared as a double because casting a value too large for size_t is undefined.
    const double n = std::ceil(spanSeconds / intervalSeconds) + 1;
    return n >= static_cast<double>(kMostSamples) ? kMostSamples : static_cast<std::size_t>(n);
}

// A capacity of at least 1 keeps the modulo operations from dividing by zero. The initialisers
// read capacity_ and values_, so those must stay declared before the two vectors.
History::History(std::size_t capacity, std::size_t values)
    : capacity_(std::max<std::size_t>(capacity, 1)), values_(values), times_(capacity_),
      samples_(capacity_ * values_) {}

void History::Add(double unixTime, const std::vector<float>& values) {
    if (size_ == 0 && next_ == 0)
        base_ = unixTime;
    // A clock set back before base_ is stored as 0, as the times are unsigned. With base_ 1000, a
    // sample at 1005.26 is stored as 53 and read back as 1005.3.
    const double tenths = std::max(0.0, std::round((unixTime - base_) * 10));
    times_[next_] = static_cast<std::uint32_t>(
        std::min(tenths, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    // A short row is filled up with NaN, so the empty one from Missed becomes a gap in every
    // value.
    for (std::size_t k = 0; k < values_; ++k)
        samples_[next_ * values_ + k] =
            k < values.size() ? values[k] : std::numeric_limits<float>::quiet_NaN();
    next_ = (next_ + 1) % capacity_;
    size_ = std::min(size_ + 1, capacity_);
}

namespace {

// to_chars ignores the locale, so the decimal mark is a point as JSON needs. The shortest form of
// a double fits in 32 bytes, and no terminator is written, hence the append by range.
void AppendNumber(std::string& out, double v) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    out.append(text, r.ptr);
}

} // namespace

// Written as text: an hour of 256 modules is half a million points.
void History::AppendPoints(std::string& out, std::size_t k, double since) const {
    out += '[';
    // The oldest sample. Adding capacity_ first keeps the unsigned sum from wrapping below zero:
    // capacity 5, next_ 2 and size_ 5 give slot 2.
    const std::size_t first = (next_ + capacity_ - size_) % capacity_;
    bool comma = false;
    for (std::size_t i = 0; k < values_ && i < size_; ++i) {
        const std::size_t at = (first + i) % capacity_;
        const double t = base_ + times_[at] / 10.0;
        // Compares the same rounded time that is written out, so a client sending back the last
        // time it received gets only later samples.
        if (t <= since)
            continue;
        out += comma ? ",[" : "[";
        comma = true;
        AppendNumber(out, t);
        out += ',';
        const float v = samples_[at * values_ + k];
        // A float widened to double shows stray digits: 23.4 is held as about 23.3999996, and the
        // rounding restores 23.4.
        if (std::isnan(v))
            out += "null";
        else // three decimals: the finest scale is 0.01
            AppendNumber(out, std::round(static_cast<double>(v) * 1000) / 1000);
        out += ']';
    }
    out += ']';
}

std::size_t History::bytes() const {
    return times_.capacity() * sizeof(std::uint32_t) + samples_.capacity() * sizeof(float);
}

const char* PollResultName(PollResult r) {
    // Indexed by the enum's value, so the names must keep the order of PollResult.
    static constexpr const char* kNames[kPollResults] = {"ok",        "timeout",   "crc",
                                                         "exception", "port_gone", "garbled"};
    return kNames[static_cast<std::size_t>(r)];
}

std::size_t LiveState::AddLine(LiveLine line) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<History> histories;
    const std::size_t capacity = HistoryCapacity(span_, line.interval);
    for (const LiveModule& m : line.modules)
        histories.emplace_back(capacity, m.numbers.size());
    // Moved only after the loop above has read the modules.
    lines_.push_back(std::move(line));
    histories_.push_back(std::move(histories));
    return lines_.size() - 1;
}

void LiveState::Answered(std::size_t line, std::size_t module, const std::vector<LiveValue>& values,
                         const std::string& id, double unixTime) {
    std::lock_guard<std::mutex> lock(mutex_);
    // at() throws on an unknown index, which also covers the unchecked histories_ access below.
    LiveModule& m = lines_.at(line).modules.at(module);
    // Must run before up and polled are set: since moves only on the first poll or a change of
    // state.
    if (!m.up || !m.polled)
        m.since = unixTime;
    m.up = true;
    m.polled = true;
    m.missedInARow = 0;
    m.lastSample = unixTime;
    if (!id.empty())
        m.id = id;
    m.values = values;
    ++m.results[static_cast<std::size_t>(PollResult::Ok)];
    std::vector<float> row(m.numbers.size(), std::numeric_limits<float>::quiet_NaN());
    for (std::size_t k = 0; k < m.numbers.size(); ++k)
        for (const LiveValue& v : values)
            if (v.name == m.numbers[k] && v.number)
                row[k] = static_cast<float>(*v.number);
    histories_[line][module].Add(unixTime, row);
}

void LiveState::Missed(std::size_t line, std::size_t module, PollResult why, int missesUntilGone,
                       double unixTime) {
    std::lock_guard<std::mutex> lock(mutex_);
    LiveModule& m = lines_.at(line).modules.at(module);
    if (m.up || !m.polled)
        m.since = unixTime;
    m.up = false;
    m.polled = true;
    ++m.results[static_cast<std::size_t>(why)];
    // With a limit of 3, two misses keep the old values though up is already false; the third
    // clears them. lastSample stays, so the age goes on growing.
    if (++m.missedInARow >= missesUntilGone)
        m.values.clear();
    // A gap in the charts.
    if (histories_[line][module].size() > 0)
        histories_[line][module].Add(unixTime, {});
}

void LiveState::PortOpen(std::size_t line, bool open) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.at(line).open = open;
}

void LiveState::CycleTook(std::size_t line, double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.at(line).cycle = seconds;
}

void LiveState::Overran(std::size_t line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++lines_.at(line).overruns;
}

std::vector<LiveLine> LiveState::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

json ModuleJson(const LiveLine& line, const LiveModule& m, double now) {
    json values = json::object();
    for (const LiveValue& v : m.values) {
        // An error is written as an object, which is how the page's script tells it from a number
        // or text.
        if (v.sensorError)
            values[v.name] = {{"error", "sensor error"}};
        else if (v.number)
            values[v.name] = *v.number;
        else
            values[v.name] = v.text;
    }
    json results = json::object();
    for (std::size_t r = 0; r < kPollResults; ++r)
        results[PollResultName(static_cast<PollResult>(r))] = m.results[r];
    json units = json::object();
    for (const LiveValue& v : m.values)
        if (!v.unit.empty())
            units[v.name] = v.unit;
    return {
        {"line", line.port},
        {"address", m.address},
        {"name", m.name.empty() ? json() : json(m.name)},
        {"labels", m.labels},
        {"model", m.model.empty() ? json() : json(m.model)},
        {"id", m.id.empty() ? json() : json(m.id)},
        {"up", m.up},
        {"since", m.polled ? json(m.since) : json()},
        {"values", values},
        {"units", units},
        {"age_seconds", m.lastSample > 0 ? json(std::max(0.0, now - m.lastSample)) : json()},
        {"results", results},
    };
}

json LiveState::ModulesJson(double now) const {
    // Built outside the lock: the poll threads never wait for a request.
    const std::vector<LiveLine> lines = Lines();
    json out = json::array();
    for (const LiveLine& line : lines)
        for (const LiveModule& m : line.modules)
            out.push_back(ModuleJson(line, m, now));
    return out;
}

std::optional<std::string> LiveState::HistoryText(const HistoryQuery& q) const {
    struct Found {
        std::string line;
        LiveModule module;
        History history;
    };
    // The rings copied under the lock, the JSON built outside it: a long answer never
    // holds up a poll thread.
    std::vector<Found> found;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t l = 0; l < lines_.size(); ++l) {
            const LiveLine& line = lines_[l];
            if (q.line && *q.line != line.port)
                continue;
            for (std::size_t i = 0; i < line.modules.size(); ++i) {
                const LiveModule& m = line.modules[i];
                // The filters combine, and an empty or absent one matches everything. A module
                // without a name is not found by a query that gives one.
                if ((!q.module.empty() && q.module != m.name) ||
                    (q.address && *q.address != m.address))
                    continue;
                found.push_back({line.port, m, histories_[l][i]});
            }
        }
    }
    if (found.empty())
        return std::nullopt;
    std::string out = "[";
    for (const Found& f : found) {
        if (out.size() > 1)
            out += ',';
        std::string head = json({{"line", f.line},
                                 {"address", f.module.address},
                                 {"name", f.module.name.empty() ? json() : json(f.module.name)}})
                               .dump();
        // Drops the closing brace of {"line":...,"name":null} so that values can join the same
        // object; the "}}" further down closes both.
        head.pop_back(); // the values follow
        out += head + ",\"values\":{";
        for (std::size_t k = 0; k < f.module.numbers.size(); ++k) {
            // k follows the order of numbers, the same order in which Answered fills a row.
            out += (k ? "," : "") + json(f.module.numbers[k]).dump() + ":";
            f.history.AppendPoints(out, k, q.since);
        }
        out += "}}";
    }
    out += "]\n";
    return out;
}

std::size_t LiveState::HistoryBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t bytes = 0;
    for (const auto& line : histories_)
        for (const History& h : line)
            bytes += h.bytes();
    return bytes;
}

} // namespace serve
