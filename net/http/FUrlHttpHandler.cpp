/*
 * Fetches "http" URLs by repeating single GET requests until one ends in an open body or a
 * failure. openStream drives the loop: requestOnce connects, sends what buildRequest made and
 * reads the head, and its outcome decides whether to stop, follow a redirect or repeat with proxy
 * credentials. Redirects rewrite the handler's own URL, which the next round then reads. The
 * stream slot and the abort flag are shared with abort under one mutex, so a stream must enter the
 * slot before it does anything that can block.
 */
#include "net/http/FUrlHttpHandler.h"

#include "core/base/OneTimeProcedure.h"
#include "files/text/Base64.h"
#include "net/http/HttpProxySettings.h"
#include "net/urls/FUrl.h"
#include "net/urls/FUrlStream.h"

#include <algorithm>
#include <charconv>
#include <string_view>

const MetaClass FUrlHttpHandler::kMetaClass("FUrlHttpHandler", nullptr, nullptr, &FUrlHandler::kMetaClass);

namespace {

// Serves both as the port registered for the scheme and as the fallback when a URL's port is 0.
constexpr std::uint16_t kHttpPort = 80;

const OneTimeProcedure kRegistration(
    OneTimeProcedure::Kind::Init,
    [] { return FUrlHandler::registerScheme("http", kHttpPort, &FUrlHttpHandler::create); }, "FUrlHttpHandler", 50);

constexpr std::string_view kContentLength = "Content-Length:";
constexpr std::string_view kLocation = "Location:";
constexpr std::string_view kProxyAuthenticate = "Proxy-Authenticate:";

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's end, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool isPlainHttp(std::string_view protocol)
{
    // The length test must come first, because std::equal takes its length from protocol alone. It
    // also turns away "https", which has five characters.
    return protocol.size() == 4 && std::equal(protocol.begin(), protocol.end(), "http", [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

// A host name or address that can go into a request line and a Host field as it is.
bool isValidHost(std::string_view host)
{
    // The empty test is needed because all_of is true for an empty range. Blanks, CR and LF are
    // not in the list, so a host cannot end the line it is written into; the colon and brackets
    // admit IPv6 addresses.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view(".-_:[]").find(c) != std::string_view::npos;
    });
}

// The first decimal number at or after the text's start, blanks passed over; 0 when none.
std::int64_t numberFrom(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return 0;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // Text without digits, a number too large for 64 bits and a negative one all give 0.
    return error == std::errc() && value > 0 ? value : 0;
}

int statusOf(std::string_view statusLine)
{
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos)
        return 0;
    // For "HTTP/1.0 404 Not Found" the rest from the first blank is " 404 Not Found", which gives
    // 404.
    const std::int64_t status = numberFrom(statusLine.substr(space));
    return status <= 999 ? static_cast<int>(status) : 0;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 307;
}

bool isError(int status)
{
    return status >= 400 && status <= 599;
}

enum class LineRead { Line, End, TooLong };

// One head line without its CR LF or LF, at most limit bytes.
LineRead readHeadLine(FUrlStream& stream, std::string& line, std::size_t limit)
{
    line.clear();
    for (;;) {
        char byte = 0;
        // Reads byte by byte so that nothing after the line is consumed; this is what leaves the
        // stream at the first body byte after the blank line. A last line cut off by the end of
        // the stream still counts as a line.
        if (stream.read(&byte, 1) != 1)
            return line.empty() ? LineRead::End : LineRead::Line;
        if (byte == '\n')
            break;
        // Tested after the line feed, so a line of exactly limit bytes passes. A CR counts towards
        // the limit.
        if (line.size() == limit)
            return LineRead::TooLong;
        line.push_back(byte);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return LineRead::Line;
}

} // namespace

FUrlHttpHandler::FUrlHttpHandler(FUrl* url)
    : FUrlHandler(url)
{ }

// Written out because a std::mutex cannot be copied. The copy starts with its own mutex and a
// cleared abort flag.
FUrlHttpHandler::FUrlHttpHandler(const FUrlHttpHandler& other)
    : FUrlHandler(other.getUrl())
    , m_contentLength(other.m_contentLength)
    , m_responseHead(other.m_responseHead)
    , m_proxyAuthentication(other.m_proxyAuthentication)
{ }

IPtr<FUrlHandler> FUrlHttpHandler::create(FUrl& url)
{
    return adopt<FUrlHandler>(new FUrlHttpHandler(&url));
}

IPtr<CmObject> FUrlHttpHandler::clone() const
{
    return adopt<CmObject>(new FUrlHttpHandler(*this));
}

bool FUrlHttpHandler::openStream()
{
    if (getStream())
        return true;
    {
        // Cleared once per open and not per request, so an abort that arrives between two
        // redirects still stops the next connection.
        const std::lock_guard lock(m_abortMutex);
        m_aborted = false;
    }
    int redirectsLeft = kMaxRedirects;
    for (;;) {
        std::string location;
        switch (requestOnce(HttpProxySettings::current(), location)) {
        case Outcome::Opened:
            return true;
        case Outcome::Failed:
            // An error page read so far is no content: the next open starts afresh.
            dropStream();
            return false;
        case Outcome::Redirected:
            // With kMaxRedirects at 8 the counter lets eight redirects pass and ends the open at
            // the ninth. requestOnce has already dropped the stream here.
            if (redirectsLeft-- == 0 || !followLocation(location))
                return false;
            break;
        case Outcome::ProxyAuthenticationAsked:
            // Credentials the proxy refused are not sent again.
            if (m_proxyAuthentication)
                return false;
            // Set before the loop repeats the same URL, so buildRequest adds the credentials. The
            // flag stays set for later opens and does not use up a redirect.
            m_proxyAuthentication = true;
            break;
        }
    }
}

FUrlHttpHandler::Outcome FUrlHttpHandler::requestOnce(const HttpProxySettings& proxy, std::string& location)
{
    // Reset for each request, so the head and length describe the last response and not an earlier
    // redirect.
    m_responseHead.clear();
    m_contentLength = 0;
    FUrl* url = getUrl();
    if (!url || !isPlainHttp(url->getProtocol()) || !isValidHost(url->getHost())
        || (proxy.useProxy && !isValidHost(proxy.host)))
        return Outcome::Failed;
    const std::string& host = proxy.useProxy ? proxy.host : url->getHost();
    const std::uint16_t port = proxy.useProxy ? proxy.port : url->getPort() != 0 ? url->getPort() : kHttpPort;

    auto stream = makeObject<FUrlStream>(url);
    // Must precede open: only a stream in the slot can be shut down by abort while the connect
    // blocks. The local pointer keeps the stream alive even when the slot is emptied.
    replaceStream(stream);
    if (!stream->open(host.c_str(), port, 0)) {
        dropStream();
        return Outcome::Failed;
    }
    const std::string request = buildRequest(proxy);
    if (stream->write(request.data(), static_cast<std::int32_t>(request.size()))
        != static_cast<std::int32_t>(request.size())) {
        dropStream();
        return Outcome::Failed;
    }

    int status = 0;
    bool statusLine = true;
    std::string line;
    for (;;) {
        // The limit is what remains of the whole head's budget. With 65535 bytes stored, a line
        // "a" and its line feed make 65537; the min turns that into a limit of 0 where a plain
        // subtraction would wrap around.
        const LineRead read
            = readHeadLine(*stream, line, kMaxHeadBytes - std::min(kMaxHeadBytes, m_responseHead.size()));
        if (read == LineRead::TooLong) {
            dropStream();
            return Outcome::Failed;
        }
        // The connection ended without a blank line: the lines read so far count as the head, but
        // a response with no line at all fails.
        if (read == LineRead::End)
            return !m_responseHead.empty() && !isError(status) ? Outcome::Opened : Outcome::Failed;
        // The blank line ends the head. On an error status the stream is still in the slot, and
        // openStream drops it.
        if (line.empty())
            return isError(status) ? Outcome::Failed : Outcome::Opened;
        m_responseHead += line + "\n";
        if (statusLine) {
            status = statusOf(line);
            statusLine = false;
        } else if (startsWith(line, kContentLength)) {
            m_contentLength = numberFrom(std::string_view(line).substr(kContentLength.size()));
        } else if (startsWith(line, kLocation) && isRedirect(status)) {
            // The rest of this head and the body are not read, since the next request uses a new
            // connection.
            location = line.substr(kLocation.size());
            dropStream();
            return Outcome::Redirected;
        } else if (startsWith(line, kProxyAuthenticate) && status == 407 && proxy.useProxy
            && startsWith(std::string_view(line).substr(kProxyAuthenticate.size() + 1), "Basic")) {
            dropStream();
            return Outcome::ProxyAuthenticationAsked;
        }
    }
}

std::string FUrlHttpHandler::buildRequest(const HttpProxySettings& proxy) const
{
    const FUrl& url = *getUrl();
    // A proxy gets the whole URL; the file is escaped in both forms, so that no byte of it can end
    // the request line.
    const std::string target = proxy.useProxy ? url.toText() : "/" + FUrl::escape(url.getFile());
    std::string request = "GET " + target + " HTTP/1.0\r\n";
    // Names the URL's host even when the connection goes to a proxy.
    request += "Host: " + url.getHost() + "\r\n";
    if (m_proxyAuthentication) {
        const std::string credentials = proxy.user + ":" + proxy.password;
        request += "Proxy-Authorization: Basic " + base64Encode(credentials.data(), credentials.size()) + "\r\n";
    }
    request += "User-Agent: Tressvale HTTP URL Handler\r\n\r\n";
    return request;
}

bool FUrlHttpHandler::followLocation(const std::string& text)
{
    // For a text of blanks only, find_first_not_of gives npos; min cuts it to the text's size, so
    // substr yields an empty view and does not throw.
    const std::string_view location
        = std::string_view(text).substr(std::min(text.size(), text.find_first_not_of(" \t")));
    FUrl& url = *getUrl();
    if (location.empty())
        return false;
    if (location.find("://") != std::string_view::npos) {
        const FUrl target(location);
        // Credentials of the old address never travel to the new one.
        url = FUrl(target.getProtocol(), target.getHost(), target.getPort(), target.getFile());
        return isPlainHttp(url.getProtocol());
    }
    if (location.front() == '/') {
        // The URL holds its file unescaped and without the leading slash, and buildRequest escapes
        // it again: "/a%20b" is kept as "a b". Without unescaping, the '%' itself would be
        // escaped.
        url.setFile(FUrl::unescape(location.substr(1)));
        return true;
    }
    const std::string& file = url.getFile();
    const std::size_t slash = file.rfind('/');
    // A relative location replaces what follows the last slash: "docs/a.html" with "b.html" gives
    // "docs/b.html".
    url.setFile((slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + FUrl::unescape(location));
    return true;
}

bool FUrlHttpHandler::closeStream()
{
    IPtr<FStream> stream;
    {
        // The lock covers only taking the stream out of the slot; closing happens after it, so
        // abort need not wait for the close. False when there was no stream.
        const std::lock_guard lock(m_abortMutex);
        stream = adopt(takeStream());
    }
    return stream && static_cast<FUrlStream&>(*stream).close();
}

void FUrlHttpHandler::abort()
{
    // Held through the shutdown, so closeStream cannot take and release the stream meanwhile. The
    // stream stays in the slot, for its user to close.
    const std::lock_guard lock(m_abortMutex);
    m_aborted = true;
    if (FStream* stream = getStream())
        static_cast<FUrlStream*>(stream)->shutdown();
}

void FUrlHttpHandler::replaceStream(IPtr<FStream> stream)
{
    // Storing the stream and testing the flag under one lock leaves no gap: abort either finds the
    // stream or has set the flag that is read here.
    const std::lock_guard lock(m_abortMutex);
    setStream(std::move(stream));
    // An abort that came while no stream existed still stops this one.
    if (m_aborted)
        static_cast<FUrlStream&>(*getStream()).shutdown();
}

// May be called with an empty slot, as when openStream drops again after requestOnce did.
void FUrlHttpHandler::dropStream()
{
    static_cast<void>(closeStream()); // the request failed already; the close result adds nothing
}
