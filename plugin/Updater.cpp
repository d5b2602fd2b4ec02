/*
 * Ties a repeating timer to the object's life and turns its ticks into main-thread passes.
 */
#include "plugin/Updater.h"

#include "services/MainThreadPass.h"

namespace RemoteVUX {

Updater::Updater()
    : m_timer(Timer::create(this, kPeriodMs))
{ }

Updater::~Updater()
{
    if (m_timer)
        m_timer->stop();
}

void Updater::onTimer(Timer*)
{
    Services::runMainThreadPass();
}

} // namespace RemoteVUX
