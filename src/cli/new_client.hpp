// The service client of one command run, built from its run environment.
#pragma once

#include <memory>

#include "cli/env.hpp"
#include "client/client.hpp"

namespace dovrel::cli {

/// A client for the configured API URL (trailing "/" removed) whose token
/// pair lives in the credential-store entry of that URL's host. No time-out
/// of its own: only the caller's context ends a request.
std::shared_ptr<client::Client> NewClient(const Env& e);

}  // namespace dovrel::cli
