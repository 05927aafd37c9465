/*
 * Turns the YAML of serve's two configuration files into a ServeConfig and an HttpSettings,
 * refusing unknown keys and values out of range. The two Read functions load a file and pass its
 * text to the matching Parse function, which walks the nodes with small checkers that each take
 * one node and its key. A checker reports a fault by throwing through Fail; the Parse function
 * catches it, writes path, line and message into the error string and returns false. Results are
 * written as the walk goes on, so after false the output may be partly filled and is not for use.
 */
#include "serve/serve_config.h"

#include "cli/value_io.h"
#include "protocol/register_table.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <yaml-cpp/yaml.h>

namespace serve {

using cli::CheckModel;
using cli::ModelIndexOf;

namespace {

using protocol::ValueInfo;

// A fault in the file, where it is: thrown inside this file only.
struct Bad {
    int line; // 1-based; 0: none known
    std::string message;
};

// Never returns, so the code after each check can rely on what was checked. The node passed must
// exist, because yaml-cpp throws its own exception when asked for the mark of a missing one;
// callers pass the parent instead where a key is absent.
[[noreturn]] void Fail(const YAML::Node& at, const std::string& message) {
    const YAML::Mark m = at.Mark();
    throw Bad{m.is_null() ? 0 : m.line + 1, message};
}

// Labels a module may not set for itself, since they would clash with those of serve's own series
// or, for job and instance, with those Prometheus adds to each target.
const std::set<std::string> kReservedLabels{"port",   "address", "channel", "name",
                                            "result", "id",      "model",   "value",
                                            "text",   "bound",   "job",     "instance"};

// Makes a misspelt key an error instead of a setting silently left at its default.
void OnlyKeys(const YAML::Node& map, const std::set<std::string>& keys, const std::string& what) {
    if (!map.IsMap())
        Fail(map, what + " is not a mapping of keys");
    for (const auto& kv : map) {
        const std::string key = kv.first.as<std::string>();
        if (!keys.count(key)) {
            std::string known;
            // The set is sorted, so the message lists the known keys in alphabetical order, not in
            // the order the caller wrote them.
            for (const std::string& k : keys)
                known += (known.empty() ? "" : ", ") + k;
            Fail(kv.first, "unknown key \"" + key + "\" in " + what + " (it takes " + known + ")");
        }
    }
}

// Gives the scalar as written, before any conversion. A key with nothing after it is null, not a
// scalar, and is refused; a quoted empty string passes, so callers that need text test for it
// themselves.
std::string Text(const YAML::Node& n, const std::string& key) {
    if (!n.IsScalar())
        Fail(n, "\"" + key + "\" takes a single value");
    return n.Scalar();
}

long long Whole(const YAML::Node& n, const std::string& key, long long lo, long long hi) {
    const std::string s = Text(n, key);
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise be
    // taken for one of this number.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // The empty text needs its own test: strtoll gives 0 for it with end at the terminator, as
    // after a good number. For "12x" end stops at the x and the value is refused.
    if (s.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        Fail(n, "\"" + key + "\" takes a whole number from " + std::to_string(lo) + " to " +
                    std::to_string(hi) + ", not \"" + s + "\"");
    return v;
}

double Seconds(const YAML::Node& n, const std::string& key) {
    const std::string s = Text(n, key);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod also reads "nan" and "inf". A NaN is neither below 0.1 nor above 86400, so the range
    // test alone would let it through.
    if (s.empty() || *end != '\0' || !std::isfinite(v) || v < 0.1 || v > 86400)
        Fail(n, "\"" + key + "\" takes seconds from 0.1 to 86400, not \"" + s + "\"");
    return v;
}

// Builds one line from the command line's options, overridden by the keys present. The set of
// names belongs to the whole file, so a module name is unique across lines, while an address need
// only be unique on its own line.
ServeLine LineOf(const YAML::Node& n, const Options& global, std::set<std::string>& names) {
    OnlyKeys(
        n,
        {"port", "baud", "framing", "model", "interval", "timeout", "retries", "values", "modules"},
        "a line");
    ServeLine line;
    line.o = global;
    if (!n["port"])
        Fail(n, "a line has no \"port\"");
    line.port = Text(n["port"], "port");
    if (line.port.empty())
        Fail(n["port"], "\"port\" is empty");
    // The poller opens its link from these options alone, so the port has to be in them as well.
    line.o.port = line.port;
    const bool gateway = line.port.rfind("tcp://", 0) == 0;
    if (const YAML::Node b = n["baud"]) {
        if (gateway)
            Fail(b, "a gateway (" + line.port + ") has no \"baud\"");
        // The range keeps the number within an int for the cast; BaudCodeOf then decides whether
        // the rate is one the module has.
        line.o.baud = static_cast<int>(Whole(b, "baud", 1, 999999));
        if (!protocol::BaudCodeOf(line.o.baud))
            Fail(b, "the module has no rate " + std::to_string(line.o.baud));
    }
    if (const YAML::Node f = n["framing"]) {
        if (gateway)
            Fail(f, "a gateway (" + line.port + ") has no \"framing\"");
        if (!ParseFraming(Text(f, "framing"), line.o))
            Fail(f, "\"framing\" takes 8N1, 8E1, 8O1, 8N2 ..., not \"" + f.Scalar() + "\"");
    }
    // Read before "values", because CheckModel below judges each value by the model set in line.o.
    if (const YAML::Node m = n["model"]) {
        const int index = ModelIndexOf(Text(m, "model"));
        if (index < 0)
            Fail(m, "\"model\" takes N, D, H, P or K, not \"" + m.Scalar() + "\"");
        line.o.model = m.Scalar();
        line.o.modelIndex = index;
    }
    // In whole milliseconds, unlike "interval", which is in seconds: 500 here is half a second.
    if (const YAML::Node t = n["timeout"])
        line.o.timeoutMs = static_cast<int>(Whole(t, "timeout", 1, 60000));
    if (const YAML::Node r = n["retries"])
        line.o.retries = static_cast<int>(Whole(r, "retries", 0, 100));
    // Where no interval above 0 is set for the line, Serve uses the one from its own options.
    if (const YAML::Node i = n["interval"])
        line.interval = Seconds(i, "interval");
    if (const YAML::Node v = n["values"]) {
        if (!v.IsSequence() || v.size() == 0)
            Fail(v, "\"values\" takes a list such as [ch1, ch2, module-temp]");
        // Joined with commas, the form ServeValues splits again: [ch1, module-temp] becomes
        // "ch1,module-temp". The names are checked here already so that a fault can be reported
        // with its line in the file.
        std::string list;
        for (const YAML::Node& name : v) {
            const ValueInfo* value = protocol::ValueNamed(Text(name, "values"));
            if (!value)
                Fail(name,
                     "\"values\" takes the values of tm60ctl names, not \"" + name.Scalar() + "\"");
            if (const std::string fault = CheckModel(line.o, *value); !fault.empty())
                Fail(name, fault);
            list += (list.empty() ? "" : ",") + name.Scalar();
        }
        line.values = list;
    }
    const YAML::Node modules = n["modules"];
    // A missing list has no mark of its own, so the fault is then placed at the line's node.
    if (!modules || !modules.IsSequence() || modules.size() == 0)
        Fail(modules ? modules : n, "the line " + line.port + " has no \"modules\" list");
    std::set<int> seen;
    for (const YAML::Node& m : modules) {
        OnlyKeys(m, {"address", "name", "labels"}, "a module");
        if (!m["address"])
            Fail(m, "a module has no \"address\"");
        const YAML::Node a = m["address"];
        // Tested as text ahead of the range check, so that 0 gets the reason and not just the
        // allowed range.
        if (Text(a, "address") == "0")
            Fail(a, "address 0 is refused: every module on the line would answer it");
        const int address =
            static_cast<int>(Whole(a, "address", protocol::kFirstStation, protocol::kLastStation));
        if (!seen.insert(address).second)
            Fail(a,
                 "the line " + line.port + " names address " + std::to_string(address) + " twice");
        ServeModule module;
        module.address = address;
        if (const YAML::Node name = m["name"]) {
            module.name = Text(name, "name");
            if (module.name.empty())
                Fail(name, "\"name\" is empty");
            if (!names.insert(module.name).second)
                Fail(name, "the name \"" + module.name + "\" is given to two modules");
        }
        if (const YAML::Node labels = m["labels"]) {
            if (!labels.IsMap())
                Fail(labels, "\"labels\" takes a mapping such as {site: north, room: boiler}");
            for (const auto& kv : labels) {
                const std::string key = kv.first.as<std::string>();
                // The two limit keys pass this test like any label and are sorted out below.
                if (!LabelNameAllowed(key))
                    Fail(kv.first, "\"" + key +
                                       "\" cannot be a label (letters, digits and _, not a "
                                       "digit first, none of serve's own: port, address, "
                                       "channel, name, ...)");
                const std::string value = Text(kv.second, key);
                if (key == "low_celsius" || key == "high_celsius") {
                    // A range for alerts: a series of its own, not a label of every series.
                    char* end = nullptr;
                    const double celsius = std::strtod(value.c_str(), &end);
                    if (value.empty() || *end != '\0' || !std::isfinite(celsius))
                        Fail(kv.second, "\"" + key + "\" takes degrees, not \"" + value + "\"");
                    // The part before the underscore is the key: low_celsius: 5 is stored as
                    // limits["low"] = 5.
                    module.limits[key.substr(0, key.find('_'))] = celsius;
                    continue;
                }
                module.labels[key] = value;
            }
        }
        // Both lists grow together, so the same position in each means the same module.
        line.addresses.push_back(address);
        line.modules.push_back(std::move(module));
    }
    return line;
}

// "FILE line N", or the file alone where no line is known (0).
std::string Where(const std::string& path, int line) {
    return path + (line ? " line " + std::to_string(line) : std::string());
}

} // namespace

// A file named in a configuration file: relative to that file's folder.
std::string Beside(const std::string& config, const std::string& file) {
    if (file.empty() || file[0] == '/')
        return file;
    const auto slash = config.rfind('/');
    // The slash is kept: "web.yml" named in "/etc/tm60/serve.yml" gives "/etc/tm60/web.yml". A
    // config path without a slash leaves the name relative to the working directory.
    return slash == std::string::npos ? file : config.substr(0, slash + 1) + file;
}

// Names starting with two underscores are refused because Prometheus keeps them for internal use.
bool LabelNameAllowed(const std::string& name) {
    if (name.empty() || kReservedLabels.count(name) || name.rfind("__", 0) == 0)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        // A digit is accepted from the second character on: "room2" passes, "2room" does not.
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

bool ParseServeConfig(const std::string& text, const std::string& path, const Options& global,
                      ServeConfig& out, std::string& error) {
    try {
        const YAML::Node root = YAML::Load(text);
        // An empty file loads as null and is refused here too, since a configuration without lines
        // has nothing to poll.
        if (!root.IsMap())
            throw Bad{1, "the file is not a mapping with \"lines\""};
        OnlyKeys(root, {"listen", "web_config", "history", "lines"}, "the file");
        if (const YAML::Node h = root["history"])
            out.history = Seconds(h, "history");
        if (const YAML::Node l = root["listen"])
            out.listen = Text(l, "listen");
        if (const YAML::Node w = root["web_config"])
            out.webConfig = Beside(path, Text(w, "web_config"));
        const YAML::Node lines = root["lines"];
        if (!lines || !lines.IsSequence() || lines.size() == 0)
            Fail(lines ? lines : root, "\"lines\" is missing or not a list of lines");
        // Lives across all lines, which is what makes a name given on two different lines a fault.
        std::set<std::string> names;
        for (const YAML::Node& n : lines) {
            ServeLine line = LineOf(n, global, names);
            // Two lines on one port would mean two pollers, each with its own thread and link,
            // wanting the same port.
            for (const ServeLine& other : out.lines)
                if (other.port == line.port)
                    Fail(n["port"], "the port " + line.port + " is given to two lines");
            out.lines.push_back(std::move(line));
        }
        return true;
    } catch (const Bad& b) {
        error = Where(path, b.line) + ": " + b.message;
    } catch (const YAML::Exception& e) {
        error = Where(path, e.mark.is_null() ? 0 : e.mark.line + 1) + ": not YAML (" + e.msg + ")";
    }
    return false;
}

namespace {

// ok tells only whether the file could be opened; an empty file gives ok and an empty text.
std::string FileText(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    ok = static_cast<bool>(in);
    if (ok)
        text << in.rdbuf();
    return text.str();
}

} // namespace

bool ParseWebConfig(const std::string& text, const std::string& path, HttpSettings& http,
                    std::string& error) {
    try {
        const YAML::Node root = YAML::Load(text);
        // Unlike the main file, an empty web configuration is valid and leaves http as it was.
        if (root.IsNull())
            return true;
        OnlyKeys(root, {"tls_server_config", "basic_auth_users", "http_server_config"},
                 "the web configuration");
        if (const YAML::Node tls = root["tls_server_config"]) {
            OnlyKeys(tls, {"cert_file", "key_file"}, "tls_server_config");
            if (!tls["cert_file"] || !tls["key_file"])
                Fail(tls, "tls_server_config needs cert_file and key_file");
            // Each key is paired with a pointer to its field, so one loop fills both fields of
            // http directly.
            for (const auto& [key, pem] :
                 {std::pair{"cert_file", &http.certPem}, std::pair{"key_file", &http.keyPem}}) {
                const std::string file = Beside(path, Text(tls[key], key));
                bool ok = false;
                *pem = FileText(file, ok);
                // An empty file counts as unreadable, since Serve takes an empty certPem to mean
                // plain http.
                if (!ok || pem->empty())
                    Fail(tls[key], std::string("cannot read the ") + key + " " + file);
            }
        }
        if (const YAML::Node h = root["http_server_config"]) {
            // HTTP/2 and headers are Go's server's; only the key with no effect here is taken.
            OnlyKeys(h, {"http2"}, "http_server_config");
        }
        if (const YAML::Node users = root["basic_auth_users"]) {
            if (!users.IsMap())
                Fail(users, "basic_auth_users takes a mapping of user names to bcrypt hashes");
            for (const auto& kv : users) {
                const std::string user = kv.first.as<std::string>();
                const std::string hash = Text(kv.second, user);
                // Checks the form only: a prefix of 4, a cost of 2 digits, a $ and 53 characters
                // of salt and hash make 60.
                const bool bcrypt =
                    hash.size() == 60 && (hash.rfind("$2a$", 0) == 0 ||
                                          hash.rfind("$2b$", 0) == 0 || hash.rfind("$2y$", 0) == 0);
                // Basic auth sends "user:password" and splits at the first colon, so a name
                // holding one could never match.
                if (user.empty() || user.find(':') != std::string::npos)
                    Fail(kv.first, "\"" + user + "\" cannot be a user name of basic auth");
                if (!bcrypt)
                    Fail(kv.second, "the password of \"" + user +
                                        "\" is not a bcrypt hash ($2b$..., 60 characters)");
                http.users[user] = hash;
            }
        }
        return true;
    } catch (const Bad& b) {
        error = Where(path, b.line) + ": " + b.message;
    } catch (const YAML::Exception& e) {
        error = Where(path, e.mark.is_null() ? 0 : e.mark.line + 1) + ": not YAML (" + e.msg + ")";
    }
    return false;
}

bool ReadWebConfig(const std::string& path, HttpSettings& http, std::string& error) {
    bool ok = false;
    const std::string text = FileText(path, ok);
    if (!ok) {
        error = "cannot read the web configuration " + path;
        return false;
    }
    return ParseWebConfig(text, path, http, error);
}

// The path serves for error messages and as the base for a relative web_config; global supplies
// the defaults of every line.
bool ReadServeConfig(const std::string& path, const Options& global, ServeConfig& out,
                     std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the config file " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseServeConfig(text.str(), path, global, out, error);
}

} // namespace serve
