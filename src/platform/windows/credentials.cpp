// Credential store on the Windows Credential Manager: one generic credential
// per secret, target name "<service>:<user>", kept with local-machine
// persistence (it survives sign-out but does not roam to other machines).
// The secret blob holds the UTF-8 bytes of the secret; the manager accepts at
// most 2560 bytes.
#define WIN32_LEAN_AND_MEAN
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include "platform/credentials.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/windows/wide.hpp"

namespace dovrel::platform {

namespace {

// CRED_MAX_CREDENTIAL_BLOB_SIZE is 5 * 512 since Windows Vista, but mingw-w64's
// header still has the old 512, which a token pair easily outgrows.
constexpr size_t kMaxBlobBytes = 5 * 512;

std::wstring TargetName(std::string_view service, std::string_view user) {
  std::string target(service);
  target += ':';
  target += user;
  return windows::Widen(target);
}

// "<what>: <the system's description of the last failure>".
Error LastError(const char* what) { return Error(fmt::format("{}: {}", what, windows::SystemMessage(GetLastError()))); }

class CredentialManager final : public Credentials {
 public:
  // The Credential Manager of the signed-in user is always open: there is
  // no lock or daemon that could stand between a check and the write.
  Result<void> CheckWritable() override { return {}; }

  Result<std::string> Get(std::string_view service, std::string_view user) override {
    const std::wstring target = TargetName(service, user);
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &cred)) {
      if (GetLastError() == ERROR_NOT_FOUND) return Fail(ErrCredentialNotFound);
      return Fail(LastError("read credential"));
    }
    std::string secret(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize);
    SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
    CredFree(cred);
    return secret;
  }

  Result<void> Set(std::string_view service, std::string_view user, std::string_view secret) override {
    if (secret.size() > kMaxBlobBytes) {
      return Fail(fmt::format("credential too large: {} bytes (the limit is {})", secret.size(), kMaxBlobBytes));
    }
    std::wstring target = TargetName(service, user);
    std::wstring name = windows::Widen(user);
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
      return Fail(LastError("write credential"));
    }
    return {};
  }

  Result<void> Delete(std::string_view service, std::string_view user) override {
    const std::wstring target = TargetName(service, user);
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
      if (GetLastError() == ERROR_NOT_FOUND) return Fail(ErrCredentialNotFound);
      return Fail(LastError("delete credential"));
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
