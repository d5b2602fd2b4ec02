/*
 * Offers a CmTime to callers through ITime. queryInterface hands out the address of m_view, whose
 * methods forward to m_time and answer kResultOk; only getDate checks its argument first.
 */
#include "objects/CmDate.h"
#include "objects/CmTime.h"

const MetaClass CmTime::kTimeIdRecord(nullptr, &CmTime::createTimeView, ITime::iid.bytes());

FUnknown* CmTime::createTimeView()
{
    return &(new CmTime)->m_view;
}

ResultCode CmTime::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, ITime::iid)) {
        // The reference is counted on the CmTime itself, because the pointer handed out leads into
        // it.
        addRef();
        *object = static_cast<ITime*>(&m_view);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

ResultCode CmTime::TimeView::getHour(std::int32_t& hour)
{
    hour = m_time.getHour();
    return kResultOk;
}

ResultCode CmTime::TimeView::getMinute(std::int32_t& minute)
{
    minute = m_time.getMinute();
    return kResultOk;
}

ResultCode CmTime::TimeView::getSecond(std::int32_t& second)
{
    second = m_time.getSecond();
    return kResultOk;
}

ResultCode CmTime::TimeView::setCurrentTimeOfDay()
{
    m_time.setCurrentTimeOfDay();
    return kResultOk;
}

ResultCode CmTime::TimeView::getDate(FUnknown* date)
{
    // Anything that does not cast to CmDate is refused before m_time is asked.
    CmDate* target = castObject<CmDate>(date);
    if (target == nullptr)
        return kInvalidArgument;
    m_time.getDate(*target);
    return kResultOk;
}
