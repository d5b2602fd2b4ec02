// Feeds arbitrary bytes to the text tokenizer, as an HTTP head arrives from a client: the first
// bytes choose the length limit and a cycle of operations, the rest is the text. Whatever the
// bytes say, every operation must end cleanly and no text may pass the limit. Then the stream's
// own line reader goes over the same bytes.

#include "files/streams/FMemoryStream.h"
#include "files/text/FParser.h"

#include "core/memory/Buffer.h"
#include "core/text/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kMaxSteps = 256;
constexpr std::size_t kHeaderBytes = 2;

void checkLimit(const String& text, const FParser& parser)
{
    if (text.length() > parser.getMaxLength())
        __builtin_trap();
}

void applyOne(FParser& parser, std::uint8_t operation, String& text)
{
    String other;
    switch (operation % 12) {
    case 0:
        static_cast<void>(parser.readLine(text));
        break;
    case 1:
        static_cast<void>(parser.readUntil("\r\n", text));
        break;
    case 2:
        static_cast<void>(parser.readUntil(":", text));
        break;
    case 3:
        static_cast<void>(parser.readToken(text, (operation & 0x10) != 0));
        break;
    case 4:
        static_cast<void>(parser.readWord(text));
        break;
    case 5:
        parser.readCount(other, operation >> 4);
        return;
    case 6:
        parser.skipSeparators();
        return;
    case 7:
        static_cast<void>(parser.passLine());
        return;
    case 8:
        static_cast<void>(parser.expect(static_cast<char>(operation >> 4) + ' '));
        return;
    case 9: {
        String name;
        static_cast<void>(FParser::splitAssignment(text.text8(), name, other));
        return;
    }
    case 10:
        parser.setWordCharacters("_-.");
        return;
    default:
        parser.rewind();
        return;
    }
    checkLimit(text, parser);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const std::size_t operationCount = std::size_t(data[0] % 16) + 1;
    if (size < kHeaderBytes + operationCount)
        return 0;
    const std::uint8_t* operations = data + kHeaderBytes;
    std::vector<std::uint8_t> text(data + kHeaderBytes + operationCount, data + size);

    FMemoryStream stream(text.data(), static_cast<std::int32_t>(text.size()));
    FParser parser(&stream);
    parser.setMaxLength(1 + data[1] * 16);
    String read;
    for (int step = 0; step < kMaxSteps && stream.tell() < std::int64_t(text.size()); ++step)
        applyOne(parser, operations[step % operationCount], read);

    stream.rewind();
    Buffer line;
    while (stream.readLine(line, (data[1] & 1) != 0)) {
        if (line.fillSize() >= line.size() || line.data()[line.fillSize()] != 0)
            __builtin_trap();
    }
    return 0;
}
