// tm60ctl serve: polls modules on several lines, a thread per line, and serves their last
// samples to Prometheus over HTTP. It only reads.
#pragma once

#include "cli/options.h"

namespace serve {

int Serve(const cli::Options& o);

} // namespace serve
