// tm60ctl serve under a real Prometheus (Debian's), scraping every second: four lines of
// eight simulated modules each, a sensor error switched on, a simulator killed and
// started again; all seen through Prometheus's HTTP API.
#include "tests/support/child_spawn.h"
#include "tests/support/http_get.h"
#include "tests/support/serve_process.h"
#include "tests/support/sim_process.h"

#include <crypt.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

// Runs simulators, serve and Prometheus as real child processes and judges serve by what
// Prometheus has stored. PrometheusProcess writes a configuration into its own folder, starts the
// server on a free port and sends PromQL to its API. A change in a simulator shows only after a
// poll by serve and a scrape by Prometheus, so the tests repeat a query through QueryUntil until a
// predicate such as Count or AllEqual holds. The first test uses the shipped scrape job, rules and
// dashboard, the second TLS with passwords.
constexpr const char* kPrometheus = "/usr/bin/prometheus";

// Owns a temporary folder and the child process that works in it; both end with the object.
class PrometheusProcess {
public:
    // Passes on a configuration with a single job for a port on loopback. An int argument picks
    // this constructor over the template, as a non-template wins when both match equally well.
    explicit PrometheusProcess(int target)
        : PrometheusProcess([target](const std::string&) {
              return "scrape_configs:\n  - job_name: tm60\n    static_configs:\n"
                     "      - targets: ['127.0.0.1:" +
                     std::to_string(target) + "']\n";
          }) {}
    // `config(dir)`: prometheus.yml after its global scrape settings; `dir` is the
    // process's own folder, for the files it names.
    template <typename Config> explicit PrometheusProcess(Config config) {
        // mkdtemp writes the final name into this array, so it can't be a string literal. If it
        // fails, dir_ stays empty and pid_ stays -1, and the destructor then does nothing.
        char tmpl[] = "/tmp/tm60-prometheus-XXXXXX";
        if (!::mkdtemp(tmpl))
            return;
        dir_ = tmpl;
        // config runs only once dir_ is set, so it can put files of its own there. The stream is a
        // temporary, closed at the end of the statement, so the file is complete before Prometheus
        // starts.
        std::ofstream(dir_ + "/prometheus.yml")
            << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n  evaluation_interval: 1s\n"
            << config(dir_);
        port_ = FreeTcpPort();
        std::vector<std::string> argv{kPrometheus, "--config.file=" + dir_ + "/prometheus.yml",
                                      "--storage.tsdb.path=" + dir_ + "/data",
                                      "--web.listen-address=127.0.0.1:" + std::to_string(port_)};
        // Standard error goes to the file that Log() reads; standard output is dropped.
        pid_ = SpawnChild(
            argv, {{1, "/dev/null", O_WRONLY}, {2, dir_ + "/prometheus.log", O_WRONLY | O_CREAT}});
    }
    ~PrometheusProcess() {
        // The check matters because kill with -1 would signal every process this user may signal.
        // Waiting for the child's end keeps it from writing into the folder while that is being
        // removed.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // The vector a PromQL instant query gives: labels and value per series.
    std::vector<std::pair<json, double>> Query(const std::string& promql) const {
        // The result is empty when no series matches, and also when the request fails or its
        // answer is not a success.
        std::vector<std::pair<json, double>> out;
        const HttpReply r = HttpGet(port_, "/api/v1/query?query=" + UrlEncoded(promql));
        if (r.status != 200)
            return out;
        // With exceptions turned off, a body that is not JSON gives a discarded value, which the
        // next line tests first.
        const json j = json::parse(r.body, nullptr, false);
        if (j.is_discarded() || j.value("status", "") != "success")
            return out;
        // Prometheus gives a sample as a pair of time and value, the value as a string:
        // [1767225600, "21.5"] gives 21.5.
        for (const json& s : j["data"]["result"])
            out.emplace_back(s["metric"], std::stod(s["value"][1].get<std::string>()));
        return out;
    }
    const std::string& dir() const { return dir_; }
    int port() const { return port_; }
    std::string Log() const {
        std::ifstream in(dir_ + "/prometheus.log");
        std::stringstream s;
        s << in.rdbuf();
        // Keeps the last 3000 characters: a log of 5000 is printed from offset 2000, a shorter one
        // whole.
        return s.str().substr(s.str().size() > 3000 ? s.str().size() - 3000 : 0);
    }

private:
    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A file that can't be read gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Replace(std::string& text, const std::string& what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again without end.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The PromQL of every panel of the shipped dashboard, with Grafana's variables as a
// dashboard of all lines fills them in.
std::vector<std::string> DashboardQueries() {
    std::vector<std::string> out;
    const json d = json::parse(
        FileText(std::string(TM60_SOURCE_DIR) + "/packaging/grafana/tm60.json"), nullptr, false);
    if (d.is_discarded())
        return out;
    std::vector<json> panels(d["panels"].begin(), d["panels"].end());
    // Panels nested in a row are appended to the vector while it is walked, so they get their turn
    // later. The loop goes by index because push_back may invalidate iterators.
    for (std::size_t i = 0; i < panels.size(); ++i) {
        if (panels[i].contains("panels"))
            for (const json& inner : panels[i]["panels"])
                panels.push_back(inner);
        for (const json& t : panels[i].value("targets", json::array())) {
            std::string q = t.value("expr", "");
            // Prometheus knows none of Grafana's variables. The port becomes a pattern that
            // matches every line, the intervals and the range become fixed durations.
            Replace(q, "$port", ".*");
            Replace(q, "$__rate_interval", "1m");
            Replace(q, "$__interval", "15s");
            Replace(q, "$__range", "5m");
            out.push_back(q);
        }
    }
    return out;
}

// Queries until `ready` holds for the result, or the deadline passes.
template <typename Ready>
bool QueryUntil(const PrometheusProcess& p, const std::string& promql, Ready ready,
                std::chrono::seconds deadline = std::chrono::seconds(90)) {
    const auto until = Clock::now() + deadline;
    // Asks at least once, however short the deadline. True means that the condition held in one
    // answer, not that it lasts.
    do {
        if (ready(p.Query(promql)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    } while (Clock::now() < until);
    return false;
}

// n is captured by value, as the returned predicate outlives this call.
auto Count(std::size_t n) {
    return [n](const std::vector<std::pair<json, double>>& r) { return r.size() == n; };
}
// The number of series is part of the condition, so a missing series can't pass as equal. The
// exact comparison works because values such as 20 and 30.5 have no rounding in binary.
auto AllEqual(std::size_t n, double value) {
    return [n, value](const std::vector<std::pair<json, double>>& r) {
        if (r.size() != n)
            return false;
        for (const auto& s : r)
            if (s.second != value)
                return false;
        return true;
    };
}

TEST(ServeUnderPrometheus, FourLinesOfEightModules) {
    if (::access(kPrometheus, X_OK) != 0)
        GTEST_SKIP() << "prometheus is not installed (Debian's prometheus; scripts/install-deps)";
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::string> args{"--interval", "1", "--timeout", "300", "--retries", "0"};
    for (int i = 0; i < 4; ++i) {
        sims.push_back(std::make_unique<SimProcess>(
            std::vector<std::string>{"--address", "1-8", "--ch1", std::to_string(20 + i), "--ch2",
                                     std::to_string(30 + i) + ".5"},
            0));
        ASSERT_TRUE(sims.back()->running());
        args.insert(args.end(), {"--line", sims.back()->link() + "=1-8"});
    }
    ServeProcess serve(args);
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // The shipped scrape job and rules, on this serve.
    PrometheusProcess prometheus([&](const std::string&) {
        std::string c =
            FileText(std::string(TM60_SOURCE_DIR) + "/packaging/prometheus/prometheus-tm60.yml");
        // These texts must stand in the shipped file exactly as here, as Replace leaves the file
        // unchanged where it finds nothing. The rules are taken from the source tree and the
        // target becomes this serve.
        Replace(c, "/usr/share/tm60ctl/prometheus/",
                std::string(TM60_SOURCE_DIR) + "/packaging/prometheus/");
        Replace(c, "127.0.0.1:9860", "127.0.0.1:" + std::to_string(serve.port()));
        // Without its own interval the job falls back to the global one of 1 s.
        Replace(c, "    scrape_interval: 15s\n", "");
        return c;
    });

    // Every module's channels carry its simulator's values.
    ASSERT_TRUE(QueryUntil(prometheus, "tm60_temperature_celsius", Count(64)))
        << prometheus.Log() << serve.Log();
    // The 64 series waited for above are 4 lines of 8 modules with 2 channels; here each line and
    // channel is checked for its 8 values.
    for (int i = 0; i < 4; ++i) {
        const std::string port = sims[static_cast<std::size_t>(i)]->link();
        EXPECT_TRUE(QueryUntil(prometheus,
                               "tm60_temperature_celsius{channel=\"1\",port=\"" + port + "\"}",
                               AllEqual(8, 20 + i)));
        EXPECT_TRUE(QueryUntil(prometheus,
                               "tm60_temperature_celsius{channel=\"2\",port=\"" + port + "\"}",
                               AllEqual(8, 30.5 + i)));
    }

    // The sentinel: a sensor error and no temperature, for that line's modules only.
    const std::string second = "port=\"" + sims[1]->link() + "\"";
    // The module's own temperature has the sentinel too: channel="module".
    ASSERT_TRUE(sims[1]->SetFaults("--sentinel")) << sims[1]->Log();
    // 8 modules with 2 channels give 16 series; the modules' own temperatures are the 8 of the
    // next query.
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_sensor_error{channel!=\"module\"," + second + "}",
                           AllEqual(16, 1)));
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_sensor_error{channel=\"module\"," + second + "}",
                           AllEqual(8, 1)));
    // The series must be absent, not carry some number. Prometheus marks a series stale once a
    // scrape no longer has it, so it leaves the query at the next scrape.
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_temperature_celsius{" + second + "}", Count(0)));
    EXPECT_TRUE(
        QueryUntil(prometheus, "tm60_module_temperature_celsius{" + second + "}", Count(0)));
    // Only the faulty line loses its series: 64 - 16 = 48.
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_temperature_celsius", Count(48)));
    ASSERT_TRUE(sims[1]->SetFaults("")) << sims[1]->Log();
    // With the fault cleared, the 16 channel series and the 8 module series are still there and
    // all back at 0.
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_sensor_error{" + second + "}", AllEqual(24, 0)));

    // A killed simulator: its eight modules down, the other 24 up; back when it is.
    const std::string third = "port=\"" + sims[2]->link() + "\"";
    sims[2]->Kill();
    // Unlike the temperatures, tm60_up stays present for a module that is gone, with the value 0.
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_up{" + third + "}", AllEqual(8, 0)));
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_temperature_celsius{" + third + "}", Count(0)));
    const std::string killed = sims[2]->link();
    // Both groups are counted in one answer, so the eight down and the 24 up hold at the same
    // moment.
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_up", [&](const auto& r) {
        std::size_t rightlyUp = 0, rightlyDown = 0;
        // The comparison adds 1 for a series with the right value: on the killed line the port
        // test is false, so 0 is right, and on the others it is true, so 1 is right.
        for (const auto& [labels, value] : r)
            (labels["port"] == killed ? rightlyDown : rightlyUp) +=
                value == (labels["port"] != killed);
        return r.size() == 32 && rightlyUp == 24 && rightlyDown == 8;
    }));
    ASSERT_TRUE(sims[2]->Restart());
    // The restarted simulator is found under the same link, since the queries for the third line
    // go on using its old port label.
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_up", AllEqual(32, 1))) << serve.Log();
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_temperature_celsius{" + third + "}", Count(16)));

    // The scrape job names the unnamed modules after their line and address.
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_up{name=\"" + killed + "/8\"}", AllEqual(1, 1)));
    // Every rule of the shipped file evaluates without an error.
    std::size_t rules = 0;
    const HttpReply r = HttpGet(prometheus.port(), "/api/v1/rules");
    const json j = json::parse(r.body, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.body;
    for (const json& group : j["data"]["groups"])
        for (const json& rule : group["rules"]) {
            ++rules;
            // Prometheus reports the health of a rule as "unknown" until it has evaluated it, so
            // "ok" also shows that the rule has run.
            EXPECT_EQ(rule.value("health", ""), "ok") << rule.dump();
        }
    // Keeps the loop above from passing on an empty list; the least number of dashboard queries
    // below does the same.
    EXPECT_GE(rules, 7u);
    // Every query of the dashboard's panels gives series.
    const auto queries = DashboardQueries();
    EXPECT_GE(queries.size(), 8u);
    for (const std::string& q : queries)
        EXPECT_TRUE(QueryUntil(
            prometheus, q, [](const auto& r) { return !r.empty(); }, std::chrono::seconds(30)))
            << q;
}

// A self-signed certificate for 127.0.0.1 made now, in `dir`; false where openssl fails.
bool MakeCertificate(const std::string& dir) {
    // The address has to be in subjectAltName, because Prometheus, written in Go, ignores the
    // common name when it verifies a host. -nodes leaves the key unencrypted, so it can be read
    // without a passphrase.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
        "-subj /CN=tm60-test -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A bcrypt hash of `password`, made with the system's crypt at a low cost.
std::string Bcrypt(const std::string& password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes given, the library takes them from the system. The cost of 5 keeps each
    // password check quick.
    if (!::crypt_gensalt_rn("$2b$", 5, nullptr, 0, salt, sizeof salt))
        return {};
    crypt_data data{};
    const char* hash = ::crypt_r(password.c_str(), salt, &data);
    // On failure crypt_r returns null or a text starting with an asterisk, while a real hash
    // starts with a dollar sign. The hash lies in the local data and is copied into the returned
    // string.
    return hash && hash[0] == '$' ? hash : std::string();
}

// Prometheus scrapes over TLS with basic auth: the right password gets the named
// modules, a wrong one 401 and nothing, plain HTTP to the TLS port nothing.
TEST(ServeUnderPrometheus, ScrapesOverTlsWithBasicAuth) {
    if (::access(kPrometheus, X_OK) != 0)
        GTEST_SKIP() << "prometheus is not installed (Debian's prometheus; scripts/install-deps)";
    SimProcess sim({"--address", "1,2", "--ch1", "19.5"}, 0);
    ASSERT_TRUE(sim.running());
    const std::string& dir = sim.dir();
    ASSERT_TRUE(MakeCertificate(dir)) << "openssl could not make a test certificate";
    const std::string hash = Bcrypt("right horse");
    ASSERT_FALSE(hash.empty());
    // The certificate and key are named without a folder; they lie beside web.yaml.
    std::ofstream(dir + "/web.yaml") << "tls_server_config:\n  cert_file: cert.pem\n"
                                     << "  key_file: key.pem\n"
                                     << "basic_auth_users:\n  scraper: '" << hash << "'\n";
    std::ofstream(dir + "/serve.yaml") << "web_config: " << dir << "/web.yaml\nlines:\n"
                                       << "  - port: " << sim.link() << "\n    interval: 0.5\n"
                                       << "    modules:\n      - {address: 1, name: tank-1}\n"
                                       << "      - {address: 2, name: tank-2}\n";
    ServeProcess serve({"--config", dir + "/serve.yaml"});
    // WaitUntilServing speaks plain HTTP, which the TLS port never answers.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (serve.Log().find("serving") == std::string::npos && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(serve.Log().find("https://"), std::string::npos) << serve.Log();
    const std::string target = "127.0.0.1:" + std::to_string(serve.port());
    PrometheusProcess prometheus([&](const std::string& own) {
        // The certificate is self-signed, so a copy of it serves as the authority that Prometheus
        // checks it against.
        std::ofstream(own + "/ca.pem") << std::ifstream(dir + "/cert.pem").rdbuf();
        auto job = [&](const std::string& name, const std::string& scheme, const std::string& user,
                       const std::string& password) {
            return "  - job_name: " + name + "\n    scheme: " + scheme +
                   "\n    tls_config:\n      ca_file: " + own + "/ca.pem\n    basic_auth:\n" +
                   "      username: " + user + "\n      password: '" + password +
                   "'\n    static_configs:\n      - targets: ['" + target + "']\n";
        };
        // The last three jobs each differ from the first in one thing only: the password, the user
        // or the scheme.
        return "scrape_configs:\n" + job("right", "https", "scraper", "right horse") +
               job("wrong", "https", "scraper", "wrong horse") +
               job("unknown", "https", "intruder", "right horse") +
               job("plain", "http", "scraper", "right horse");
    });
    EXPECT_TRUE(QueryUntil(prometheus, "up{job=\"right\"}", AllEqual(1, 1)))
        << prometheus.Log() << serve.Log();
    EXPECT_TRUE(QueryUntil(prometheus, "tm60_temperature_celsius{channel=\"1\",name=\"tank-2\"}",
                           AllEqual(1, 19.5)))
        << prometheus.Log();
    for (const char* job : {"wrong", "unknown", "plain"}) {
        const std::string j = std::string("{job=\"") + job + "\"}";
        // A single series of value 0 shows that the scrape was tried and failed; a job that had
        // not yet run would have no series.
        EXPECT_TRUE(QueryUntil(prometheus, "up" + j, AllEqual(1, 0))) << job;
        EXPECT_TRUE(QueryUntil(prometheus, "scrape_samples_scraped" + j, AllEqual(1, 0))) << job;
        // One query is enough here, as the two checks before it have waited for a failed scrape.
        EXPECT_TRUE(prometheus.Query("tm60_up" + j).empty()) << job;
    }
    // Status 0 means that no HTTP answer came at all, not even an error page, when plain HTTP is
    // sent to the TLS port.
    EXPECT_EQ(HttpGet(serve.port(), "/metrics", std::chrono::seconds(3)).status, 0);
}

} // namespace
