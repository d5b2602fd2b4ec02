/*
 * Offers the date through the IDate and IDateModifier interfaces, both answered by the view
 * embedded in each CmDate. Calls are forwarded to the date, whose refusals come back as
 * kResultFalse from the setters that take a value, while the getters of day, month and year
 * succeed even for no date and then give 0.
 */
#include "objects/CmDate.h"

#include "core/text/String.h"

#include <algorithm>
#include <span>

const MetaClass CmDate::kDateIdRecord(nullptr, &CmDate::createModifierView, IDate::iid.bytes());
const MetaClass CmDate::kDateModifierIdRecord(nullptr, &CmDate::createModifierView, IDateModifier::iid.bytes());

FUnknown* CmDate::createModifierView()
{
    // The view lives inside the date, so the date must last as long as the view is used.
    return &(new CmDate)->m_view;
}

ResultCode CmDate::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, IDate::iid) || iidEqual(iid, IDateModifier::iid)) {
        addRef();
        *object = static_cast<IDateModifier*>(&m_view);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

ResultCode CmDate::ModifierView::getDay(std::int32_t& day)
{
    day = m_date.getDay();
    return kResultOk;
}

ResultCode CmDate::ModifierView::getMonth(std::uint32_t& month)
{
    month = static_cast<std::uint32_t>(m_date.getMonth());
    return kResultOk;
}

ResultCode CmDate::ModifierView::getYear(std::int32_t& year)
{
    year = m_date.getYear();
    return kResultOk;
}

ResultCode CmDate::ModifierView::getText(std::int32_t style, char16_t* buffer)
{
    String text;
    // A failed conversion arrives as empty text, still with kResultOk.
    if (!m_date.getLocaleText(text, style))
        text.assign(u"");
    // No length is passed in: the buffer must have room for kTextCapacity characters.
    text.copyTo16(std::span<char16_t>(buffer, std::size_t(kTextCapacity)));
    return kResultOk;
}

ResultCode CmDate::ModifierView::setToday()
{
    m_date.setToday();
    return kResultOk;
}

ResultCode CmDate::ModifierView::setDay(std::int32_t day)
{
    return m_date.setDay(day) ? kResultOk : kResultFalse;
}

ResultCode CmDate::ModifierView::setMonth(std::int32_t month)
{
    return m_date.setMonth(month) ? kResultOk : kResultFalse;
}

ResultCode CmDate::ModifierView::setYear(std::int32_t year)
{
    return m_date.setYear(year) ? kResultOk : kResultFalse;
}
