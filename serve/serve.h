// tm60ctl serve: polls modules on several lines, a thread per line, and serves their last
// samples to Prometheus over HTTP. It only reads.
#pragma once

#include "cli/options.h"

namespace cli {

int Serve(const Options& o);

} // namespace cli
