/*
 * Keeps the one installed component source in an atomic pointer that threads read and swap without
 * a mutex.
 */
#include "objects/IComponentSource.h"

#include <atomic>

namespace {

constinit std::atomic<IComponentSource*> g_source { nullptr };

} // namespace

IComponentSource* componentSource()
{
    return g_source.load();
}

void installComponentSource(IComponentSource* source)
{
    g_source.store(source);
}

void uninstallComponentSource(const IComponentSource* source)
{
    IComponentSource* installed = g_source.load();
    // A failed exchange reloads installed, so the loop retries a spurious failure but stops once
    // another source has taken the place.
    while (installed == source && !g_source.compare_exchange_weak(installed, nullptr)) { }
}
