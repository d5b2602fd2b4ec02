#include "services/MainThreadPass.h"

#include "core/base/IPtr.h"
#include "core/base/IUpdateHandler.h"
#include "core/base/IUpdateManager.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

namespace Services {

namespace {

void deliverDeferredChanges()
{
    // The handler FObject defers its changes through, whichever was made first.
    if (auto manager = queryAs<IUpdateManager>(globalUpdateHandler.load()))
        static_cast<void>(manager->triggerDeferredUpdates(nullptr)); // always kResultOk
}

} // namespace

void runMainThreadPass()
{
    deliverDeferredChanges();
    if (FMessenger* messenger = globalMessenger())
        messenger->dispatchPending();
    deliverDeferredChanges();
}

} // namespace Services
