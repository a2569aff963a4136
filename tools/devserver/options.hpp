// Start-up settings of the reference service, filled from its command line.
#pragma once

#include <cstdint>
#include <string>

namespace dovrel::devserver {

struct Options {
  int port = 0;               // 0: any free port
  bool auto_approve = false;  // device codes are approved as soon as they are issued
  int access_ttl_s = 3600;
  int refresh_ttl_s = 30 * 24 * 3600;
  int device_expires_s = 600;
  int device_interval_s = 2;
  std::string plan = "pro";  // free, pro or max
  std::string handle = "ada";
  int credits_used = 1240;          // at start of the period
  int pace_ms = 25;                 // pause between answer pieces
  int pieces = 0;                   // >0: every answer is exactly this many content pieces
  std::int64_t context_window = 0;  // >0: the context size in tokens every model of the catalogue reports
  std::string upstream;             // OpenAI-compatible base URL answers are forwarded to
  std::string upstream_model;       // model id sent upstream instead of the requested one
  std::string fault;                // a chat fault active from the start (see knobs.hpp)
  int health_status = 200;
  int silent_ms = 0;     // see the knob of that name
  std::string tls_cert;  // PEM files: serve HTTPS instead of HTTP
  std::string tls_key;
};

}  // namespace dovrel::devserver
