// The saved-conversation codec: whatever a file holds, a session read from
// it is written back and read again to the same session, in a zone whose
// historical offsets have seconds.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "history/codec.hpp"

using dovrel::history::Session;

// libFuzzer calls this once, before the first input. tzset makes the C library take up the new TZ,
// so the runs do not depend on the machine's own zone.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("TZ", "Europe/Amsterdam", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The session decoded here is the reference, not the raw bytes: the text written below may
  // differ from the input as long as it reads back the same.
  auto first = dovrel::history::Decode(std::string(dovrel::fuzz::Bytes(data, size)));
  if (!first) return 0;
  std::string text;
  // The sink joins the pieces and always reports success, so an error here comes from Encode
  // itself.
  auto written = dovrel::history::Encode(*first, [&text](std::string_view piece) -> dovrel::Result<> {
    text += piece;
    return {};
  });
  FUZZ_CHECK(written, "a session read from a file cannot be written: %s", written.error().Message().c_str());
  FUZZ_CHECK(text.find('\n') == std::string::npos, "the file is more than one line");
  auto second = dovrel::history::Decode(text);
  FUZZ_CHECK(second, "a written session does not read back: %s", text.c_str());
  FUZZ_CHECK(second->id == first->id && second->title == first->title && second->model == first->model &&
                 second->cwd == first->cwd,
             "a member changed on the round trip");
  FUZZ_CHECK(second->updated == first->updated, "the time moved on the round trip: %s", text.c_str());
  // Must come before the loop, which indexes both lists up to the first one's length; a mismatch
  // aborts here.
  FUZZ_CHECK(second->messages.size() == first->messages.size(), "messages were lost");
  for (size_t i = 0; i < first->messages.size(); ++i) {
    FUZZ_CHECK(second->messages[i].role == first->messages[i].role &&
                   second->messages[i].content == first->messages[i].content,
               "message %zu changed", i);
  }
  return 0;
}
