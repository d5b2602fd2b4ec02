// Feeds arbitrary bytes to the expat-based XML reader and to the translation file readers, as a
// translation file or a component's document arrives. The reader must end with a result, hand its
// handler only balanced elements and leave the stream inside the data; each translation reader
// must end, its formatted error quote no byte twice, and a translator loaded from the bytes must answer
// every look-up.

#include "attributes/detail/TranslationData.h"
#include "attributes/translation/TranslationChecker.h"
#include "attributes/translation/TranslationParserOld.h"
#include "attributes/translation/Translator.h"
#include "attributes/xml/FXmlParser2.h"
#include "attributes/xml/XmlHandler.h"
#include "files/environment/LanguageSettings.h"
#include "files/streams/FMemoryStream.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using FuzzSupport::check;
using FuzzSupport::PieceStream;

namespace {

class BalanceHandler : public XmlHandler {
public:
    std::vector<std::string> open;
    bool suspendOnce = false;

    void startElement(INewXmlParser* parser, const char* name, const char** attributes) override
    {
        for (; attributes[0]; attributes += 2)
            check(attributes[1] != nullptr);
        open.emplace_back(name);
        if (suspendOnce) {
            suspendOnce = false;
            static_cast<void>(parser->suspend());
        }
    }
    void endElement(INewXmlParser* /*parser*/, const char* name) override
    {
        check(!open.empty() && open.back() == name);
        open.pop_back();
    }
    void characterData(INewXmlParser* /*parser*/, const char* text, std::int32_t length) override
    {
        check(text != nullptr && length > 0);
    }
};

void readAsDocument(std::vector<std::uint8_t>& bytes, std::uint8_t behaviour)
{
    PieceStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()), 1 + (behaviour & 0x0F) * 997);
    auto handler = makeObject<BalanceHandler>();
    handler->suspendOnce = (behaviour & 0x10) != 0;
    auto parser = makeObject<FXmlParser2>(handler.get(), (behaviour & 0x20) != 0 ? "UTF-8" : nullptr);
    bool parsed = parser->parse(&stream);
    if (parsed && (behaviour & 0x10) != 0)
        parsed = parser->resume(&stream) || parsed;
    if (parsed && parser->getErrorCode() == 0)
        check(handler->open.empty());
    check(stream.tell() >= 0 && stream.tell() <= std::int64_t(bytes.size()));
}

void readAsEightBitFile(const std::vector<std::uint8_t>& bytes)
{
    TranslationChecker checker;
    TranslationParserOld parser(checker, bytes.data(), static_cast<std::int32_t>(bytes.size()), true);
    if (parser.parse())
        return;
    const String formatted = parser.getFormattedError();
    // Message, two line feeds, marker and at most the whole source once.
    const std::size_t bound = parser.getErrorText().size() + 2 + std::strlen("  <====== HERE ======  ") + bytes.size();
    check(std::size_t(formatted.length()) <= bound);
}

void loadIntoTranslator(const std::vector<std::uint8_t>& bytes)
{
    LanguageSettings settings;
    static_cast<void>(settings.adoptSystemLanguage({}));
    const FNPath nowhere(FPath::kFolder);
    Translator translator(settings, nowhere, nowhere);
    translator.initWithLanguage("de");
    using namespace Attributes::detail;
    static_cast<void>(parseTranslationData(bytes.data(), static_cast<std::int32_t>(bytes.size()), translator,
        RegisterLanguages::Yes, ShowErrors::No, nullptr));
    check(translator.translate(u"Cancel") != nullptr);
    static_cast<void>(translator.findSource(u"Abbrechen"));
    static_cast<void>(translator.findCandidates(u"Open %s"));

    String message;
    std::int32_t line = -1;
    if (!TranslationChecker::instance().check(bytes.data(), static_cast<std::int32_t>(bytes.size()), &message, &line))
        check(line >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1U << 20))
        return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    readAsDocument(bytes, data[0]);
    readAsEightBitFile(bytes);
    loadIntoTranslator(bytes);
    return 0;
}
