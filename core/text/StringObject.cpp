/*
 * Answers queries for the two text interfaces first, then defers to FObject.
 */
#include "core/text/StringObject.h"

ResultCode StringObject::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IStringResult>(this, iid, object) || answerQuery<IString>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}
