/*
 * Sniffs the first bytes of a block of translation data, runs the reader that fits into the
 * receiver and reports a failure in one common form. parseTranslationData is the way in; both
 * readers fill the same TranslationParseError, so the alert and the caller's error do not depend
 * on the format.
 */
#include "attributes/detail/TranslationData.h"

#include "attributes/translation/TranslationParserOld.h"
#include "attributes/translation/TranslationXmlHandlerNew.h"
#include "attributes/xml/FXmlParser2.h"
#include "core/text/StringObject.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/streams/FMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace Attributes::detail {

namespace {

constexpr std::int32_t kSniffBytes = 128;
constexpr std::int32_t kMinimumXmlBytes = 4;
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf8Declaration[] = "encoding=\"utf-8\"";

void showAlert(const String& text)
{
    Alert::Record alert;
    alert.kind = 0;
    alert.message = text;
    static_cast<void>(
        ApplicationEnvironment::instance().getAlertDialog()->show(alert)); // the user's choice changes nothing
}

bool parseXml(const std::uint8_t* data, std::int32_t sizeBytes, ITranslationReceiver& receiver,
    RegisterLanguages registerLanguages, TranslationParseError& error)
{
    auto handler = makeObject<TranslationXmlHandlerNew>(receiver, registerLanguages == RegisterLanguages::Yes);
    auto parser = makeObject<FXmlParser2>(handler.get(), "UTF-8");
    FMemoryStream stream(const_cast<std::uint8_t*>(data), sizeBytes); // only read
    if (parser->parse(&stream))
        return true;
    // The line is reported even when the parser has no text for the error, in which case the text
    // stays empty.
    auto text = makeObject<StringObject>();
    if (parser->getErrorText(*text))
        error.text = *text;
    error.line = parser->getLineNumber();
    return false;
}

bool parseEightBit(const std::uint8_t* data, std::int32_t sizeBytes, ITranslationReceiver& receiver,
    RegisterLanguages registerLanguages, TranslationParseError& error)
{
    TranslationParserOld parser(receiver, data, sizeBytes, registerLanguages == RegisterLanguages::Yes);
    if (parser.parse())
        return true;
    error.text = parser.getFormattedError();
    error.line = parser.getLine();
    return false;
}

} // namespace

bool isXmlTranslationData(const std::uint8_t* data, std::int32_t sizeBytes)
{
    // A negative size stays negative here and falls under the minimum, so no byte is read for it.
    const std::int32_t sniffed = std::min(sizeBytes, kSniffBytes);
    if (!data || sniffed < kMinimumXmlBytes)
        return false;
    // The minimum of 4 bytes checked above guarantees that the three bytes of the mark are there.
    if (std::memcmp(data, kUtf8Mark, 3) == 0)
        return true;
    const auto* text = reinterpret_cast<const char*>(data);
    // The data need not be zero-terminated, so the scan is bounded: 40 bytes of data are scanned
    // to 40 at most, 5000 to 127. The declaration is 16 characters long and must fit whole, so it
    // can start at offset 111 at the latest.
    const auto head
        = static_cast<std::int32_t>(strnlen(text, static_cast<std::size_t>(std::min(sizeBytes, kSniffBytes - 1))));
    const String start(text, head, false);
    return start.findNext(0, ConstString(kUtf8Declaration), -1, CaseMode::Insensitive) >= 0;
}

bool parseTranslationData(const std::uint8_t* data, std::int32_t sizeBytes, ITranslationReceiver& receiver,
    RegisterLanguages registerLanguages, ShowErrors showErrors, TranslationParseError* error)
{
    // A size of 0 passes and goes to the 8-bit reader; a refusal here shows no alert and leaves
    // error as it was.
    if (!data || sizeBytes < 0)
        return false;
    TranslationParseError failure;
    const bool parsed = isXmlTranslationData(data, sizeBytes)
        ? parseXml(data, sizeBytes, receiver, registerLanguages, failure)
        : parseEightBit(data, sizeBytes, receiver, registerLanguages, failure);
    if (parsed)
        return true;
    // The alert comes first because the move below empties the description.
    if (showErrors == ShowErrors::Yes)
        showAlert(failure.text);
    if (error)
        *error = std::move(failure);
    return false;
}

} // namespace Attributes::detail
