#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Net::detail {

// Bounds on what a peer may send in one message head and one request body.
inline constexpr std::size_t kMaxHeadBytes = 64 * 1024;
inline constexpr std::uint64_t kMaxRequestBodyBytes = 16 * 1024 * 1024;
// How long a whole head may take to arrive on a connection unless its reader says otherwise.
inline constexpr std::int32_t kDefaultHeadTimeoutMs = 10000;

// Why a head was refused; None when it was accepted.
enum class HeadFault {
    None,
    LineEnding, // a CR without LF, an LF without CR, or no empty line at the end
    TooLarge, // more than kMaxHeadBytes before the empty line
    RequestLine, // the request line is empty or its tokens are malformed
    FieldSyntax, // a field line without colon, a bad name (space before the colon), a fold with no field
    FieldValue, // a control character in a value
    ContentLength, // Content-Length that is not one decimal number, or copies that differ
    TransferEncoding, // requests with Transfer-Encoding are refused: only Content-Length frames a body
    BodyTooLarge, // Content-Length above kMaxRequestBodyBytes
    Incomplete, // the input ended, failed or ran out of time before the empty line
};

struct HeadField {
    std::string name; // as sent
    std::string value; // trimmed, folded lines joined with one space
};

struct RequestHead {
    std::string method;
    std::string path;
    std::string version;
    std::vector<HeadField> fields;
    std::uint64_t contentLength = 0; // 0 when the request has no Content-Length
};

// Finds where a head ends as its bytes arrive, refusing bad line ends and oversized heads early,
// so that a reader never takes a byte beyond the head's empty line.
class HeadScanner {
public:
    enum class State { NeedMore, Complete, Refused };

    // Looks at the bytes in order; stops at the first byte that completes or refuses the head.
    // The count of bytes looked at (all of them while more are needed).
    std::size_t feed(std::string_view bytes);
    [[nodiscard]] State getState() const { return m_state; }
    [[nodiscard]] HeadFault getFault() const { return m_fault; }

private:
    void refuse(HeadFault fault);

    State m_state = State::NeedMore;
    HeadFault m_fault = HeadFault::None;
    std::size_t m_total = 0;
    std::size_t m_lineLength = 0;
    bool m_afterCr = false;
};

// A field name is an RFC 9110 token; a value holds no control character but the tab.
[[nodiscard]] bool isFieldName(std::string_view name);
[[nodiscard]] bool isFieldValue(std::string_view value);

// The pieces of a comma-separated field value (RFC 9110 lists), each trimmed of spaces and tabs;
// empty pieces are left out.
[[nodiscard]] std::vector<std::string_view> splitFieldList(std::string_view value);
// Whether the list holds the token, compared without regard to case (Connection options).
[[nodiscard]] bool fieldListHasToken(std::string_view value, std::string_view token);

// A field of a complete head, looked up without parsing the whole head: the trimmed value of the
// first field of that name (compared without regard to case); nothing when there is none.
[[nodiscard]] std::optional<std::string_view> findFieldValue(std::string_view head, std::string_view name);
// The declared body length of a complete head: its first Content-Length field when that is a
// decimal number; nothing when there is none or it is malformed (the full parse then decides).
[[nodiscard]] std::optional<std::uint64_t> findContentLength(std::string_view head);

// Parses a complete request head: every line ends in CR LF and the last line is empty (a head
// whose first line is empty is refused as RequestLine).
[[nodiscard]] HeadFault parseRequestHead(std::string_view head, RequestHead& request);

// As parseRequestHead, into a head parsed into before: its first fieldCount fields are this
// head's, the ones after them are left for their storage (a connection's next head reuses it).
[[nodiscard]] HeadFault parseRequestHeadInPlace(std::string_view head, RequestHead& request, std::size_t& fieldCount);

// Parses field lines (each ending in CR LF, up to an empty line or the end) into fields, which
// then hold exactly those fields (their storage is reused).
[[nodiscard]] HeadFault parseFieldLines(std::string_view lines, std::vector<HeadField>& fields);

} // namespace Net::detail
