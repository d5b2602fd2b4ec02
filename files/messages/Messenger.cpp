/*
 * Keeps the process-wide messenger in one atomic pointer, so threads can read and replace it
 * without a lock.
 */
#include "files/messages/Messenger.h"

#include <atomic>

namespace {

std::atomic<IMessenger*> installedMessenger { nullptr };

} // namespace

IMessenger* globalMessenger()
{
    return installedMessenger.load();
}

void installGlobalMessenger(IMessenger* messenger)
{
    installedMessenger.store(messenger);
}
