// serve's live page and its API: the page (a table rendered here, charts added by its
// script), its script and style, Debian's Chart.js, and the JSON the script and other
// scripts read. A fixed list of paths; nothing is read from the file system per request.
#pragma once

#include "serve/live_state.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace serve {

// Where Debian's libjs-chart.js puts the library.
constexpr const char* kChartJsFile = "/usr/share/javascript/chart.js/chart.min.js";

enum class Language { English, Chinese };
// The language of an Accept-Language header: Chinese where a zh tag is preferred to
// every en tag, English otherwise.
Language LanguageOf(const std::string& acceptLanguage);

struct PageReply {
    unsigned status = 200;
    std::string body;
    std::string type;
};

class LivePage {
public:
    // `chartJs`: the library's file, read once; a missing one leaves the page without charts.
    explicit LivePage(std::shared_ptr<const LiveState> state,
                      const std::string& chartJs = kChartJsFile);

    // The paths answered here, in this order on the page.
    static const std::vector<std::string>& Paths();

    // The answer to a GET of `path`; none for a path that is not the page's. `argument`
    // gives a query argument or nullptr.
    std::optional<PageReply> Answer(const std::string& path,
                                    const std::function<const char*(const char*)>& argument,
                                    const std::string& acceptLanguage) const;

    // The page as it stands at unix time `now`.
    std::string Render(Language language, double now) const;

private:
    std::shared_ptr<const LiveState> state_;
    std::string chartJs_;
};

// The current unix time.
double UnixNow();

} // namespace serve
