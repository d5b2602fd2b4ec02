/*
 * Gives consoles their shared behaviour on top of the write and readChar that a concrete class
 * supplies. Text given to write8 is widened, wrapped in a message and posted to the console
 * itself; handleMessage later unwraps it and calls write. Formatted output goes straight from
 * writeFormat to write.
 */
#include "files/console/FConsole.h"

#include "core/base/ClassFactory.h"
#include "objects/CmString.h"
#include "objects/IMessage2.h"
#include "objects/IMessenger.h"

#include <utility>

const MetaClass FConsole::kMetaClass("FConsole", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

// The messenger and its messages belong to a higher layer, reached through the class registry.
IPtr<IMessenger> processMessenger()
{
    // The result is empty when there is no class registry or no messenger comes from it, so
    // callers must test it.
    ClassFactory* registry = ClassFactory::instance(false);
    return registry ? queryAs<IMessenger>(registry->createByClassId(IMessenger::iid).get()) : IPtr<IMessenger>();
}

} // namespace

// The CmObject part starts fresh, as in a new object; only the colours are taken over.
FConsole::FConsole(const FConsole& other)
    : CmObject()
    , m_foreground(other.m_foreground)
    , m_background(other.m_background)
{ }

FConsole::~FConsole()
{
    // The messenger holds no reference to its targets: text still waiting must not be delivered.
    if (IPtr<IMessenger> messenger = processMessenger())
        messenger->cancel(this, nullptr);
}

ResultCode FConsole::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IConsole>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

std::int32_t FConsole::readLine(String& out)
{
    out.assign(u"");
    for (;;) {
        // The line end is consumed but not stored: "ab" and a line feed give 2. An empty line and
        // the end of input both give 0.
        const char16_t character = readChar();
        // LF too: lines typed on this system end in it.
        if (character == 0 || character == u'\r' || character == u'\n')
            return out.length();
        out.append(character);
    }
}

void FConsole::getSize(std::int32_t& /*width*/, std::int32_t& /*height*/) const { }

void FConsole::startLine(std::int32_t /*row*/) { }

std::int32_t FConsole::swapColors()
{
    std::swap(m_foreground, m_background);
    // After the swap m_background holds the old foreground: 7 on 0 becomes 0 on 7, and the answer
    // is 7.
    return m_background;
}

void FConsole::getCursor(std::int32_t& /*column*/, std::int32_t& /*row*/) const { }

void FConsole::setCursor(std::int32_t /*column*/, std::int32_t /*row*/) { }

std::int32_t FConsole::write8(const char* text)
{
    String wide(text, CodePage::System);
    // Both ways of writing below need 16-bit text, so an empty or still 8-bit string stops here.
    if (wide.isEmpty() || !wide.isWide())
        return 0;
    ClassFactory* registry = ClassFactory::instance(false);
    IPtr<IMessenger> messenger = processMessenger();
    auto message = registry ? queryAs<IMessage2>(registry->createByClassId(IMessage2::iid).get()) : IPtr<IMessage2>();
    // A missing message object counts like a missing messenger: the text is written at once, on
    // the calling thread.
    if (!messenger || !message) {
        write(wide.text16());
        return 0;
    }
    // The text travels in an object of its own, because the caller's buffer may be gone by the
    // time the message is delivered.
    auto carried = makeObject<CmString>(wide);
    static_cast<void>(message->setMessageID(kDeferWriteMessage)); // always kResultOk
    static_cast<void>(message->setUnknown(kTextAttribute, static_cast<FObject*>(carried.get())));
    messenger->post(this, message.take());
    return 0;
}

bool FConsole::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(kDeferWriteMessage))
        return CmObject::handleMessage(message);
    auto* text = castObject<CmString>(message.getUnknown(kTextAttribute));
    if (!text)
        return false;
    write(text->text16());
    return true;
}

std::int32_t FConsole::writeFormat(const char16_t* format, va_list arguments)
{
    if (!format)
        return 0;
    String text;
    text.formatArgs(format, arguments);
    return write(text.text16());
}

std::int32_t FConsole::print(const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The result is kept in a variable because va_end must run before the function returns.
    const std::int32_t written = writeFormat(format, arguments);
    va_end(arguments);
    return written;
}
