#include "services/messages/GlobalMessenger.h"

#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "services/messages/FMessenger.h"

#include <atomic>

namespace {

// Made on first use; deleted at unload after every singleton, whose destructors may still cancel
// their posts (a holder's references do not keep it: it goes with the module).
std::atomic<FMessenger*> s_messenger = nullptr;

FUnknown* giveGlobalMessenger()
{
    FMessenger* messenger = globalMessenger();
    return messenger ? static_cast<IMessenger*>(messenger) : nullptr;
}

const MetaClass messengerClassRecord(nullptr, &giveGlobalMessenger, IMessenger::iid.bytes());

} // namespace

FMessenger* globalMessenger()
{
    return processObject(s_messenger);
}
