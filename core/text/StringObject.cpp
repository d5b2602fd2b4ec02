#include "core/text/StringObject.h"

ResultCode StringObject::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IStringResult>(this, iid, object) || answerQuery<IString>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

void StringObject::setText(const char* text)
{
    assign(text);
}

void StringObject::setText8(const char* text)
{
    assign(text);
}

void StringObject::setText16(const char16_t* text)
{
    assign(text);
}

const char* StringObject::text8()
{
    return String::text8();
}

const char16_t* StringObject::text16()
{
    return String::text16();
}

void StringObject::take(void* buffer, bool wide)
{
    adoptBuffer(buffer, wide);
}

bool StringObject::isWide() const
{
    return String::isWide();
}
