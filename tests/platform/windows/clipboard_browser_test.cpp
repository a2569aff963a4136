// The Win32 clipboard and the browser launcher's refusals.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/browser.hpp"
#include "platform/clipboard.hpp"

namespace dovrel::platform {
namespace {

// Returns a marker if the clipboard cannot be opened, so that failure differs from an empty
// result.
std::wstring ReadClipboard() {
  std::wstring text;
  if (!::OpenClipboard(nullptr)) return L"<cannot open>";
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
      // Copied while the memory is locked, as the pointer is valid only until GlobalUnlock.
      text = chars;
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

TEST(ClipboardTest, TextGoesOnAsUnicodeWithWindowsLineBreaks) {
  auto r = WriteClipboard("first ✓\nsecond\r\nthird");
  ASSERT_TRUE(r) << r.error().Message();
  // The lone line feed gains a carriage return, but the existing pair must not become two.
  EXPECT_EQ(ReadClipboard(), L"first \u2713\r\nsecond\r\nthird");
}

TEST(BrowserTest, OnlyWebAddressesAreHandedToTheLauncher) {
  // The third address has a web scheme and is refused for its space.
  for (const char* url :
       {"file:///C:/Windows/win.ini", "C:\\Windows\\notepad.exe", "https://example.test/a b", "javascript:alert(1)"}) {
    SCOPED_TRACE(url);
    auto r = OpenBrowser(url);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), "open browser: not a web address");
  }
}

}  // namespace
}  // namespace dovrel::platform
