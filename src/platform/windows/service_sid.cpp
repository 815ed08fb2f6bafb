#include "platform/windows/service_sid.h"

#include "platform/windows/win32.h"

#include <bcrypt.h>
#include <sddl.h>

#include <stdexcept>

namespace korvel::win32 {

namespace {

constexpr DWORD KServiceIdAuthority = 80;  // SECURITY_SERVICE_ID_BASE_RID
constexpr int KHashParts = 5;

void Sha1(const void* AData, std::size_t ASize, unsigned char (&AHash)[20]) {
  BCRYPT_ALG_HANDLE Algorithm = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&Algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0)))
    throw std::runtime_error("BCryptOpenAlgorithmProvider");
  BCRYPT_HASH_HANDLE Hash = nullptr;
  const bool Done =
      BCRYPT_SUCCESS(::BCryptCreateHash(Algorithm, &Hash, nullptr, 0, nullptr, 0, 0)) &&
      BCRYPT_SUCCESS(::BCryptHashData(Hash, static_cast<PUCHAR>(const_cast<void*>(AData)), ULONG(ASize), 0)) &&
      BCRYPT_SUCCESS(::BCryptFinishHash(Hash, AHash, sizeof AHash, 0));
  if (Hash) ::BCryptDestroyHash(Hash);
  ::BCryptCloseAlgorithmProvider(Algorithm, 0);
  if (!Done) throw std::runtime_error("SHA-1");
}

}  // namespace

std::vector<unsigned char> ServiceSid(const std::string& AServiceName) {
  std::wstring Name = Wide(AServiceName);
  if (!Name.empty()) ::CharUpperBuffW(Name.data(), DWORD(Name.size()));
  unsigned char Hash[20];
  Sha1(Name.data(), Name.size() * sizeof(wchar_t), Hash);
  std::vector<unsigned char> Sid(::GetSidLengthRequired(1 + KHashParts));
  SID_IDENTIFIER_AUTHORITY Nt = SECURITY_NT_AUTHORITY;
  if (!::InitializeSid(Sid.data(), &Nt, 1 + KHashParts)) ThrowLastError("InitializeSid");
  *::GetSidSubAuthority(Sid.data(), 0) = KServiceIdAuthority;
  for (int I = 0; I < KHashParts; ++I) {
    const unsigned char* Part = Hash + 4 * I;  // little-endian words
    *::GetSidSubAuthority(Sid.data(), DWORD(1 + I)) =
        DWORD(Part[0]) | DWORD(Part[1]) << 8 | DWORD(Part[2]) << 16 | DWORD(Part[3]) << 24;
  }
  return Sid;
}

std::string ServiceSidText(const std::string& AServiceName) {
  std::vector<unsigned char> Sid = ServiceSid(AServiceName);
  wchar_t* Text = nullptr;
  if (!::ConvertSidToStringSidW(Sid.data(), &Text)) ThrowLastError("ConvertSidToStringSid");
  const std::string Result = Utf8(Text);
  ::LocalFree(Text);
  return Result;
}

}  // namespace korvel::win32
