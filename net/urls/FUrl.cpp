/*
 * Holds a URL as separate plain UTF-8 fields and derives from them the texts and the folder, name
 * and kind that the path base class works with. Text comes in through parse, which cuts it up and
 * unescapes the file part; toText puts the fields together again and escapes the file on the way
 * out. Between the two, the file field stays unescaped. Code that changes a field must end with
 * updatePathParts, or the derived parts go on describing the former URL. The scheme's handler is
 * made on demand and belongs to one URL object.
 */
#include "net/urls/FUrl.h"

#include "core/detail/HexDigits.h"
#include "core/streaming/FStreamer.h"
#include "net/urls/FUrlHandler.h"
#include "net/urls/detail/Utf8Text.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"
#include "objects/StringRecord.h"

#include <charconv>
#include <optional>

// Version 1 stores user and password after the file; version 0 data ends with the file.
const MetaClass FUrl::kMetaClass("FUrl", &createCmObject<FUrl>, nullptr, &FPath::kMetaClass, 1);

namespace {

constexpr std::string_view kSchemeSeparator = "://";
constexpr std::string_view kFileScheme = "file";

std::string trimmed(std::string_view text)
{
    constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    // Text of nothing but white space gives an empty string; without this test the npos result
    // would reach substr as a start position and throw.
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kWhiteSpace);
    return std::string(text.substr(first, last - first + 1));
}

// The percent sign is not in the set, so a literal one becomes "%25" and survives a round trip
// through unescape. The slash is in it, so escaping never changes how a path divides into folders.
bool staysUnescaped(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
        || std::string_view("-./_~&+=?").find(char(byte)) != std::string_view::npos;
}

// The decimal number at the start of the text as a port; nothing when it is above 65535 (a
// wrapped number would name another port). 0 when there is no number.
std::optional<std::uint16_t> portOf(std::string_view text)
{
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "70000" parses well but exceeds 0xFFFF, so it is refused like a number too long for the
    // type. "8080abc" gives 8080, as from_chars stops at the first character that is no digit.
    if (error == std::errc::result_out_of_range || (error == std::errc() && value > 0xFFFF))
        return std::nullopt;
    return static_cast<std::uint16_t>(error == std::errc() ? value : 0);
}

// The unescaped text, or the text as written when unescaping gives no text (a NUL byte, bytes that
// are not UTF-8): a path must never be cut short or changed into another.
std::string unescapedText(std::string_view escaped)
{
    std::string plain = FUrl::unescape(escaped);
    String probe;
    // The probe is only a test of the bytes; its converted text is thrown away.
    return Net::detail::stringOfUtf8(plain, probe) ? plain : std::string(escaped);
}

String stringOf(const std::string& utf8)
{
    String text;
    if (!Net::detail::stringOfUtf8(utf8, text))
        text.assign(utf8.c_str(), static_cast<std::int32_t>(utf8.size()));
    return text;
}

} // namespace

FUrl::FUrl()
{
    updatePathParts();
}

FUrl::FUrl(std::string_view text)
{
    parse(text);
}

// Host and file are trimmed, but the file is not unescaped: it must be given in plain form. A file
// "%41" would come out of toText as "%2541".
FUrl::FUrl(std::string protocol, std::string host, std::uint16_t port, std::string file, std::string user,
    std::string password)
    : m_protocol(std::move(protocol))
    , m_host(trimmed(host))
    , m_port(port)
    , m_file(trimmed(file))
    , m_user(std::move(user))
    , m_password(std::move(password))
{
    updatePathParts();
}

// The delegated constructor has to run first, because the default port is looked up by the stored
// protocol.
FUrl::FUrl(std::string protocol, std::string host, std::string file)
    : FUrl(std::move(protocol), std::move(host), 0, std::move(file))
{
    static_cast<void>(setDefaultPort()); // an unknown scheme keeps port 0
}

FUrl::FUrl(const FUrl& other)
    : FPath(other)
{
    copyFields(other);
    // A handler is created for a particular URL object, so the copy gets one of its own instead of
    // sharing the other's.
    if (other.m_handler)
        static_cast<void>(findHandler()); // without a registered scheme the copy simply has none
}

FUrl& FUrl::operator=(const FUrl& other)
{
    if (this != &other) {
        assign(other);
        copyFields(other);
    }
    return *this;
}

FUrl::~FUrl() = default;

void FUrl::copyFields(const FUrl& other)
{
    m_protocol = other.m_protocol;
    m_host = other.m_host;
    m_port = other.m_port;
    m_file = other.m_file;
    m_user = other.m_user;
    m_password = other.m_password;
    updatePathParts();
}

void FUrl::setFile(std::string file)
{
    m_file = std::move(file);
    updatePathParts();
}

void FUrl::parse(std::string_view text)
{
    std::string rest = trimmed(text);
    if (const std::size_t separator = rest.find(kSchemeSeparator); separator != std::string::npos) {
        m_protocol = rest.substr(0, separator);
        rest.erase(0, separator + kSchemeSeparator.size());
    }
    if (m_protocol == kFileScheme) {
        m_file = unescapedText(rest);
        updatePathParts();
        return;
    }
    // The file is cut off before user and port are looked for, so an "@" or ":" inside the path
    // cannot be taken for theirs.
    if (const std::size_t slash = rest.find('/'); slash != std::string::npos) {
        m_file = unescapedText(std::string_view(rest).substr(slash + 1));
        rest.resize(slash);
    }
    // This must come before the port search, since the colon between user and password would
    // otherwise be found first.
    if (const std::size_t at = rest.find('@'); at != std::string::npos) {
        const std::string userInfo = rest.substr(0, at);
        rest.erase(0, at + 1);
        if (const std::size_t colon = userInfo.find(':'); colon != std::string::npos) {
            m_user = userInfo.substr(0, colon);
            m_password = userInfo.substr(colon + 1);
        }
    }
    if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
        const std::optional<std::uint16_t> port = portOf(std::string_view(rest).substr(colon + 1));
        rest.resize(colon);
        if (!port) {
            // Refused: without a host the URL opens nothing.
            m_port = 0;
            rest.clear();
        } else {
            m_port = *port;
        }
    } else {
        static_cast<void>(setDefaultPort()); // an unknown scheme keeps port 0
    }
    m_host = rest;
    // Needed even after setDefaultPort, which rebuilt the parts while the host was still the one
    // from before this call.
    updatePathParts();
}

// A handler once made is kept; a failed attempt is not remembered, so the next call tries again.
bool FUrl::findHandler()
{
    if (!m_handler)
        m_handler = FUrlHandler::createFor(*this);
    return m_handler != nullptr;
}

bool FUrl::setDefaultPort()
{
    const std::optional<std::uint16_t> port = FUrlHandler::defaultPortOf(m_protocol);
    if (!port)
        return false;
    m_port = *port;
    updatePathParts();
    return true;
}

std::string FUrl::toText() const
{
    std::string text = m_protocol + std::string(kSchemeSeparator);
    if (m_protocol == kFileScheme)
        return text + escape(m_file);
    text += m_host;
    if (m_port != 0)
        text += ":" + std::to_string(m_port);
    if (!m_file.empty())
        text += "/" + escape(m_file);
    else if (!m_host.empty())
        text += "/";
    return text;
}

bool FUrl::toString(String& text) const
{
    text = stringOf(toText());
    return !text.isEmpty();
}

std::string FUrl::escape(std::string_view bytes)
{
    constexpr char kDigits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(bytes.size());
    for (const char character : bytes) {
        // Plain char may be signed; without the cast a byte above 0x7F would shift to a negative
        // index into the digits. The two bytes of "é" become "%c3%a9".
        const auto byte = static_cast<unsigned char>(character);
        if (staysUnescaped(byte)) {
            escaped.push_back(character);
        } else {
            escaped.push_back('%');
            escaped.push_back(kDigits[byte >> 4]);
            escaped.push_back(kDigits[byte & 0x0F]);
        }
    }
    return escaped;
}

std::string FUrl::unescape(std::string_view bytes)
{
    std::string plain;
    plain.reserve(bytes.size());
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (bytes[index] != '%') {
            plain.push_back(bytes[index]);
            continue;
        }
        // Two nibbles always: a missing or non-hexadecimal character counts as 0 ("%4" is 0x40).
        int value = 0;
        for (int digit = 0; digit < 2; ++digit) {
            int nibble = 0;
            // The index moves on even past a character that is no digit, so "%4g!" gives 0x40
            // followed by "!".
            if (index + 1 < bytes.size())
                nibble = std::max(0, Core::detail::HexDigits::valueOf(bytes[++index]));
            value = value * 16 + nibble;
        }
        plain.push_back(static_cast<char>(value));
    }
    return plain;
}

void FUrl::escape(String& text)
{
    text = stringOf(escape(Net::detail::utf8Of(text)));
}

bool FUrl::unescape(String& text)
{
    return Net::detail::stringOfUtf8(unescape(Net::detail::utf8Of(text)), text);
}

void FUrl::updatePathParts()
{
    m_protocolText = stringOf(m_protocol);
    const std::string escapedFile = escape(m_file);
    m_fileText = stringOf(m_file);

    std::string folder = m_protocol + std::string(kSchemeSeparator);
    if (m_protocol != kFileScheme) {
        folder += m_host;
        if (m_port != 0)
            folder += ":" + std::to_string(m_port);
        folder += "/";
    }
    std::string name = m_protocol == kFileScheme ? m_file : escapedFile;
    // Decided before the closing slash is removed, as that slash is what marks a folder. An empty
    // file is the root and counts as a folder too.
    const bool isFolder = name.empty() || name.back() == '/';
    if (!name.empty() && name.back() == '/')
        name.pop_back();
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) {
        folder += name.substr(0, slash + 1);
        name.erase(0, slash + 1);
    }
    folderField() = stringOf(folder);
    nameField() = stringOf(name);
    setKind(isFolder ? kFolder : kFile);
}

void FUrl::setName(const char16_t* name)
{
    String text(name);
    escape(text);
    nameField() = text;
}

// Takes the name in plain form. From "a", descending to the folder "b" gives "a/b/"; the closing
// slash is what updatePathParts turns into the folder kind.
void FUrl::descend(const char16_t* name, std::int16_t kind)
{
    if (!m_file.empty() && m_file.back() != '/')
        m_file += "/";
    m_file += Net::detail::utf8Of(String(name));
    if (kind == kFolder)
        m_file += "/";
    updatePathParts();
}

bool FUrl::ascend()
{
    setKind(kFolder);
    if (m_file.empty())
        return false;
    // With its closing slash left on, "a/b/" would be cut at that very slash and stay the same.
    // This way it becomes "a/", and "a" becomes empty.
    if (m_file.back() == '/')
        m_file.pop_back();
    const std::size_t slash = m_file.rfind('/');
    m_file.resize(slash == std::string::npos ? 0 : slash + 1);
    updatePathParts();
    return true;
}

bool FUrl::isEqual(const CmObject* other) const
{
    // The type test has to precede the cast below, which checks nothing itself.
    if (!other || !other->isTypeOf(kClassName, true))
        return false;
    const auto& url = static_cast<const FUrl&>(*other);
    return m_protocol == url.m_protocol && m_host == url.m_host && m_port == url.m_port && m_file == url.m_file
        && m_user == url.m_user && m_password == url.m_password;
}

std::int32_t FUrl::compare(const CmObject* other) const
{
    return isEqual(other) ? 0 : FPath::compare(other);
}

// The order of the values is the stored format and must match readFrom. The chain stops at the
// first failed write, with the earlier values already in the stream.
bool FUrl::writeTo(IObjectArchive& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return writeString(archive, stringOf(m_protocol)) && writeString(archive, stringOf(m_host))
        && streamer.writeUInt16(m_port) && writeString(archive, stringOf(m_file))
        && writeString(archive, stringOf(m_user)) && writeString(archive, String(""));
}

// Everything is read into locals first, so a read that fails halfway leaves this URL as it was.
bool FUrl::readFrom(IObjectArchive& archive)
{
    String protocol;
    String host;
    std::uint16_t port = 0;
    String file;
    String user;
    String password;
    if (!readString(protocol, archive) || !readString(host, archive) || !archive.getStreamer().readUInt16(port)
        || !readString(file, archive))
        return false;
    if (archive.getVersion() > 0 && !(readString(user, archive) && readString(password, archive)))
        return false;
    m_protocol = Net::detail::utf8Of(protocol);
    m_host = Net::detail::utf8Of(host);
    m_port = port;
    m_file = Net::detail::utf8Of(file);
    m_user = Net::detail::utf8Of(user);
    m_password = Net::detail::utf8Of(password);
    updatePathParts();
    return true;
}

// File and user are stored only when they have text; restoreAttributes reads a missing one as
// empty.
bool FUrl::storeAttributes(IAttributeSet& attributes) const
{
    if (!attributes.setText("Protocol", stringOf(m_protocol)) || !attributes.setText("Host", stringOf(m_host))
        || !attributes.setInt("Port", m_port, 0))
        return false;
    if (!m_file.empty() && !attributes.setText("File", stringOf(m_file)))
        return false;
    return m_user.empty() || attributes.setText("User", stringOf(m_user));
}

bool FUrl::restoreAttributes(IAttributeSet& attributes)
{
    std::int64_t port = 0;
    // Checked before any field changes, so a refusal leaves the URL intact. Without it the cast
    // below would wrap 65536 to port 0.
    if (attributes.getInt("Port", port) && (port < 0 || port > 0xFFFF))
        return false;
    const auto textOf = [&attributes](const char* name) {
        String text;
        return attributes.getText(name, text) ? Net::detail::utf8Of(text) : std::string();
    };
    m_protocol = textOf("Protocol");
    m_host = textOf("Host");
    m_port = static_cast<std::uint16_t>(port);
    m_file = textOf("File");
    m_user = textOf("User");
    m_password = textOf("Password");
    updatePathParts();
    return true;
}

IPtr<CmObject> FUrl::clone() const
{
    return adopt<CmObject>(new FUrl(*this));
}

// Text for display and not for parsing: the file appears unescaped, so a literal percent sign in
// it would be read back as an escape.
String FUrl::UrlView::getPlainText() const
{
    std::string text = m_url.m_protocol + std::string(kSchemeSeparator);
    if (m_url.m_protocol != kFileScheme) {
        // Archive keys are written escaped in the host part ("zpk://web%20app").
        text += unescapedText(m_url.m_host);
        if (m_url.m_port != 0)
            text += ":" + std::to_string(m_url.m_port);
        text += "/";
    }
    return stringOf(text + m_url.m_file);
}

// The handler stays owned by the URL behind this view, so the pointer must not outlive it. Null
// when no handler can be made for the scheme.
IUrlHandler* FUrl::UrlView::findHandler()
{
    return m_url.findHandler() ? m_url.getHandler() : nullptr;
}
