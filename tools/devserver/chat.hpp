// The chat completion endpoint's shared pieces: the parsed request and the
// forwarding of answers to a real model (upstream.cpp).
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue.hpp"
#include "demo_model.hpp"
#include "service.hpp"

namespace dovrel::devserver {

struct ChatRequest {
  std::string model;
  std::vector<ChatMessage> messages;
};

/// Streams the answer of the upstream service named by --upstream, with the
/// usage event added at the end. Upstream errors become our error envelope.
void ForwardChat(Service& service, const ChatRequest& request, const CatalogueEntry& model, httplib::Response& res);

}  // namespace dovrel::devserver
