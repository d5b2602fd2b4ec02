#include "files/environment/UResource.h"

UResource::UResource(std::int32_t kind, std::int32_t id, std::int32_t file)
    : m_kind(kind)
    , m_id(id)
    , m_file(file)
{ }

UResource::UResource(std::int32_t kind, const char* name, std::int32_t file)
    : m_kind(kind)
    , m_id(kNamedId)
    , m_name(name ? name : "")
    , m_file(file)
{ }

std::uint32_t UResource::typeCode(std::int32_t kind)
{
    return kind >= kPicture && kind <= kText ? kTypeCodes[kind] : 0;
}

// No resource file is ever open on this system (there is no resource manager to open one), so
// every lookup finds nothing; the callers' paths for a missing resource take over.

UResource::Handle UResource::load() const
{
    return nullptr;
}

std::int32_t UResource::getSize() const
{
    return 0;
}

FMemoryStream* UResource::createStream() const
{
    return nullptr;
}

void UResource::release(Handle /*handle*/) const { }
