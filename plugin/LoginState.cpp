/*
 * Keeps the login switch and the password digest in one process-wide state and turns passwords,
 * digests and hexadecimal text into each other. The accessors copy values in or out under the
 * state's mutex, so hashing and comparing run outside it. Without a state object, reads give false
 * or a zero digest and writes are dropped.
 */
#include "plugin/LoginState.h"

#include "core/base/Singleton.h"
#include "core/text/String.h"
#include "remote/interfaces/HostInterfaces.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace RemoteVUX::LoginState {

namespace {

struct State {
    std::mutex lock;
    bool loginRequired = false;
    Md5Digest passwordDigest {};
};

std::atomic<State*> s_state = nullptr;

State* state()
{
    return processObject(s_state);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Negative marks a character that is no digit, since 0 is a valid result.
    return -1;
}

} // namespace

bool isLoginRequired()
{
    State* login = state();
    if (!login)
        return false;
    std::lock_guard locked(login->lock);
    return login->loginRequired;
}

void setLoginRequired(bool required)
{
    if (State* login = state()) {
        std::lock_guard locked(login->lock);
        login->loginRequired = required;
    }
}

Md5Digest getPasswordDigest()
{
    State* login = state();
    if (!login)
        return {};
    std::lock_guard locked(login->lock);
    return login->passwordDigest;
}

void setPasswordDigest(const Md5Digest& digest)
{
    if (State* login = state()) {
        std::lock_guard locked(login->lock);
        login->passwordDigest = digest;
    }
}

Md5Digest computePasswordDigest(const char16_t* password)
{
    char salt[FUID::kPlainTextSize] = {};
    IDuvEVI::iid.toString(salt);
    String text(salt);
    // A null password hashes like an empty one, leaving just the salt as input.
    text.append(password ? password : u"");
    // A failed conversion yields the zero digest, which matchesPassword never accepts as a set
    // password.
    if (!text.convertTo8Bit(CodePage::UTF8) || !text.text8())
        return {};
    return computeMd5(text.text8(), std::strlen(text.text8()));
}

Md5Digest digestOfText(const char16_t* text)
{
    String converted(text ? text : u"");
    if (!converted.convertTo8Bit(CodePage::UTF8) || !converted.text8())
        return {};
    return computeMd5(converted.text8(), std::strlen(converted.text8()));
}

bool matchesPassword(const Md5Digest& credential)
{
    const Md5Digest password = getPasswordDigest();
    std::uint8_t difference = 0;
    std::uint8_t anySet = 0;
    for (std::size_t i = 0; i < password.size(); ++i) {
        // Differences accumulate without an early exit: 0x5A against 0x5B leaves 0x01 set,
        // whatever the later bytes hold.
        difference = std::uint8_t(difference | (password[i] ^ credential[i]));
        anySet = std::uint8_t(anySet | password[i]);
    }
    return anySet != 0 && difference == 0;
}

std::string digestToHex(const Md5Digest& digest)
{
    char text[33] = {};
    // Each pass writes two digits and a terminator that the next pass overwrites; the last one
    // lands at index 32.
    for (std::size_t i = 0; i < digest.size(); ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

bool digestFromHex(const char* text, Md5Digest& digest)
{
    if (!text || std::strlen(text) != 32)
        return false;
    // Decoding goes into a local, so a bad digit halfway leaves the caller's digest untouched.
    Md5Digest read {};
    for (std::size_t i = 0; i < read.size(); ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // For example, "a7" gives 10 * 16 + 7 = 167.
        read[i] = std::uint8_t(high * 16 + low);
    }
    digest = read;
    return true;
}

} // namespace RemoteVUX::LoginState
