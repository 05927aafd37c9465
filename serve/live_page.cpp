/*
 * Builds the live page and its JSON API from a shared LiveState, with no tie to the HTTP library.
 * Answer picks the reply by path and reads query values through a callback; for "/" it has
 * LanguageOf choose the language and Render write the HTML, line by line through LineSection and
 * module by module through ModuleRow. One snapshot of the lines and one time serve a whole
 * rendering, so its tables agree with each other. The helpers for titles, keys and values return
 * raw text that their callers escape, while TimeElement returns finished HTML.
 */
#include "serve/live_page.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace serve {

// Declared extern because a const at namespace scope is otherwise private to its own source file;
// the definitions need external linkage too.
extern const char* const kPageScript;
extern const char* const kPageStyle;

namespace {

using json = nlohmann::ordered_json;

// One text in both languages. The page writes these into HTML and into a script block as they
// stand, so a text must hold no markup characters such as angle brackets or an ampersand.
struct Text {
    const char* en;
    const char* zh;
};

// The window's own terms where it has them: 实时温度, 模块温度, 传感器.
constexpr Text kTitle{"Live temperatures", "实时温度"};
constexpr Text kLines{"Lines", "线路"};
constexpr Text kPort{"Port", "端口"};
constexpr Text kRate{"Rate", "波特率"};
constexpr Text kFraming{"Framing", "数据格式"};
constexpr Text kState{"State", "状态"};
constexpr Text kCycle{"Cycle time", "轮询周期"};
constexpr Text kOverruns{"Overruns", "超时轮次"};
constexpr Text kOpen{"open", "打开"};
constexpr Text kGone{"gone", "断开"};
constexpr Text kLine{"Line", "线路"};
constexpr Text kModules{"Modules", "模块"};
constexpr Text kModule{"Module", "模块"};
constexpr Text kAddress{"Address", "地址"};
constexpr Text kModel{"Model", "型号"};
constexpr Text kAge{"Age", "数据时间"};
constexpr Text kPolls{"Polls", "轮询结果"};
constexpr Text kUp{"up", "在线"};
constexpr Text kDown{"down", "离线"};
constexpr Text kNotPolled{"not polled yet", "尚未轮询"};
constexpr Text kSince{"since", "自"};
constexpr Text kSensorError{"sensor error", "传感器故障"};
constexpr Text kModuleTemp{"Module temperature", "模块温度"};
constexpr Text kAllModules{"All modules of the line", "本线路全部模块"};
constexpr Text kTrend{"Trend", "趋势"};
constexpr Text kRendered{"As served at", "服务器时间"};
constexpr Text kUpdated{"Updated at", "更新于"};
constexpr Text kStale{"serve is not answering: the values below are old",
                      "serve 无应答：以下数值已过时"};
constexpr Text kNoScript{"The charts and updates need JavaScript; reload for new values.",
                         "图表和自动更新需要 JavaScript；刷新页面可得新数值。"};
constexpr Text kMetrics{"Metrics for Prometheus", "Prometheus 指标"};
constexpr Text kApi{"API", "API"};

// Called like a function, it picks the text in the page's language: with Chinese, p(kUp) gives 在线.
struct Page {
    Language language;
    const char* operator()(const Text& t) const {
        return language == Language::Chinese ? t.zh : t.en;
    }
};

// Works in one pass, so an ampersand it has written is not escaped again. With both kinds of quote
// covered, the result fits quoted attributes as well as text; UTF-8 passes through unchanged.
std::string Escaped(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The classic locale keeps the decimal point a dot and leaves out digit grouping, whatever the
// global locale is. Negative decimals give the stream's default of six significant digits:
// 23.456789 becomes 23.4568, and with decimals at 2 it becomes 23.46.
std::string Number(double v, int decimals = -1) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (decimals >= 0) {
        out.setf(std::ios::fixed);
        out.precision(decimals);
    }
    out << v;
    return out.str();
}

std::string UtcText(double unixTime) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::string TimeElement(double unixTime) {
    const std::string t = UtcText(unixTime);
    std::string iso = t;
    // The first ten characters are the day, so index 10 is the space before the time.
    iso[10] = 'T';
    return "<time datetime=\"" + iso + "Z\" data-unix=\"" + Number(unixTime, 3) + "\">" + t +
           " UTC</time>";
}

std::string ColumnTitle(const Page& p, const std::string& value) {
    if (value == "ch1")
        return "CH1";
    if (value == "ch2")
        return "CH2";
    if (value == "module-temp")
        return p(kModuleTemp);
    return value;
}

// A sensor error wins over a number, and a number over text. 23.456 with the unit °C and one
// decimal gives "23.5 °C".
std::string ValueText(const Page& p, const LiveValue& v, int decimals) {
    if (v.sensorError)
        return p(kSensorError);
    if (v.number)
        return Number(*v.number, decimals) + (v.unit.empty() ? "" : " " + v.unit);
    return v.text;
}

std::string ResultsText(const LiveModule& m) {
    std::string out;
    for (std::size_t r = 0; r < kPollResults; ++r) {
        // Results that have not occurred are left out, except the first, which stays even at zero
        // so that the text is not empty. Counts of 0, 0 and 3 show the first and the third.
        if (m.results[r] == 0 && r != 0)
            continue;
        out += (out.empty() ? "" : ", ") + std::string(PollResultName(static_cast<PollResult>(r))) +
               " " + std::to_string(m.results[r]);
    }
    return out;
}

// A module's title: its name, else its address.
std::string TitleOf(const Page& p, const LiveModule& m) {
    return m.name.empty() ? std::string(p(kAddress)) + " " + std::to_string(m.address) : m.name;
}

// Two lines may use the same address, so the port goes in front: address 5 on COM3 gives "COM3|5".
// The table row and the trend chart of a module carry the same key, which ties them together.
std::string ModuleKey(const LiveLine& line, const LiveModule& m) {
    return line.port + "|" + std::to_string(m.address);
}

// The values a line's modules poll, in the order polled: the table's columns.
std::vector<std::string> ColumnsOf(const LiveLine& line) {
    // A plain search rather than a set keeps the order in which names first turn up. Modules that
    // list ch1 and ch2, then ch1 and module-temp, give ch1, ch2, module-temp.
    std::vector<std::string> names;
    for (const LiveModule& m : line.modules)
        for (const std::string& n : m.numbers)
            if (std::find(names.begin(), names.end(), n) == names.end())
                names.push_back(n);
    // Adds values that are not listed in numbers. The listed ones have their column even while a
    // module has no value for them.
    for (const LiveModule& m : line.modules)
        for (const LiveValue& v : m.values)
            if (std::find(names.begin(), names.end(), v.name) == names.end())
                names.push_back(v.name);
    return names;
}

// The pointers lead into line.modules, so they hold only while the line exists and its modules
// stay put.
std::vector<const LiveModule*> SortedByName(const LiveLine& line) {
    std::vector<const LiveModule*> out;
    for (const LiveModule& m : line.modules)
        out.push_back(&m);
    // Named modules by name, then the unnamed ones by address.
    std::stable_sort(out.begin(), out.end(), [](const LiveModule* a, const LiveModule* b) {
        // One of the two has a name and the other has none: a goes first exactly when b is the
        // unnamed one. "B", an unnamed module and "A" come out as "A", "B", unnamed.
        if (a->name.empty() != b->name.empty())
            return b->name.empty();
        if (a->name != b->name)
            return a->name < b->name;
        return a->address < b->address;
    });
    return out;
}

// The cells follow the header that LineSection writes from the same list of columns, so a new
// column has to go into both, at the same place.
void ModuleRow(std::ostringstream& out, const Page& p, const LiveLine& line, const LiveModule& m,
               const std::vector<std::string>& columns, double now) {
    out << "<tr data-module=\"" << Escaped(ModuleKey(line, m)) << "\"><th scope=\"row\">"
        << Escaped(TitleOf(p, m));
    if (!m.labels.empty()) {
        out << "<ul class=\"labels\">";
        for (const auto& [k, v] : m.labels)
            out << "<li>" << Escaped(k) << "=" << Escaped(v) << "</li>";
        out << "</ul>";
    }
    out << "</th><td>" << m.address << "</td><td>" << Escaped(m.model.empty() ? "—" : m.model)
        << "</td>";
    const char* state = !m.polled ? "unknown" : m.up ? "up" : "down";
    out << "<td data-f=\"up\" class=\"" << state << "\">"
        << p(!m.polled ? kNotPolled
             : m.up    ? kUp
                       : kDown);
    if (m.polled)
        out << " <small>" << p(kSince) << " " << TimeElement(m.since) << "</small>";
    out << "</td>";
    for (const std::string& c : columns) {
        // Looked up by name, since a module may have fewer values than the line has columns; a
        // missing one gives a dash.
        const auto v = std::find_if(m.values.begin(), m.values.end(),
                                    [&](const LiveValue& x) { return x.name == c; });
        const bool error = v != m.values.end() && v->sensorError;
        const auto d = line.decimals.find(c);
        const int decimals = d == line.decimals.end() ? -1 : d->second;
        out << "<td data-v=\"" << Escaped(c) << "\"";
        if (decimals >= 0)
            out << " data-decimals=\"" << decimals << "\"";
        out << (error ? " class=\"error\"" : "") << ">"
            << (v == m.values.end() ? "—" : Escaped(ValueText(p, *v, decimals))) << "</td>";
    }
    // A sample time of zero or less counts as no sample. The page's time is taken before the state
    // is read, so a sample can be newer than now, and max turns its negative age into 0.0. With
    // now at 100.0, a sample at 98.6 gives "1.4 s".
    out << "<td data-f=\"age\">"
        << (m.lastSample > 0 ? Number(std::max(0.0, now - m.lastSample), 1) + " s" : "—")
        << "</td><td data-f=\"results\">" << Escaped(ResultsText(m)) << "</td></tr>\n";
}

void LineSection(std::ostringstream& out, const Page& p, const LiveLine& line, std::size_t index,
                 double now) {
    const std::vector<std::string> columns = ColumnsOf(line);
    const std::vector<const LiveModule*> modules = SortedByName(line);
    // The id comes from the index, which is unique on the page and needs no escaping; the port
    // goes into attributes that take any text.
    out << "<section class=\"line\" data-line=\"" << Escaped(line.port)
        << "\" aria-labelledby=\"line-" << index << "\">\n<h2 id=\"line-" << index << "\">"
        << p(kLine) << " " << Escaped(line.port) << "</h2>\n";
    out << "<div class=\"scroll\"><table class=\"modules\"><caption>" << p(kModules) << ", "
        << Escaped(line.port) << "</caption>\n<thead><tr><th scope=\"col\">" << p(kModule)
        << "</th><th scope=\"col\">" << p(kAddress) << "</th><th scope=\"col\">" << p(kModel)
        << "</th><th scope=\"col\">" << p(kState) << "</th>";
    for (const std::string& c : columns)
        out << "<th scope=\"col\">" << Escaped(ColumnTitle(p, c)) << "</th>";
    out << "<th scope=\"col\">" << p(kAge) << "</th><th scope=\"col\">" << p(kPolls)
        << "</th></tr></thead>\n<tbody>\n";
    for (const LiveModule* m : modules)
        ModuleRow(out, p, line, *m, columns, now);
    out << "</tbody></table></div>\n";
    out << "<figure class=\"chart wide\"><figcaption>" << p(kAllModules) << "</figcaption>"
        << "<div class=\"plot\"><canvas data-line-chart=\"" << Escaped(line.port)
        << "\" role=\"img\" aria-label=\"" << p(kAllModules) << " " << Escaped(line.port)
        << "\"></canvas></div></figure>\n<div class=\"trends\">\n";
    for (const LiveModule* m : modules)
        out << "<figure class=\"chart\"><figcaption>" << p(kTrend) << ": "
            << Escaped(TitleOf(p, *m)) << "</figcaption><div class=\"plot\"><canvas data-chart=\""
            << Escaped(ModuleKey(line, *m)) << "\" role=\"img\" aria-label=\"" << p(kTrend) << " "
            << Escaped(TitleOf(p, *m)) << "\"></canvas></div></figure>\n";
    out << "</div>\n</section>\n";
}

std::optional<double> NumberArgument(const char* text) {
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The parse has to reach the end of the text, so "12abc" is refused, while "1e2" passes as
    // 100. "nan", "inf" and an overflowing "1e999" do parse but are not finite.
    if (*end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

PageReply Json(unsigned status, const json& body) {
    return {status, body.dump() + "\n", "application/json; charset=utf-8"};
}

// json() is null: an unknown rate or framing keeps its key with a null value, so the line objects
// all have the same keys.
json LinesJson(const std::vector<LiveLine>& lines) {
    json out = json::array();
    for (const LiveLine& l : lines)
        out.push_back({{"line", l.port},
                       {"baud", l.baud > 0 ? json(l.baud) : json()},
                       {"framing", l.framing.empty() ? json() : json(l.framing)},
                       {"open", l.open},
                       {"interval_seconds", l.interval},
                       {"timeout_seconds", l.timeout},
                       {"cycle_seconds", l.cycle},
                       {"overruns", l.overruns}});
    return out;
}

} // namespace

// Wall clock time with fractions of a second. It can jump when the system time is set, so a
// difference of two readings may be negative.
double UnixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Keeps the highest q for Chinese and for English and drops other languages; -1 means not named.
// "zh-CN,zh;q=0.9,en;q=0.8" gives zh 1 and en 0.8, so Chinese.
Language LanguageOf(const std::string& header) {
    double zh = -1, en = -1;
    std::stringstream in(header);
    for (std::string item; std::getline(in, item, ',');) {
        const auto semicolon = item.find(';');
        std::string tag = item.substr(0, semicolon);
        tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
        std::transform(tag.begin(), tag.end(), tag.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        double q = 1;
        if (semicolon != std::string::npos) {
            const auto at = item.find("q=", semicolon);
            if (at != std::string::npos)
                q = std::strtod(item.c_str() + at + 2, nullptr);
        }
        // Cuts off the region, "zh-cn" to "zh"; a tag without a hyphen stays whole.
        const std::string primary = tag.substr(0, tag.find('-'));
        if (primary == "zh")
            zh = std::max(zh, q);
        else if (primary == "en")
            en = std::max(en, q);
    }
    // English takes ties and headers that name neither. "en,zh" is 1 against 1, so English.
    // "zh;q=0" refuses Chinese, and the test against 0 is needed for it, as 0 would still beat
    // en's -1.
    return zh > 0 && zh > en ? Language::Chinese : Language::English;
}

// Reads the chart script once and keeps it in memory, so a later change of the file is not
// noticed. If it cannot be opened, chartJs_ stays empty, on which Render leaves out its script tag
// and Answer gives 404.
LivePage::LivePage(std::shared_ptr<const LiveState> state, const std::string& chartJs)
    : state_(std::move(state)) {
    std::ifstream in(chartJs, std::ios::binary);
    if (in)
        chartJs_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Has to match the paths that Answer tests; a path added there belongs here too.
const std::vector<std::string>& LivePage::Paths() {
    static const std::vector<std::string> paths{"/",
                                                "/app.js",
                                                "/style.css",
                                                "/chart.js",
                                                "/api/v1/lines",
                                                "/api/v1/modules",
                                                "/api/v1/history"};
    return paths;
}

std::string LivePage::Render(Language language, double now) const {
    const Page p{language};
    const std::vector<LiveLine> lines = state_->Lines();
    // Zero stands for no line seen yet. Intervals of 5, 2 and 10 give 2, the pace of the fastest
    // line; without lines it stays 0.
    double interval = 0;
    for (const LiveLine& l : lines)
        interval = interval == 0 ? l.interval : std::min(interval, l.interval);
    const json texts = {{"up", p(kUp)},
                        {"down", p(kDown)},
                        {"notPolled", p(kNotPolled)},
                        {"since", p(kSince)},
                        {"sensorError", p(kSensorError)},
                        {"open", p(kOpen)},
                        {"gone", p(kGone)},
                        {"updated", p(kUpdated)},
                        {"stale", p(kStale)},
                        {"address", p(kAddress)}};
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"" << (language == Language::Chinese ? "zh-CN" : "en")
        << "\">\n<head>\n"
        << "<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << p(kTitle) << " · tm60ctl serve</title>\n"
        << "<link rel=\"stylesheet\" href=\"/style.css\">\n";
    // Deferred scripts run in document order, so the chart library has to come before app.js.
    if (!chartJs_.empty())
        out << "<script src=\"/chart.js\" defer></script>\n";
    out << "<script src=\"/app.js\" defer></script>\n"
        << "<script type=\"application/json\" id=\"texts\">" << texts.dump() << "</script>\n"
        << "</head>\n<body data-interval=\"" << Number(interval) << "\" data-span=\""
        << Number(state_->span()) << "\">\n<header>\n<h1>" << p(kTitle) << "</h1>\n"
        << "<p id=\"status\" role=\"status\">" << p(kRendered) << " " << TimeElement(now)
        << "</p>\n<noscript><p>" << p(kNoScript) << "</p></noscript>\n</header>\n<main>\n";
    out << "<section aria-labelledby=\"lines\">\n<h2 id=\"lines\">" << p(kLines)
        << "</h2>\n<div class=\"scroll\"><table class=\"lines\"><thead><tr><th scope=\"col\">"
        << p(kPort) << "</th><th scope=\"col\">" << p(kRate) << "</th><th scope=\"col\">"
        << p(kFraming) << "</th><th scope=\"col\">" << p(kState) << "</th><th scope=\"col\">"
        << p(kCycle) << "</th><th scope=\"col\">" << p(kOverruns)
        << "</th></tr></thead>\n<tbody>\n";
    for (const LiveLine& l : lines)
        out << "<tr data-line=\"" << Escaped(l.port) << "\"><th scope=\"row\">" << Escaped(l.port)
            << "</th><td>" << (l.baud > 0 ? std::to_string(l.baud) : "—") << "</td><td>"
            << (l.framing.empty() ? "—" : l.framing) << "</td><td data-f=\"open\" class=\""
            << (l.open ? "up" : "down") << "\">" << p(l.open ? kOpen : kGone)
            << "</td><td data-f=\"cycle\">" << Number(l.cycle, 3)
            << " s</td><td data-f=\"overruns\">" << l.overruns << "</td></tr>\n";
    out << "</tbody></table></div>\n</section>\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        LineSection(out, p, lines[i], i, now);
    out << "</main>\n<footer><a href=\"/metrics\">" << p(kMetrics)
        << "</a> · <a href=\"/api/v1/modules\">" << p(kApi) << "</a></footer>\n</body>\n</html>\n";
    return out.str();
}

// An empty result means the path is not known here, while an error on a known path is a reply with
// its own status. Requests can run this side by side, as it changes no member.
std::optional<PageReply> LivePage::Answer(const std::string& path,
                                          const std::function<const char*(const char*)>& argument,
                                          const std::string& acceptLanguage) const {
    if (path == "/")
        return PageReply{200, Render(LanguageOf(acceptLanguage), UnixNow()),
                         "text/html; charset=utf-8"};
    if (path == "/app.js")
        return PageReply{200, kPageScript, "text/javascript; charset=utf-8"};
    if (path == "/style.css")
        return PageReply{200, kPageStyle, "text/css; charset=utf-8"};
    if (path == "/chart.js") {
        if (chartJs_.empty())
            return PageReply{404, "Chart.js is not installed (Debian's libjs-chart.js)\n",
                             "text/plain; charset=utf-8"};
        return PageReply{200, chartJs_, "text/javascript; charset=utf-8"};
    }
    if (path == "/api/v1/lines")
        return Json(200, LinesJson(state_->Lines()));
    if (path == "/api/v1/modules")
        return Json(200, state_->ModulesJson(UnixNow()));
    if (path == "/api/v1/history") {
        HistoryQuery q;
        // A missing argument comes as null and leaves its field of the query at the default, so
        // callers may give any mix of the four.
        if (const char* m = argument("module"))
            q.module = m;
        if (const char* l = argument("line"))
            q.line = l;
        if (const char* a = argument("address")) {
            const auto v = NumberArgument(a);
            // The range is checked before the cast, which is undefined for values an int cannot
            // hold. 1.5, -1 and 256 are refused with 400; "1e1" is taken as 10.
            if (!v || *v != std::floor(*v) || *v < 0 || *v > 255)
                return Json(400, {{"error", "address takes a station address such as 1"}});
            q.address = static_cast<int>(*v);
        }
        if (const char* s = argument("since")) {
            const auto v = NumberArgument(s);
            if (!v)
                return Json(400, {{"error", "since takes unix seconds such as 1767225600"}});
            q.since = *v;
        }
        // This is JSON text already, so it is moved into the reply without going through Json.
        auto history = state_->HistoryText(q);
        if (!history)
            return Json(404, {{"error", "no module fits module, line and address"}});
        return PageReply{200, std::move(*history), "application/json; charset=utf-8"};
    }
    return std::nullopt;
}

} // namespace serve
