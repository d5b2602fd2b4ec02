/*
 * Passes an operation's progress on to value objects and polls a borrowed cancel flag. Calls that
 * need a value check for it first, so an operation can report with no display attached. Numbers
 * are saturated to 32 bits before they reach the progress value.
 */
#include "files/progress/ProgressHook.h"

#include "core/base/ClassFactory.h"
#include "core/base/FObject.h"
#include "core/base/SaturatedInt.h"
#include "objects/IValue2.h"

namespace {

IPtr<IValue2> makeFlagValue()
{
    ClassFactory* registry = ClassFactory::instance(true);
    return registry ? queryAs<IValue2>(registry->createByName("UValue")) : IPtr<IValue2>();
}

} // namespace

ProgressHook::ProgressHook()
    : m_flag(makeFlagValue())
{ }

ProgressHook::~ProgressHook() = default;

std::uint32_t ProgressHook::addRef()
{
    return std::uint32_t(++m_refCount);
}

std::uint32_t ProgressHook::release()
{
    const std::int32_t count = --m_refCount;
    if (count != 0)
        return std::uint32_t(count);
    // The negative count keeps an addRef and release pair made during destruction from reaching
    // zero again and deleting the hook twice.
    m_refCount = FObject::kDestroyingCount;
    delete this;
    return 0;
}

bool ProgressHook::isCanceled() const
{
    return m_cancelFlag && m_cancelFlag->load() != 0;
}

void ProgressHook::setText(const char16_t* text)
{
    if (m_status)
        m_status->setText(text);
}

void ProgressHook::setMinimum(double minimum)
{
    if (m_progress)
        m_progress->setMin(saturatedInt32(minimum));
}

void ProgressHook::setMaximum(double maximum)
{
    if (m_progress)
        m_progress->setMax(saturatedInt32(maximum));
}

void ProgressHook::setPosition(double position)
{
    if (m_progress)
        m_progress->setValue(saturatedInt32(position));
}

double ProgressHook::getPosition() const
{
    return m_progress ? m_progress->getValue() : 0;
}

void ProgressHook::advance(double count)
{
    // The new position is built on what the value holds now, not on a total kept here, so clamping
    // by the value carries into the next step.
    if (m_progress)
        m_progress->setValue(saturatedInt32(m_progress->getValue() + count));
}

void ProgressHook::setFlag(bool flag)
{
    if (m_flag)
        m_flag->setValue(flag ? 1 : 0);
}

bool ProgressHook::getFlag() const
{
    return m_flag && m_flag->getValue() != 0;
}

ProgressHook::CancelFlag* ProgressHook::cancel()
{
    // The operation sees this at its next isCanceled call; nothing is interrupted here.
    if (m_cancelFlag)
        m_cancelFlag->store(1);
    return m_cancelFlag;
}

void ProgressHook::setProgressValue(IValue2* value)
{
    m_progress = value;
}

void ProgressHook::setStatusValue(IValue2* value)
{
    m_status = value;
}
