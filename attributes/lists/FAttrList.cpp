/*
 * Steps a list's read cursor: with two items, next answers 0, 1, -1, then 0 again.
 */
#include "attributes/lists/FAttrList.h"

const MetaClass FAttrList::kMetaClass("FAttrList", nullptr, nullptr, &CmObject::kMetaClass);

std::int32_t FAttrList::next()
{
    if (m_cursor < 0 || m_cursor >= count()) {
        m_cursor = 0;
        return -1;
    }
    return m_cursor++;
}
