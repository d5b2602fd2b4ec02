#include "platform/detail/ShiftJisX0213Codec.h"

#include "platform/detail/EncodeOutput.h"

#include <cerrno>
#include <iconv.h>

#include <vector>

namespace Platform::detail {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kHostUtf16 = "UTF-16LE";
#else
constexpr const char* kHostUtf16 = "UTF-16BE";
#endif
constexpr const char* kShiftJisX0213 = "SHIFT_JISX0213";

// One conversion descriptor per thread and direction: iconv descriptors carry state and are not
// safe to share, and opening one per call is slow.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
    { }
    ~IconvHandle()
    {
        if (isOpen())
            iconv_close(m_handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    [[nodiscard]] bool isOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Back to the initial state, dropping anything held back.
    void reset() { iconv(m_handle, nullptr, nullptr, nullptr, nullptr); }

    std::size_t convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft)
    {
        return iconv(m_handle, const_cast<char**>(&in), &inLeft, &out, &outLeft);
    }

    // Writes out a character held back in case a combining mark follows.
    std::size_t flush(char*& out, std::size_t& outLeft) { return iconv(m_handle, nullptr, nullptr, &out, &outLeft); }

private:
    iconv_t m_handle;
};

IconvHandle& decoder()
{
    thread_local IconvHandle handle(kHostUtf16, kShiftJisX0213);
    return handle;
}

IconvHandle& encoder()
{
    thread_local IconvHandle handle(kShiftJisX0213, kHostUtf16);
    return handle;
}

// The converter writes the yen sign and the overline as 0x5C and 0x7E, which are read back as
// backslash and tilde: with the ASCII range kept, no byte stands for them.
bool isDisplacedByAscii(char16_t unit)
{
    return unit == 0x00A5 || unit == 0x203E;
}

bool isLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Length of the run of non-ASCII characters that starts at the index; a double byte's trail byte
// may lie in the ASCII range and belongs to its lead byte. The length passes the end of the bytes
// when the last lead byte lacks its trail byte.
std::size_t nonAsciiRunLength(std::string_view bytes, std::size_t start)
{
    std::size_t i = start;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x80)
        i += isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
    return i - start;
}

bool decodeRun(IconvHandle& handle, std::string_view run, std::u16string& out)
{
    std::vector<char16_t> buffer(run.size() * 2 + 2);
    const char* in = run.data();
    std::size_t inLeft = run.size();
    char* outStart = reinterpret_cast<char*>(buffer.data());
    char* outPtr = outStart;
    std::size_t outLeft = buffer.size() * sizeof(char16_t);
    handle.reset();
    if (handle.convert(in, inLeft, outPtr, outLeft) == std::size_t(-1) || inLeft != 0)
        return false;
    out.append(buffer.data(), std::size_t(outPtr - outStart) / sizeof(char16_t));
    return true;
}

} // namespace

std::optional<std::u16string> decodeShiftJisX0213(std::string_view bytes)
{
    IconvHandle& handle = decoder();
    if (!handle.isOpen())
        return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
            continue;
        }
        const std::size_t runLength = nonAsciiRunLength(bytes, i);
        if (i + runLength > bytes.size())
            return std::nullopt; // a lead byte without its trail byte
        if (!decodeRun(handle, bytes.substr(i, runLength), out))
            return std::nullopt;
        i += runLength;
    }
    return out;
}

namespace {

// Encodes one run of non-ASCII units into the output, character by character as far as the
// output has room; characters the converter refuses go to the output's loss handling.
class RunEncoder {
public:
    RunEncoder(IconvHandle& handle, EncodeOutput& output)
        : m_handle(handle)
        , m_output(output)
    { }

    // False when the output is full or failed: the caller stops.
    bool encode(std::u16string_view run)
    {
        m_handle.reset();
        const char* in = reinterpret_cast<const char*>(run.data());
        std::size_t inLeft = run.size() * sizeof(char16_t);
        while (inLeft > 0) {
            startChunk(inLeft);
            const bool converted = m_handle.convert(in, inLeft, m_out, m_outLeft) != std::size_t(-1);
            const int error = errno;
            if (!finishChunk())
                return false;
            if (converted || error == E2BIG)
                return converted;
            // A refused character (a lone surrogate is cut off or illegal): lose it and go on.
            const std::size_t done = run.size() - inLeft / sizeof(char16_t);
            const std::size_t skip = readUtf16Character(run, done).units;
            if (!m_output.putUnrepresentable())
                return false;
            in += skip * sizeof(char16_t);
            inLeft -= skip * sizeof(char16_t);
            m_handle.reset();
        }
        return true;
    }

private:
    void startChunk(std::size_t inLeftBytes)
    {
        // Two bytes per unit is the most this encoding needs; the output's room caps it.
        m_chunk.assign(std::min(m_output.room(), inLeftBytes + 2), '\0');
        m_out = m_chunk.data();
        m_outLeft = m_chunk.size();
    }

    // Writes out a held-back base character and hands the chunk's bytes to the output.
    bool finishChunk()
    {
        const bool flushed = m_handle.flush(m_out, m_outLeft) != std::size_t(-1);
        const bool stored = m_output.put(std::string_view(m_chunk.data(), std::size_t(m_out - m_chunk.data())));
        return flushed && stored;
    }

    IconvHandle& m_handle;
    EncodeOutput& m_output;
    std::string m_chunk;
    char* m_out = nullptr;
    std::size_t m_outLeft = 0;
};

} // namespace

std::optional<std::string> encodeShiftJisX0213(
    std::u16string_view units, Unrepresentable unrepresentable, std::size_t maxBytes)
{
    EncodeOutput output(unrepresentable, maxBytes);
    IconvHandle& handle = encoder();
    for (std::size_t i = 0; i < units.size();) {
        if (units[i] < 0x80) {
            const char byte = static_cast<char>(units[i]);
            if (!output.put(std::string_view(&byte, 1)))
                break;
            ++i;
        } else if (isDisplacedByAscii(units[i])) {
            if (!output.putUnrepresentable())
                break;
            ++i;
        } else {
            if (!handle.isOpen())
                return std::nullopt;
            std::size_t end = i;
            while (end < units.size() && units[end] >= 0x80 && !isDisplacedByAscii(units[end]))
                ++end;
            if (!RunEncoder(handle, output).encode(units.substr(i, end - i)))
                break;
            i = end;
        }
    }
    return output.result();
}

} // namespace Platform::detail
