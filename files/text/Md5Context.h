#pragma once

#include "files/text/Md5.h"

#include <cstddef>

// One MD5 digest computed over pieces as they come.
class Md5Context {
public:
    Md5Context() { md5Init(m_state); }

    void update(const void* bytes, std::size_t count) { md5Update(m_state, bytes, count); }
    // The digest of everything given so far; the context then starts over.
    [[nodiscard]] Md5Digest finish();

private:
    Md5State m_state;
};
