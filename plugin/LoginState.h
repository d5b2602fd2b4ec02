#pragma once

#include "files/text/Md5.h"

#include <string>

namespace RemoteVUX {

// Whether clients must log in, and the digest of the device password they log in with: kept in the
// device's settings and changed by the setup view; read by the call filter and the login objects.
// Both start cleared when the module loads (no login required, no password: an all-zero digest).
//
// The digest of a password is the MD5 of the UTF-8 text made of the login interface's ID as 32
// upper-case hexadecimal digits followed by the password (the ID salts it). Stored as 32
// lower-case hexadecimal digits.
//
// Threads: any; one lock guards both.
namespace LoginState {

[[nodiscard]] bool isLoginRequired();
void setLoginRequired(bool required);
[[nodiscard]] Md5Digest getPasswordDigest();
void setPasswordDigest(const Md5Digest& digest);

[[nodiscard]] Md5Digest computePasswordDigest(const char16_t* password);
// The MD5 of the text's UTF-8 bytes: what a login with the salted text is compared by.
[[nodiscard]] Md5Digest digestOfText(const char16_t* text);
// Whether the credential's digest is the password's: never while no password is set (the digest
// is all zero); compared in constant time.
[[nodiscard]] bool matchesPassword(const Md5Digest& credential);
[[nodiscard]] std::string digestToHex(const Md5Digest& digest);
// Exactly 32 hexadecimal digits of either case; false, the digest unchanged, otherwise.
[[nodiscard]] bool digestFromHex(const char* text, Md5Digest& digest);

} // namespace LoginState

} // namespace RemoteVUX
