// The bundle's web app "remote" speaks the server's language: the IDs it addresses are the
// server's, and its login digest is the one the server computes.
#include "files/text/Md5.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/interfaces/HostInterfaces.h"
#include "tests/net/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

using NetTestSupport::ChildProcess;
using namespace std::chrono_literals;

namespace {

// The app's source folder, not its packed archive. The path comes from the build as a macro.
const std::string kAppFolder = std::string(WEBAPPS_SOURCE_PATH) + "/remote";

// Reads in binary mode so that line ends and UTF-8 bytes stay as they are. A file that cannot be
// opened gives an empty string, which the ID test catches before it searches.
std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The ID test compares this text with 32 upper-case hex digits taken from the script, so the plain
// form must have no braces or dashes. The digest test uses the same text as its salt.
std::string textOf(const FUID& id)
{
    char text[FUID::kPlainTextSize] = {};
    id.toString(text);
    return text;
}

std::string hexOf(const Md5Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        // The high half of the byte comes first: 0xd4 gives 13, 'd', and then 4, '4'.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

} // namespace

TEST(RemoteWebApp, AddressesTheServersIds)
{
    const std::string script = fileText(kAppFolder + "/remote.js");
    ASSERT_FALSE(script.empty());
    // Pairs the name of a constant in remote.js with the ID the server's own headers define for
    // it.
    const struct {
        const char* constant;
        FUID id;
    } cases[] = {
        { "LOGIN_IID", RemoteVUX::IDuvEVI::iid },
        { "FACTORY_IID", Remote::IRemoteFactory::iid },
        { "FACTORY_OBJECT_ID", Remote::RemoteFactory::kObjectID },
        { "VALUE_IID", RemoteVUX::IValue2::iid },
        { "VALUE_UPDATE_IID", RemoteVUX::IRemoteValueUpdate::iid },
        { "TRANSPORT_IID", RemoteVUX::ITransportDevice::iid },
        { "TRANSPORT_DISPLAY_IID", RemoteVUX::ITransportDisplay::iid },
    };
    for (const auto& entry : cases) {
        std::smatch found;
        // The pattern fixes the spelling of the declaration as well: const, the name, single
        // quotes, upper-case digits and a semicolon. Writing an ID in remote.js with lower-case
        // digits or double quotes fails the test even if the value is right.
        const std::regex line(std::string("const ") + entry.constant + " = '([0-9A-F]{32})';");
        // Stops at a constant that is not found, because the capture group below would then be
        // empty. A wrong value is only an EXPECT, so the remaining constants are still compared.
        ASSERT_TRUE(std::regex_search(script, found, line)) << entry.constant;
        EXPECT_EQ(found[1].str(), textOf(entry.id)) << entry.constant;
    }
}

TEST(RemoteWebApp, PageDigestIsTheServersOverUtf8)
{
    int status = -1;
    // The output does not matter here, just the exit status. Starting at -1 makes a run that
    // leaves the status untouched count as a missing Node.
    static_cast<void>(ChildProcess::run({ "node", "--version" }, 30s, &status));
    if (status != 0)
        GTEST_SKIP() << "Node is not installed (scripts/setup.sh installs it)";
    const std::string salt = textOf(RemoteVUX::IDuvEVI::iid);
    // RFC 1321's test suite, then salted passwords as the page digests them.
    const struct {
        std::string text;
        // An empty digest means that computeMd5 supplies the expected value, so page and server
        // are compared with each other. The filled ones hold the page's code to published results.
        std::string digest;
    } cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" }, { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" }, { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a" },
        { salt + "secret", "" },
        { salt + "gr\xC3\xBC\xC3\x9F Gott \xE2\x82\xAC \xF0\x9F\x8E\xB9", "" }, // non-ASCII, four-byte UTF-8 too
        { salt + std::string(40, 'p'), "" }, // 72 bytes: the length spills into a second block
    };
    for (const auto& entry : cases) {
        // The size counts UTF-8 bytes, not characters: the "gr\xC3\xBC\xC3\x9F" in the table is
        // four characters but six bytes. The script has to encode its text the same way to reach
        // the same digest.
        const std::string expected
            = entry.digest.empty() ? hexOf(computeMd5(entry.text.data(), entry.text.size())) : entry.digest;
        // The text goes in as UTF-8 bytes on the command line and is decoded by Node.
        const std::string output = ChildProcess::run({ "node", "-e",
                                                         "process.stdout.write(require(process.argv[1]).md5Hex("
                                                         "process.argv[2]))",
                                                         kAppFolder + "/md5.js", entry.text },
            30s, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(output, expected) << entry.text;
    }
}
