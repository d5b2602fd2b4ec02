/*
 * Keeps typed settings in a map behind one lock and mirrors the map to a tab-separated text file.
 * Setters that store something build a Value and go through set(), which changes the map, has
 * save() write the whole file and puts the old value back if that fails. Getters look a value up
 * by section, key and kind letter, then parse its text or hand out a pointer to it. A failed
 * load() empties the map and turns writing off, so later changes are refused as well.
 */
#include "host/SettingsFile.h"

#include "platform/FileReplacement.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "host/HostOperations.h"

namespace {

// Tab separates fields and newline ends a record, so neither may stand raw inside a field. The
// backslash is doubled too; otherwise a backslash followed by "t" in the original text would come
// back from unescape() as a tab.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Reverses escape(). A backslash at the very end, or before anything but a backslash, "t" or "n",
// gives false, and out then holds just the part decoded so far.
bool unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        const char c = text[i];
        if (c != '\\' && c != 't' && c != 'n')
            return false;
        out += c == 't' ? '\t' : c == 'n' ? '\n' : '\\';
    }
    return true;
}

// UTF-16 kept as UTF-8 in the file (lone surrogates as U+FFFD).
std::string toUtf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. The ++i consumes the low half, which the next round would otherwise take for
        // a lone surrogate.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Strict UTF-8 to UTF-16; false for malformed input.
bool fromUtf8(const std::string& text, std::u16string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte tell how many continuation bytes follow; -1 marks a byte
        // that cannot start a character, such as 0x80.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + std::size_t(extra) >= text.size() + (extra == 0 ? 1 : 0))
            return false;
        // The mask keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask
        // 0x0F, so c runs 0x2, 0x82, 0x20AC.
        std::uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        i += std::size_t(extra) + 1;
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return true;
}

} // namespace

SettingsFile::SettingsFile(std::string path)
    : m_path(std::move(path))
{ }

SettingsFile::~SettingsFile() = default;

ResultCode SettingsFile::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IDefaultPool::iid.bytes())
        || sameId(iid, IDefaultPool2::iid.bytes()) || sameId(iid, IDefaultPool3::iid.bytes())) {
        addRef();
        *object = static_cast<IDefaultPool3*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t SettingsFile::release()
{
    // The destructor is private, so an instance has to be created with new and ends here, through
    // its reference count.
    return m_refs.release([this] { delete this; });
}

bool SettingsFile::load(std::string& error)
{
    std::lock_guard locked(m_lock);
    m_values.clear();
    FILE* file = std::fopen(m_path.c_str(), "rb");
    if (!file) {
        // A missing file leaves the store empty but writable; any other open error also turns
        // writing off.
        if (errno == ENOENT)
            return true; // a first start
        error = "cannot read " + m_path + ": " + std::strerror(errno);
        m_writable = false;
        return false;
    }
    std::string content;
    char buffer[4096];
    std::size_t got = 0;
    // Reading stops once the content has passed the limit, by one buffer at most, so a huge file
    // is never held whole in memory.
    while (
        (got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && content.size() <= HostOperations::kMaxSettingsBytes)
        content.append(buffer, got);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError || content.size() > HostOperations::kMaxSettingsBytes) {
        error = m_path + (readError ? ": read error" : ": larger than the settings limit");
        m_writable = false;
        return false;
    }
    std::istringstream lines(content);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string fields[4];
        std::size_t start = 0;
        int count = 0;
        for (; count < 4; ++count) {
            // Only the first three fields end at a tab; the fourth takes the rest of the line. A
            // line with fewer than three tabs leaves count below 4 and is refused.
            const std::size_t tab = count < 3 ? line.find('\t', start) : std::string::npos;
            if (count < 3 && tab == std::string::npos)
                break;
            fields[count] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            start = tab + 1;
        }
        Value value;
        std::string section, key;
        // The order matters: the kind's length is checked before its first character is read, and
        // the value is unescaped before fromUtf8() decodes it.
        const bool good = count == 4 && fields[2].size() == 1 && std::strchr("ifsw", fields[2][0])
            && unescape(fields[0], section) && unescape(fields[1], key) && unescape(fields[3], value.text)
            && (fields[2][0] != 'w' || fromUtf8(value.text, value.wide));
        if (!good) {
            error = m_path + ": malformed line " + std::to_string(number);
            m_values.clear();
            m_writable = false;
            return false;
        }
        value.kind = fields[2][0];
        // If a section and key occur twice, the later line wins.
        m_values[{ section, key }] = std::move(value);
    }
    return true;
}

// The caller must hold m_lock; taking it here again would deadlock, as std::mutex is not
// recursive. The map's order makes the lines come out sorted by section, then key.
bool SettingsFile::save() const
{
    if (!m_writable)
        return false;
    std::string content;
    for (const auto& [key, value] : m_values)
        content += escape(key.first) + '\t' + escape(key.second) + '\t' + value.kind + '\t' + escape(value.text) + '\n';
    const std::string temporary = m_path + ".new";
    // O_TRUNC drops whatever an interrupted earlier save left in the temporary file. Mode 0600
    // limits a newly created one to its owner.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t now = ::write(fd, content.data() + written, content.size() - written);
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0)
            break;
        written += std::size_t(now);
    }
    // The data must reach the disk before the file takes the real name, or a crash could leave
    // that name on incomplete content. The descriptor is closed even when syncing failed.
    const bool synced = written == content.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed || Platform::replaceFile(temporary.c_str(), m_path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool SettingsFile::set(const char* group, const char* key, Value value)
{
    if (!group || !key)
        return false;
    std::lock_guard locked(m_lock);
    const Key where { group, key };
    auto previous = m_values.find(where);
    const bool had = previous != m_values.end();
    Value old = had ? previous->second : Value {};
    m_values[where] = std::move(value);
    if (save())
        return true;
    // Memory and file stay alike: the change is undone.
    if (had)
        m_values[where] = std::move(old);
    else
        m_values.erase(where);
    return false;
}

// Call with m_lock held, since the result points into the map. A value of another kind counts as
// absent: getInt() does not see a key last written by setString().
const SettingsFile::Value* SettingsFile::find(const char* group, const char* key, char kind) const
{
    if (!group || !key)
        return nullptr;
    auto found = m_values.find({ group, key });
    if (found == m_values.end() || found->second.kind != kind)
        return nullptr;
    return &found->second;
}

bool SettingsFile::setInt(const char* group, const char* key, std::int32_t value)
{
    return set(group, key, Value { 'i', std::to_string(value), {} });
}

bool SettingsFile::getInt(const char* group, const char* key, std::int32_t* value)
{
    std::lock_guard locked(m_lock);
    const Value* found = find(group, key, 'i');
    std::int32_t number = 0;
    if (!found || !value)
        return false;
    const auto [end, error] = std::from_chars(found->text.data(), found->text.data() + found->text.size(), number);
    // The whole text must be a number in range; "12x" stops before the end and fails, leaving the
    // caller's value untouched.
    if (error != std::errc() || end != found->text.data() + found->text.size())
        return false;
    *value = number;
    return true;
}

bool SettingsFile::setFloat(const char* group, const char* key, double value)
{
    char text[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // It adds no terminator, so the string is built up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return set(group, key, Value { 'f', std::string(text, result.ptr), {} });
}

bool SettingsFile::getFloat(const char* group, const char* key, double* value)
{
    std::lock_guard locked(m_lock);
    const Value* found = find(group, key, 'f');
    double number = 0;
    if (!found || !value)
        return false;
    const auto [end, error] = std::from_chars(found->text.data(), found->text.data() + found->text.size(), number);
    if (error != std::errc() || end != found->text.data() + found->text.size())
        return false;
    *value = number;
    return true;
}

bool SettingsFile::setString(const char* group, const char* key, const char* text)
{
    return set(group, key, Value { 's', text ? text : "", {} });
}

const char* SettingsFile::getString(const char* group, const char* key)
{
    std::lock_guard locked(m_lock);
    const Value* found = find(group, key, 's');
    // The pointer outlives the lock because map nodes stay in place while other keys come and go.
    return found ? found->text.c_str() : nullptr;
}

bool SettingsFile::setObject(const char*, const char*, FUnknown*)
{
    return false;
}

FUnknown* SettingsFile::getObject(const char*, const char*)
{
    return nullptr;
}

bool SettingsFile::setWideString(const char* group, const char* key, const char16_t* text)
{
    if (!text) {
        if (!group || !key)
            return false;
        std::lock_guard locked(m_lock);
        auto found = m_values.find({ group, key });
        // Clearing an absent key succeeds without writing the file.
        if (found == m_values.end())
            return true;
        const Value old = found->second;
        m_values.erase(found);
        if (save())
            return true;
        m_values[{ group, key }] = old;
        return false;
    }
    Value value { 'w', {}, text };
    // The file gets the UTF-8 form while memory keeps the UTF-16 as given. A lone surrogate
    // therefore survives until the next load, which brings it back as U+FFFD.
    value.text = toUtf8(value.wide);
    return set(group, key, std::move(value));
}

const char16_t* SettingsFile::getWideString(const char* group, const char* key)
{
    std::lock_guard locked(m_lock);
    const Value* found = find(group, key, 'w');
    return found ? found->wide.c_str() : nullptr;
}

bool SettingsFile::setWideStringAlt(const char* group, const char* key, const char16_t* text)
{
    return setWideString(group, key, text);
}

const char16_t* SettingsFile::getWideStringAlt(const char* group, const char* key)
{
    return getWideString(group, key);
}
