// serve's configuration file (YAML): the address it listens on, the web configuration,
// and the lines with their settings and named modules.
#pragma once

#include "cli/options.h"
#include "serve/http_server.h"
#include "serve/serve_line.h"

#include <string>
#include <vector>

namespace serve {

struct ServeConfig {
    std::string listen;    // empty: not in the file
    std::string webConfig; // empty: none; a relative name is taken beside the file
    std::vector<ServeLine> lines;
    double history = 0; // seconds the live page's charts span; 0: an hour
};

// Reads `path`; false, with one message naming the file, its line and the key, for a file
// that cannot be read or does not fit the form.
bool ReadServeConfig(const std::string& path, const Options& global, ServeConfig& out,
                     std::string& error);
// The same for the text of a file, `path` only naming it in messages.
bool ParseServeConfig(const std::string& text, const std::string& path, const Options& global,
                      ServeConfig& out, std::string& error);

// Prometheus's web configuration (the exporter toolkit's form): tls_server_config with
// cert_file and key_file, basic_auth_users with bcrypt hashes, into `http`; false, with one
// message naming the file, its line and the key, otherwise.
bool ReadWebConfig(const std::string& path, HttpSettings& http, std::string& error);
bool ParseWebConfig(const std::string& text, const std::string& path, HttpSettings& http,
                    std::string& error);

// `file` as a file named in the configuration `config` takes it: beside it unless absolute.
std::string Beside(const std::string& config, const std::string& file);

// Whether `name` may be a label of the file: Prometheus's form, and none that serve sets.
bool LabelNameAllowed(const std::string& name);

} // namespace serve

namespace cli {
using serve::ParseServeConfig;
using serve::ParseWebConfig;
using serve::ReadServeConfig;
using serve::ReadWebConfig;
using serve::ServeConfig;
} // namespace cli
