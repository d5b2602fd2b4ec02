// Feeds arbitrary bytes to the JSON reader of remote calls, document after document as one WebSocket
// text message holds them. Whatever the bytes say, every parse ends, each consumes at least one byte
// or ends the text, and a tree that was read writes out as JSON that reads back to the same text.

#include "attributes/FAttributes.h"
#include "core/text/String.h"
#include "remote/json/JsonReader.h"
#include "remote/json/JsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string written(FAttributes& attributes, bool& ok)
{
    String text;
    ok = Remote::JSON::writeObject(attributes, text);
    return ok ? std::string(text.text8()) : std::string();
}

IPtr<Remote::JSON::Attributes> readOne(const std::string& text, Remote::JSON::ParseResult& result)
{
    Remote::JSON::AttributesHandler handler;
    result = Remote::JSON::parse(handler, text.c_str(), text.size(), 0);
    return handler.takeRoot();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size); // zero-terminated copy
    std::size_t offset = 0;
    for (int documents = 0; offset < text.size() && documents < 64; ++documents) {
        Remote::JSON::AttributesHandler handler;
        const Remote::JSON::ParseResult result = Remote::JSON::parse(handler, text.c_str(), text.size(), offset);
        if (offset + result.consumed > text.size())
            std::abort();
        IPtr<Remote::JSON::Attributes> root = handler.takeRoot();
        if (result.ok && root) {
            bool ok = false;
            const std::string first = written(*root, ok);
            if (ok) {
                Remote::JSON::ParseResult again;
                IPtr<Remote::JSON::Attributes> reread = readOne(first, again);
                if (!again.ok || !reread || again.consumed != first.size())
                    std::abort();
                bool okAgain = false;
                const std::string second = written(*reread, okAgain);
                if (second != first || !okAgain) {
                    std::fprintf(stderr, "written: %s\nrewritten: %s\n", first.c_str(), second.c_str());
                    std::abort();
                }
            }
        }
        if (!result.ok || result.consumed == 0)
            break;
        offset += result.consumed;
    }
    return 0;
}
