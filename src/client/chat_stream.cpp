// The streamed chat completion: one POST, then the answer's lines decoded as
// they arrive (StreamReader), on the caller's thread.
#include <memory>

#include "client/client.hpp"
#include "client/stream_reader.hpp"

namespace dovrel::client {

ChatResult Client::ChatStream(const Context& ctx, std::string body, const DeltaFn& on_delta,
                              const std::function<void()>& on_drained) {
  // The body is shared so that Authed can send the same text again after a 401.
  auto resp = Authed(ctx, "POST", "/v1/chat/completions", std::make_shared<const std::string>(std::move(body)), true);
  if (!resp) return {{}, resp.error()};
  // Only 200 starts a stream; even another 2xx is returned as an APIError.
  if (resp->Status() != 200) return {{}, ReadErr(std::move(*resp))};
  return ReadStream(ctx, *resp, on_delta, on_drained);
}

ChatResult Client::ReadStream(const Context& ctx, http::Response& resp, const DeltaFn& on_delta,
                              const std::function<void()>& on_drained) {
  StreamReader reader(on_delta);
  std::optional<dovrel::Error> read_err;
  for (;;) {
    auto piece = resp.Next();
    if (!piece) {
      read_err = piece.error();
      break;
    }
    // An empty piece marks the end of the body. Finish runs before the last on_drained, so that
    // text it may still hand out is passed on too.
    if (piece->empty()) {
      reader.Finish();
      if (on_drained) on_drained();
      break;
    }
    auto more = reader.Feed(*piece);
    if (!more) {
      read_err = more.error();
      break;
    }
    if (on_drained) on_drained();
    if (!*more) break;  // end marker: nothing after it is read
  }
  resp.Close();

  ChatResult out{reader.Usage(), std::nullopt, reader.Unreadable()};
  // The Context's error outranks the read error it may have caused, so a cancelled stream is not
  // reported as interrupted. Usage gathered before a failure is returned as well.
  if (ctx.Done()) {
    out.err = ctx.Err();
  } else if (read_err) {
    out.err = dovrel::Error::Wrap("stream interrupted", *read_err);
  }
  return out;
}

}  // namespace dovrel::client
