/*
 * Creates the messenger and messages through the class registry by interface ID, then asks the new
 * object for that interface, so no messaging class is named here; without a registry both
 * functions give null.
 */
#include "files/filesystem/detail/Messaging.h"

#include "core/base/ClassFactory.h"

namespace Files::detail::Messaging {

IPtr<IMessenger> messenger()
{
    ClassFactory* registry = ClassFactory::instance(false);
    return registry ? queryAs<IMessenger>(registry->createByClassId(IMessenger::iid).get()) : nullptr;
}

IPtr<IMessage2> newMessage(const char* id)
{
    ClassFactory* registry = ClassFactory::instance(false);
    auto message = registry ? queryAs<IMessage2>(registry->createByClassId(IMessage2::iid).get()) : nullptr;
    if (message)
        static_cast<void>(message->setMessageID(id)); // always kResultOk
    return message;
}

} // namespace Files::detail::Messaging
