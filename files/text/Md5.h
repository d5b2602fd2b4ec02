#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class String;

// MD5 (RFC 1321), for the login digest, preference file names and the older WebSocket handshake.
// Works on bytes and a length, so data holding zero bytes is digested whole.

using Md5Digest = std::array<std::uint8_t, 16>;

// The running state of one digest: the message length in bits modulo 2^64 (low word first), the
// four chaining words and the bytes of the block not yet complete.
struct Md5State {
    std::uint32_t bitCount[2];
    std::uint32_t chain[4];
    std::uint8_t block[64];
};

// The RFC's initial chaining values, length 0.
void md5Init(Md5State& state);
// Adds count bytes of the message; count 0 does nothing.
void md5Update(Md5State& state, const void* bytes, std::size_t count);
// Pads the message, adds its length and answers the digest (the chaining words, least
// significant byte first). The state is used up: md5Init it before digesting again.
[[nodiscard]] Md5Digest md5Final(Md5State& state);

[[nodiscard]] Md5Digest computeMd5(const void* bytes, std::size_t count);
// The MD5 of the string's 8-bit text, all of its length (zero bytes included). A 16-bit string is
// converted in place to 8-bit text in the system code page first; callers that need UTF-8
// convert the string to CodePage::UTF8 before.
[[nodiscard]] Md5Digest computeMd5(String& text);
