// dovrel-devserver: the reference service on 127.0.0.1. Prints its base URL
// as the first line on stdout, then serves until SIGINT or SIGTERM.
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "catalogue.hpp"
#include "service.hpp"

namespace dovrel::devserver {
namespace {

int Parse(int argc, char** argv, Options& o) {
  CLI::App app{"Dovrel reference service (local development and tests)", "dovrel-devserver"};
  app.add_option("--port", o.port, "port on 127.0.0.1 (0: any free port)");
  app.add_flag("--auto-approve", o.auto_approve, "approve device sign-ins without the web page");
  app.add_option("--access-ttl", o.access_ttl_s, "access token lifetime in seconds");
  app.add_option("--refresh-ttl", o.refresh_ttl_s, "refresh token lifetime in seconds");
  app.add_option("--device-expires", o.device_expires_s, "device code lifetime in seconds");
  app.add_option("--device-interval", o.device_interval_s, "poll interval handed to clients");
  app.add_option("--plan", o.plan, "plan of the account")->check(CLI::IsMember({"free", "pro", "max"}));
  app.add_option("--handle", o.handle, "handle of the account");
  app.add_option("--credits-used", o.credits_used, "credits used at start");
  app.add_option("--pace-ms", o.pace_ms, "pause between answer pieces");
  app.add_option("--pieces", o.pieces, "answer in exactly this many pieces (benchmarks)");
  app.add_option("--context-window", o.context_window,
                 "context size in tokens of every model (benchmarks of conversations longer than any model takes)");
  app.add_option("--fault", o.fault, "chat fault from the start")
      ->check(CLI::IsMember({"rate_limited", "quota_exceeded", "model_not_allowed", "status", "drop", "hang"}));
  app.add_option("--health-status", o.health_status, "status of GET /v1/health");
  app.add_option("--silent-ms", o.silent_ms, "accept /v1/ requests, then say nothing this long");
  auto* cert = app.add_option("--tls-cert", o.tls_cert, "PEM certificate: serve HTTPS");
  auto* key = app.add_option("--tls-key", o.tls_key, "PEM private key of --tls-cert");
  cert->needs(key);
  key->needs(cert);
  app.add_option("--upstream", o.upstream,
                 "OpenAI-compatible base URL to forward chats to "
                 "(key from DOVREL_UPSTREAM_KEY)");
  app.add_option("--upstream-model", o.upstream_model, "model id to ask the upstream for");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? -1 : 2;
  }
  return 0;
}

int Run(const Options& options) {
  // Signals are taken by one waiting thread, so the workers never see them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  State state(options);
  std::atomic<bool> stopping = false;
  Service service{options, state, stopping};
  const bool tls = !options.tls_cert.empty();
  std::unique_ptr<httplib::Server> served =
      tls ? std::make_unique<httplib::SSLServer>(options.tls_cert.c_str(), options.tls_key.c_str())
          : std::make_unique<httplib::Server>();
  httplib::Server& server = *served;
  if (!server.is_valid()) {
    std::fprintf(stderr, "dovrel-devserver: cannot use %s and %s\n", options.tls_cert.c_str(), options.tls_key.c_str());
    return 1;
  }
  // Small writes (headers, then a body; one SSE piece after another) go out
  // at once: with Nagle's algorithm each waits for the client's delayed
  // acknowledgement, about 40 ms on a reused connection. Accepted sockets
  // inherit the option from the listening one.
  server.set_tcp_nodelay(true);
  PrepareRequests(server, service);
  AddAuthRoutes(server, service);
  AddDevicePage(server, service);
  AddAccountRoutes(server, service);
  AddChatRoutes(server, service);
  AddControlRoutes(server, service);

  const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                     : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
  if (port <= 0) {
    std::fprintf(stderr, "dovrel-devserver: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  std::printf("%s://127.0.0.1:%d\n", tls ? "https" : "http", port);
  std::fflush(stdout);

  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    stopping = true;
    server.stop();
  });
  server.listen_after_bind();
  const bool signalled = stopping.exchange(true);
  if (!signalled) {
    // The listener ended on its own (a socket error): wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
  }
  waiter.join();
  return signalled ? 0 : 1;
}

}  // namespace
}  // namespace dovrel::devserver

int main(int argc, char** argv) {
  dovrel::devserver::Options options;
  if (int rc = dovrel::devserver::Parse(argc, argv, options); rc != 0) return rc < 0 ? 0 : rc;
  if (!dovrel::devserver::FindPlan(options.plan)) return 2;
  return dovrel::devserver::Run(options);
}
