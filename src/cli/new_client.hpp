// The service client of one command run, built from its run environment.
#pragma once

#include <memory>

#include "cli/env.hpp"
#include "client/client.hpp"

namespace dovrel::cli {

/// A client for the configured API URL (trailing "/" removed) whose token
/// pair lives in the credential-store entry of that URL's host, with the
/// limits and trusted certificates of `NetworkOptions`.
std::shared_ptr<client::Client> NewClient(const Env& e);

/// The `[network]` settings as transport options, with the certificates the
/// environment names (CURL_CA_BUNDLE, SSL_CERT_FILE, SSL_CERT_DIR) where the
/// settings name none.
client::http::Options NetworkOptions(const config::Config& cfg);

}  // namespace dovrel::cli
