#include "services/messages/GlobalMessenger.h"

#include "core/base/MetaClass.h"
#include "services/messages/FMessenger.h"

#include <atomic>

namespace {

// Constant-initialised: null for static objects that ask before the messenger is built.
std::atomic<FMessenger*> currentMessenger = nullptr;

class ProcessMessenger {
public:
    ProcessMessenger() { currentMessenger.store(&m_messenger); }
    ~ProcessMessenger() { currentMessenger.store(nullptr); }

private:
    FMessenger m_messenger;
};

const ProcessMessenger processMessenger;

FUnknown* giveGlobalMessenger()
{
    FMessenger* messenger = globalMessenger();
    return messenger ? static_cast<IMessenger*>(messenger) : nullptr;
}

const MetaClass messengerClassRecord(nullptr, &giveGlobalMessenger, IMessenger::iid.bytes());

} // namespace

FMessenger* globalMessenger()
{
    return currentMessenger.load();
}
