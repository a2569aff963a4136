// The saved-conversation codec: whatever a file holds, a session read from
// it is written back and read again to the same session, in a zone whose
// historical offsets have seconds.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "fuzz_check.hpp"
#include "history/codec.hpp"

using dovrel::history::Session;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("TZ", "Europe/Amsterdam", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto first = dovrel::history::Decode(dovrel::fuzz::Bytes(data, size));
  if (!first) return 0;
  auto text = dovrel::history::Encode(*first);
  FUZZ_CHECK(text, "a session read from a file cannot be written: %s", text.error().Message().c_str());
  FUZZ_CHECK(text->find('\n') == std::string::npos, "the file is more than one line");
  auto second = dovrel::history::Decode(*text);
  FUZZ_CHECK(second, "a written session does not read back: %s", text->c_str());
  FUZZ_CHECK(second->ID == first->ID && second->Title == first->Title && second->Model == first->Model &&
                 second->Cwd == first->Cwd,
             "a member changed on the round trip");
  FUZZ_CHECK(second->Updated == first->Updated, "the time moved on the round trip: %s", text->c_str());
  FUZZ_CHECK(second->Messages.size() == first->Messages.size(), "messages were lost");
  for (size_t i = 0; i < first->Messages.size(); ++i) {
    FUZZ_CHECK(second->Messages[i].Role == first->Messages[i].Role &&
                   second->Messages[i].Content == first->Messages[i].Content,
               "message %zu changed", i);
  }
  return 0;
}
