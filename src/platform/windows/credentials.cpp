// Credential store on the Windows Credential Manager: one generic credential
// per secret, target name "<service>:<user>", kept with local-machine
// persistence (it survives sign-out but does not roam to other machines).
// The secret blob holds the UTF-8 bytes of the secret; the manager accepts at
// most CRED_MAX_CREDENTIAL_BLOB_SIZE (2560) bytes.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <wincred.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/credentials.hpp"

namespace dovrel::platform {

namespace {

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::wstring targetName(std::string_view service, std::string_view user) {
  std::string target(service);
  target += ':';
  target += user;
  return widen(target);
}

// The system's own description of the last failure, without the trailing
// line break FormatMessage adds.
Error lastError(const char* what) {
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? std::string(text, length) : "";
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) message = fmt::format("error {}", code);
  return Error(fmt::format("{}: {}", what, message));
}

class CredentialManager final : public Credentials {
 public:
  Result<std::string> Get(std::string_view service, std::string_view user) override {
    const std::wstring target = targetName(service, user);
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &cred)) {
      if (GetLastError() == ERROR_NOT_FOUND) return Fail(ErrCredentialNotFound);
      return Fail(lastError("read credential"));
    }
    std::string secret(reinterpret_cast<const char*>(cred->CredentialBlob),
                       cred->CredentialBlobSize);
    SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
    CredFree(cred);
    return secret;
  }

  Result<void> Set(std::string_view service, std::string_view user,
                   std::string_view secret) override {
    if (secret.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
      return Fail(fmt::format("credential too large: {} bytes (the limit is {})", secret.size(),
                              CRED_MAX_CREDENTIAL_BLOB_SIZE));
    }
    std::wstring target = targetName(service, user);
    std::wstring name = widen(user);
    std::vector<BYTE> blob(secret.begin(), secret.end());

    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = target.data();
    cred.UserName = name.data();
    cred.CredentialBlobSize = static_cast<DWORD>(blob.size());
    cred.CredentialBlob = blob.empty() ? nullptr : blob.data();
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const BOOL ok = CredWriteW(&cred, 0);
    const DWORD code = GetLastError();
    SecureZeroMemory(blob.data(), blob.size());
    if (!ok) {
      SetLastError(code);
      return Fail(lastError("write credential"));
    }
    return {};
  }

  Result<void> Delete(std::string_view service, std::string_view user) override {
    const std::wstring target = targetName(service, user);
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
      if (GetLastError() == ERROR_NOT_FOUND) return Fail(ErrCredentialNotFound);
      return Fail(lastError("delete credential"));
    }
    return {};
  }
};

}  // namespace

Credentials& SystemCredentials() {
  static CredentialManager credentials;
  return credentials;
}

}  // namespace dovrel::platform
