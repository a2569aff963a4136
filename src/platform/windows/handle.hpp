// An owned Windows handle. Internal to the Windows platform code.
#pragma once

#include <windows.h>

namespace dovrel::platform::windows {

/// A handle closed when it goes out of scope. Both of the API's "no handle"
/// values (null, INVALID_HANDLE_VALUE) hold nothing.
class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool Valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  /// Where a call writes a new handle; the one held before is closed.
  HANDLE* Out() {
    Close();
    return &h_;
  }
  /// Closes the handle now rather than at the end of the scope.
  void Close() {
    if (Valid()) ::CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_;
};

}  // namespace dovrel::platform::windows
