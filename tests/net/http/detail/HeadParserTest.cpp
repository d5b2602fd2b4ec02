/*
 * Checks how the head of an HTTP request is taken in, in two stages: a scanner finds where the
 * head ends in the incoming bytes, then a parser splits the finished head into request line and
 * fields. One table of bad heads serves two tests: the first runs each head through both stages
 * and compares the fault, the second cuts the heads that the scanner itself refuses in two and
 * expects the same fault. Good heads are checked for their exact parts, their size bounds and the
 * point where scanning stops. The last two tests look up single fields in raw head text, with
 * neither stage run first.
 */
#include "net/http/detail/HeadParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Net::detail::HeadFault;
using Net::detail::HeadScanner;
using Net::detail::parseRequestHead;
using Net::detail::RequestHead;

namespace {

struct RefusedCase {
    const char* what;
    // Held as std::string with its own length, because one head has a NUL in its middle and
    // another is built with 100 KiB of padding.
    std::string head;
    HeadFault fault;
};

// Whole heads, scanned and then parsed as a server does.
HeadFault scanAndParse(const std::string& bytes, RequestHead& request)
{
    HeadScanner scanner;
    // The return value is the number of bytes the scanner went through, which for a complete head
    // is the head's own length.
    const std::size_t looked = scanner.feed(bytes);
    if (scanner.getState() == HeadScanner::State::Refused)
        return scanner.getFault();
    // A server would read more here; the tests have no more bytes to give, so a head still waiting
    // for its empty line counts as Incomplete.
    if (scanner.getState() == HeadScanner::State::NeedMore)
        return HeadFault::Incomplete;
    // Only the scanned bytes go on to the parser, so whatever follows the empty line cannot be
    // taken for a field.
    return parseRequestHead(std::string_view(bytes).substr(0, looked), request);
}

// Built once, on the first call, and shared by the parser test and the split test; a row added
// here runs in both.
const std::vector<RefusedCase>& refusedHeads()
{
    // Some rows sit right at an edge. The NUL is appended as a single char because a literal
    // turned into a std::string would end at it. The length 16777217 is 16 * 1024 * 1024 + 1, one
    // byte above the accepted body size, and twenty nines exceed the largest 64-bit value,
    // 18446744073709551615. A lone CRLF is a fault of the request line, not an unfinished head.
    static const std::vector<RefusedCase> cases {
        { "empty request line", "\r\n", HeadFault::RequestLine },
        { "blank request line", "   \r\n\r\n", HeadFault::RequestLine },
        { "extra token", "GET /a HTTP/1.1 extra\r\n\r\n", HeadFault::RequestLine },
        { "bad version", "GET /a HTTX/1.1\r\n\r\n", HeadFault::RequestLine },
        { "version with three digits", "GET /a HTTP/1.10\r\n\r\n", HeadFault::RequestLine },
        { "method with a slash", "G/ET /a HTTP/1.1\r\n\r\n", HeadFault::RequestLine },
        { "control byte in target", std::string("GET /a\x01 HTTP/1.1\r\n\r\n"), HeadFault::RequestLine },
        { "8-bit byte in target", "GET /\xC3\xA4 HTTP/1.1\r\n\r\n", HeadFault::RequestLine },
        { "bare CR in request line", "GET /a\rHTTP/1.1\r\n\r\n", HeadFault::LineEnding },
        { "bare LF in request line", "GET /a HTTP/1.1\n\r\n", HeadFault::LineEnding },
        { "bare CR in a field", "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n", HeadFault::LineEnding },
        { "bare LF as head end", "GET / HTTP/1.1\r\nA: b\n\n", HeadFault::LineEnding },
        { "space before colon", "GET / HTTP/1.1\r\nContent-Length : 5\r\n\r\n", HeadFault::FieldSyntax },
        { "tab before colon", "GET / HTTP/1.1\r\nHost\t: x\r\n\r\n", HeadFault::FieldSyntax },
        { "line without colon", "GET / HTTP/1.1\r\nnonsense\r\n\r\n", HeadFault::FieldSyntax },
        { "empty field name", "GET / HTTP/1.1\r\n: x\r\n\r\n", HeadFault::FieldSyntax },
        { "fold before any field", "GET / HTTP/1.1\r\n folded: x\r\n\r\n", HeadFault::FieldSyntax },
        { "NUL in a value", std::string("GET / HTTP/1.1\r\nA: b") + '\0' + "c\r\n\r\n", HeadFault::FieldValue },
        { "DEL in a value", "GET / HTTP/1.1\r\nA: b\x7F\r\n\r\n", HeadFault::FieldValue },
        { "control byte in a fold", "GET / HTTP/1.1\r\nA: b\r\n \x02\r\n\r\n", HeadFault::FieldValue },
        { "duplicate differing Content-Length", "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
            HeadFault::ContentLength },
        { "differing Content-Length in other case",
            "POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 50\r\n\r\n", HeadFault::ContentLength },
        { "Content-Length list", "POST / HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\n", HeadFault::ContentLength },
        { "signed Content-Length", "POST / HTTP/1.1\r\nContent-Length: +5\r\n\r\n", HeadFault::ContentLength },
        { "negative Content-Length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadFault::ContentLength },
        { "hexadecimal Content-Length", "POST / HTTP/1.1\r\nContent-Length: 0x10\r\n\r\n", HeadFault::ContentLength },
        { "empty Content-Length", "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", HeadFault::ContentLength },
        { "overflowing Content-Length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
            HeadFault::ContentLength },
        { "Transfer-Encoding chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
            HeadFault::TransferEncoding },
        { "Transfer-Encoding beside Content-Length",
            "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", HeadFault::TransferEncoding },
        { "Transfer-Encoding folded", "POST / HTTP/1.1\r\nTransfer-Encoding:\r\n chunked\r\n\r\n",
            HeadFault::TransferEncoding },
        { "body above 16 MiB", "POST / HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n", HeadFault::BodyTooLarge },
        { "100 KiB field", "GET / HTTP/1.1\r\nX-Big: " + std::string(100 * 1024, 'a') + "\r\n\r\n",
            HeadFault::TooLarge },
        { "no end of head", "GET / HTTP/1.1\r\nA: b\r\n", HeadFault::Incomplete },
    };
    return cases;
}

TEST(HeadParser, RefusesMalformedAndSmugglingHeads)
{
    for (const RefusedCase& c : refusedHeads()) {
        // A new request for each row, so nothing parsed from one head can affect the next.
        RequestHead request;
        EXPECT_EQ(scanAndParse(c.head, request), c.fault) << c.what;
    }
}

TEST(HeadParser, ParsesRequestLineAndFields)
{
    RequestHead request;
    // Goes straight to the parser with a head known to be complete. It mixes the lenient cases:
    // blanks around a value, a folded line, an empty value, a repeated but equal Content-Length
    // and a byte above 0x7F.
    const std::string head = "POST /a/b?x=%20y HTTP/1.1\r\n"
                             "Host: example\r\n"
                             "X-A:  one \r\n"
                             "  two\t\r\n"
                             "X-Empty:\r\n"
                             "Content-Length: 12\r\n"
                             "content-length: 12\r\n"
                             "X-Latin: caf\xE9\r\n"
                             "\r\n";
    ASSERT_EQ(parseRequestHead(head, request), HeadFault::None);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/a/b?x=%20y");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.contentLength, 12u);
    // The folded line belongs to X-A and adds no field, while both Content-Length lines stay: Host
    // is 0, X-A 1, X-Empty 2, the lengths 3 and 4, X-Latin 5. It asserts because the indexes below
    // would run past a shorter list.
    ASSERT_EQ(request.fields.size(), 6u);
    EXPECT_EQ(request.fields[1].name, "X-A");
    // Outer blanks are trimmed, and the line break with the blanks around it becomes one space.
    EXPECT_EQ(request.fields[1].value, "one two");
    EXPECT_EQ(request.fields[2].value, "");
    // A value may hold bytes above 0x7F, though the table refuses them in the request target.
    EXPECT_EQ(request.fields[5].value, "caf\xE9");
}

TEST(HeadParser, AcceptsTheRequestLineForms)
{
    struct Case {
        std::string line;
        const char* method;
        const char* path;
        const char* version;
    };
    // Trailing blanks and tabs between the parts are accepted, a missing version is left empty,
    // and the target is kept as sent, whether a path, an asterisk or a whole URL.
    const std::vector<Case> cases {
        { "GET /a HTTP/1.1   ", "GET", "/a", "HTTP/1.1" },
        { "GET\t/a\tHTTP/1.0", "GET", "/a", "HTTP/1.0" },
        { "GET /", "GET", "/", "" },
        { "OPTIONS *", "OPTIONS", "*", "" },
        { "DELETE http://h/x HTTP/1.1", "DELETE", "http://h/x", "HTTP/1.1" },
    };
    for (const Case& c : cases) {
        RequestHead request;
        ASSERT_EQ(parseRequestHead(c.line + "\r\n\r\n", request), HeadFault::None) << c.line;
        EXPECT_EQ(request.method, c.method) << c.line;
        EXPECT_EQ(request.path, c.path) << c.line;
        EXPECT_EQ(request.version, c.version) << c.line;
    }
}

TEST(HeadParser, BoundsAreExact)
{
    RequestHead request;
    const std::string start = "POST / HTTP/1.1\r\nX: ";
    const std::string end = "\r\nContent-Length: 16777216\r\n\r\n";
    // The padding takes up exactly what start and end leave of kMaxHeadBytes, so the head is as
    // long as allowed and its body length is the largest allowed too.
    const std::string fitting = start + std::string(Net::detail::kMaxHeadBytes - start.size() - end.size(), 'x') + end;
    ASSERT_EQ(fitting.size(), Net::detail::kMaxHeadBytes);
    EXPECT_EQ(scanAndParse(fitting, request), HeadFault::None);
    EXPECT_EQ(request.contentLength, Net::detail::kMaxRequestBodyBytes);
    // Puts one more x in front of the same padding, which makes the head kMaxHeadBytes + 1 long
    // and changes nothing else.
    const std::string oneOver = start + "x" + fitting.substr(start.size());
    EXPECT_EQ(scanAndParse(oneOver, request), HeadFault::TooLarge);
}

// The head ends at its empty line however its bytes are split, and not a byte later: what follows
// (a body, the next request) is never looked at.
TEST(HeadScanner, StopsAtTheEmptyLineAtEverySplit)
{
    const std::string head = "POST /echo HTTP/1.1\r\nContent-Length: 4\r\nX: y\r\n\r\n";
    const std::string bytes = head + "BODYGET / HTTP/1.1\r\n\r\n";
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
        HeadScanner scanner;
        // The head is 48 bytes long. A split at 20 falls between the CR and LF of the request
        // line, so the scanner has to carry its place in a line ending from one feed to the next,
        // and the two results must still add up to 48.
        std::size_t looked = scanner.feed(std::string_view(bytes).substr(0, split));
        // From a split of 48 on, the first part already holds the whole head, and the rest must
        // not be fed to a finished scanner.
        if (scanner.getState() == HeadScanner::State::NeedMore)
            looked += scanner.feed(std::string_view(bytes).substr(split));
        ASSERT_EQ(scanner.getState(), HeadScanner::State::Complete) << split;
        EXPECT_EQ(looked, head.size()) << split;
    }
}

TEST(HeadScanner, RefusesAtEverySplit)
{
    for (const RefusedCase& c : refusedHeads()) {
        // Feeding the head in one piece gives the fault that every split must reproduce.
        HeadScanner whole;
        static_cast<void>(whole.feed(c.head));
        if (whole.getState() != HeadScanner::State::Refused)
            continue; // refused later by the parser
        // Tries each position up to 64, then steps that grow with the position, so the 100 KiB
        // head takes hundreds of cuts instead of a hundred thousand.
        for (std::size_t split = 0; split <= c.head.size(); split += 1 + split / 64) {
            HeadScanner scanner;
            static_cast<void>(scanner.feed(std::string_view(c.head).substr(0, split)));
            if (scanner.getState() == HeadScanner::State::NeedMore)
                static_cast<void>(scanner.feed(std::string_view(c.head).substr(split)));
            ASSERT_EQ(scanner.getState(), HeadScanner::State::Refused) << c.what << " at " << split;
            EXPECT_EQ(scanner.getFault(), whole.getFault()) << c.what << " at " << split;
        }
    }
}

} // namespace

TEST(HeadParser, FindsTheDeclaredBodyLengthWithoutAFullParse)
{
    struct Case {
        const char* head;
        // Empty both when the field is absent and when its value is unusable; a declared length of
        // 0 is a value of its own.
        std::optional<std::uint64_t> length;
    };
    const Case cases[] = {
        { "POST / HTTP/1.1\r\nContent-Length: 12\r\n\r\n", 12 },
        { "POST / HTTP/1.1\r\nHost: a\r\ncontent-LENGTH:\t7 \r\n\r\n", 7 },
        { "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 0 },
        { "GET / HTTP/1.1\r\nHost: a\r\n\r\n", std::nullopt },
        { "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", std::nullopt },
        { "POST / HTTP/1.1\r\nContent-Length: 1 2\r\n\r\n", std::nullopt },
        { "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", std::nullopt },
        // The request line and the body are not fields.
        { "Content-Length: 5\r\n\r\n", std::nullopt },
        { "POST / HTTP/1.1\r\n\r\nContent-Length: 5\r\n", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Net::detail::findContentLength(c.head), c.length) << c.head;
}

TEST(HeadParser, FindsAFieldsValueWithoutAFullParse)
{
    // The field appears twice with different case and values: names match in any case, and the
    // first one wins.
    const std::string_view head = "POST /x HTTP/1.1\r\nHost: a\r\nexpect:  100-continue \r\nExpect: other\r\n\r\n";
    EXPECT_EQ(Net::detail::findFieldValue(head, "Expect"), "100-continue");
    EXPECT_EQ(Net::detail::findFieldValue(head, "host"), "a");
    EXPECT_EQ(Net::detail::findFieldValue(head, "Content-Length"), std::nullopt);
    EXPECT_EQ(Net::detail::findFieldValue(head, "POST /x HTTP/1.1"), std::nullopt);
}
