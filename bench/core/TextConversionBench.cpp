#include "core/text/ConstString.h"
#include "core/text/String.h"
#include "platform/TextCodec.h"

#include "bench/SideBySide.h"

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kTextBytes = 1 << 20;

// About a megabyte of what the server sends: JSON messages, plain ASCII or with accented letters,
// CJK and emoji in the values.
std::string messagesUtf8(bool ascii)
{
    const std::string message = ascii
        ? R"({"type":"value","path":"/transport/tempo","name":"Tempo","value":120.5,"unit":"bpm"},)"
        : "{\"type\":\"value\",\"path\":\"/mixer/3/gain\",\"name\":\"Se\xC3\xB1"
          "al \xC3\x9C"
          "bersteuerung\",\"label\":\"\xE9\x9F\xB3\xE9\x87\x8F\",\"icon\":\"\xF0\x9F\x8E\x9A\"},";
    std::string text;
    while (text.size() + message.size() <= kTextBytes)
        text += message;
    return text;
}

std::u16string messagesUtf16(bool ascii)
{
    return *Platform::decodeText(messagesUtf8(ascii), Platform::TextEncoding::UTF8);
}

// ICU's converters into buffers made beforehand: the least a conversion can cost.
class IcuFloor {
public:
    explicit IcuFloor(std::size_t units)
        : m_bytes(units * 3, '\0')
        , m_units(units * 2, u'\0')
    { }

    // The bytes written.
    int32_t toUtf8(std::u16string_view units)
    {
        UErrorCode error = U_ZERO_ERROR;
        int32_t length = 0;
        u_strToUTF8(m_bytes.data(), int32_t(m_bytes.size()), &length, units.data(), int32_t(units.size()), &error);
        benchmark::DoNotOptimize(length);
        return length;
    }

    // The units, in a buffer of the floor's.
    std::u16string_view toUtf16(std::string_view bytes)
    {
        UErrorCode error = U_ZERO_ERROR;
        int32_t length = 0;
        u_strFromUTF8(m_units.data(), int32_t(m_units.size()), &length, bytes.data(), int32_t(bytes.size()), &error);
        benchmark::DoNotOptimize(length);
        return { m_units.data(), std::size_t(length) };
    }

private:
    std::string m_bytes;
    std::u16string m_units;
};

// UTF-16 to UTF-8 beside ICU (goal: ratio within 1.5). Argument 1: ASCII only.
void utf16ToUtf8BesideIcu(benchmark::State& state)
{
    const std::u16string units = messagesUtf16(state.range(0) != 0);
    IcuFloor icu(units.size());
    runBesideFloor(
        state, [&] { benchmark::DoNotOptimize(Platform::encodeText(units, Platform::TextEncoding::UTF8)); },
        [&] { icu.toUtf8(units); });
    state.SetBytesProcessed(state.iterations() * std::int64_t(units.size() * sizeof(char16_t)));
}
BENCHMARK(utf16ToUtf8BesideIcu)->Arg(0)->Arg(1);

// UTF-8 to UTF-16 beside ICU (goal: ratio within 1.5).
void utf8ToUtf16BesideIcu(benchmark::State& state)
{
    const std::string bytes = messagesUtf8(state.range(0) != 0);
    IcuFloor icu(bytes.size());
    runBesideFloor(
        state, [&] { benchmark::DoNotOptimize(Platform::decodeText(bytes, Platform::TextEncoding::UTF8)); },
        [&] { icu.toUtf16(bytes); });
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(utf8ToUtf16BesideIcu)->Arg(0)->Arg(1);

// The public converters, ConstString::convert16To8 and convert8To16, on zero-terminated text into
// a buffer of the caller's, beside ICU's converters given the length (goal: ratio within 1.2).
void constStringUtf16ToUtf8BesideIcu(benchmark::State& state)
{
    const std::u16string units = messagesUtf16(state.range(0) != 0);
    IcuFloor icu(units.size());
    std::string bytes(units.size() * 3 + 1, '\0');
    const auto capacity = std::int32_t(bytes.size());
    runBesideFloor(
        state,
        [&] {
            benchmark::DoNotOptimize(ConstString::convert16To8(bytes.data(), units.c_str(), capacity, CodePage::UTF8));
        },
        [&] { icu.toUtf8(units); });
    state.SetBytesProcessed(state.iterations() * std::int64_t(units.size() * sizeof(char16_t)));
}
BENCHMARK(constStringUtf16ToUtf8BesideIcu)->Arg(0)->Arg(1);

void constStringUtf8ToUtf16BesideIcu(benchmark::State& state)
{
    const std::string bytes = messagesUtf8(state.range(0) != 0);
    IcuFloor icu(bytes.size());
    std::u16string units(bytes.size() + 1, u'\0');
    const auto capacity = std::int32_t(units.size());
    runBesideFloor(
        state,
        [&] {
            benchmark::DoNotOptimize(ConstString::convert8To16(units.data(), bytes.c_str(), capacity, CodePage::UTF8));
        },
        [&] { icu.toUtf16(bytes); });
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(constStringUtf8ToUtf16BesideIcu)->Arg(0)->Arg(1);

// A message through String, UTF-8 to UTF-16 and back, beside ICU's two conversions (goal: ratio
// within 1.5).
void stringRoundTripBesideIcu(benchmark::State& state)
{
    const std::string bytes = messagesUtf8(state.range(0) != 0);
    IcuFloor icu(bytes.size());
    runBesideFloor(
        state,
        [&] {
            String text;
            benchmark::DoNotOptimize(text.fromUtf8(bytes.c_str()));
            benchmark::DoNotOptimize(text.convertTo8Bit(CodePage::UTF8));
        },
        [&] { icu.toUtf8(icu.toUtf16(bytes)); });
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(stringRoundTripBesideIcu)->Arg(0)->Arg(1);

} // namespace
