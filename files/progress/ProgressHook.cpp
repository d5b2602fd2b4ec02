#include "files/progress/ProgressHook.h"

#include "files/progress/UValue.h"

#include "core/base/FObject.h"

ProgressHook::ProgressHook()
    : m_flag(makeObject<UValue>())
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
        m_status->fromString(text);
}

void ProgressHook::setMinimum(double minimum)
{
    if (m_progress)
        m_progress->setMin(minimum);
}

void ProgressHook::setMaximum(double maximum)
{
    if (m_progress)
        m_progress->setMax(maximum);
}

void ProgressHook::setPosition(double position)
{
    if (m_progress)
        m_progress->setValue(position);
}

double ProgressHook::getPosition() const
{
    return m_progress ? m_progress->getValue() : 0;
}

void ProgressHook::advance(double count)
{
    if (m_progress)
        m_progress->setValue(m_progress->getValue() + count);
}

void ProgressHook::setFlag(bool flag)
{
    m_flag->setValue(flag ? 1 : 0);
}

bool ProgressHook::getFlag() const
{
    return m_flag->getValue() != 0;
}

ProgressHook::CancelFlag* ProgressHook::cancel()
{
    if (m_cancelFlag)
        m_cancelFlag->store(1);
    return m_cancelFlag;
}

void ProgressHook::setProgressValue(UValue* value)
{
    m_progress = value;
}

void ProgressHook::setStatusValue(UValue* value)
{
    m_status = value;
}
