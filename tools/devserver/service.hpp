// What every route of the reference service shares, and the helpers that
// write its answers: JSON records, the error envelope, bearer checks.
#pragma once

#include <httplib.h>

#include <atomic>
#include <optional>
#include <string>

#include "api/json.hpp"
#include "api/records.hpp"
#include "options.hpp"
#include "state.hpp"

namespace dovrel::devserver {

struct Service {
  const Options& options;
  State& state;
  std::atomic<bool>& stopping;  // set on shutdown; long answers give up
};

/// Lets POST and DELETE requests without a body and without Content-Length
/// through at once, as HTTP/1.1 says they carry no body; holds /v1/ requests
/// for the `silent_ms` knob first, as a service that accepts and then says
/// nothing.
void PrepareRequests(httplib::Server& server, Service& service);

/// Sleeps in short slices so a shutdown is not held up; false once stopping.
bool Pause(Service& service, int ms);

void AddAuthRoutes(httplib::Server& server, Service& service);
void AddDevicePage(httplib::Server& server, Service& service);
void AddAccountRoutes(httplib::Server& server, Service& service);
void AddChatRoutes(httplib::Server& server, Service& service);
void AddControlRoutes(httplib::Server& server, Service& service);

template <class T>
void SendRecord(httplib::Response& res, const T& record, int status = 200) {
  res.status = status;
  res.set_content(api::Encode(record), "application/json");
}

/// The error envelope {"error":{"code":...,"message":...}} with `status`.
void SendError(httplib::Response& res, int status, const std::string& code, const std::string& message);

/// "http://host:port" as the client addressed us, for links we hand out.
std::string BaseURL(const httplib::Request& req);

/// True when the request carries a live bearer token; otherwise answers 401.
bool Authorize(Service& service, const httplib::Request& req, httplib::Response& res);

/// The JSON body as a record, or nullopt after answering 400.
template <class T>
std::optional<T> ReadBody(const httplib::Request& req, httplib::Response& res) {
  auto parsed = api::Decode<T>(req.body);
  if (!parsed) {
    SendError(res, 400, "bad_request", "invalid request body: " + parsed.error().Message());
    return std::nullopt;
  }
  return *parsed;
}

}  // namespace dovrel::devserver
