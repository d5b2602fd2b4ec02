/*
 * One atomic flag that a suspender swaps to false and later sets back to the value it found. An
 * inner suspender finds false and restores false, so nested ones must end in reverse order of
 * creation.
 */
#include "core/threads/TimerSuspender.h"

#include <atomic>

namespace {
std::atomic<bool> timerSwitch = true;
} // namespace

TimerSuspender::TimerSuspender()
    : m_previous(timerSwitch.exchange(false))
{ }

TimerSuspender::~TimerSuspender()
{
    timerSwitch.store(m_previous);
}

bool TimerSuspender::isTimerSwitchOn()
{
    return timerSwitch.load();
}
