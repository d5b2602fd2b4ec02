/*
 * Moves two plain records, a machine's description and a stream pair's addresses, into and out of
 * an attribute set. Both types share the two text helpers, which fix one policy: a text that can't
 * be stored stops the storing, while a text missing on restore is passed over. The integer
 * attribute decides whether a restore succeeded. Cloning goes through each type's copy
 * constructor.
 */
#include "remote/factory/SystemInfo.h"

#include "core/system/CpuInfo.h"
#include "files/environment/SystemInfoStrings.h"
#include "objects/IAttributeSet.h"

namespace {
bool storeText(IAttributeSet& attributes, const char* name, const String& text)
{
    return attributes.setText(name, text);
}

// Reads into a local first, so that a missing attribute leaves the caller's text as it was instead
// of clearing it.
void restoreText(IAttributeSet& attributes, const char* name, String& text)
{
    String read;
    if (attributes.getText(name, read))
        text = read;
}
} // namespace

const MetaClass Remote::SystemInfo::kMetaClass(
    "SystemInfo", &createCmObject<Remote::SystemInfo>, nullptr, &CmObject::kMetaClass);

// The base is built afresh rather than copied, so the copy takes over the fields listed here and
// none of the source's CmObject state.
Remote::SystemInfo::SystemInfo(const SystemInfo& other)
    : CmObject()
    , platform(other.platform)
    , osName(other.osName)
    , computerName(other.computerName)
    , userName(other.userName)
    , cpuCount(other.cpuCount)
{ }

void Remote::SystemInfo::fill()
{
    const SystemInfoStrings& system = SystemInfoStrings::instance();
    platform = system.machineModel;
    osName = system.systemName;
    computerName = system.hostName;
    userName = system.userName;
    cpuCount = CpuInfo().processorCount();
}

bool Remote::SystemInfo::storeAttributes(IAttributeSet& attributes) const
{
    // The chain stops at the first failure: if "osName" can't be set, "platform" is already in the
    // set and the later attributes are not written.
    return storeText(attributes, "platform", platform) && storeText(attributes, "osName", osName)
        && storeText(attributes, "computerName", computerName) && storeText(attributes, "userName", userName)
        && attributes.setInt("cpuCount", cpuCount, 0);
}

bool Remote::SystemInfo::restoreAttributes(IAttributeSet& attributes)
{
    restoreText(attributes, "platform", platform);
    restoreText(attributes, "osName", osName);
    restoreText(attributes, "computerName", computerName);
    restoreText(attributes, "userName", userName);
    std::int64_t count = 0;
    // On false the texts above have already been taken over and cpuCount keeps its former value,
    // so a failed restore can leave a partly changed object.
    if (!attributes.getInt("cpuCount", count))
        return false;
    cpuCount = static_cast<std::int32_t>(count);
    return true;
}

IPtr<CmObject> Remote::SystemInfo::clone() const
{
    return makeObject<SystemInfo>(*this);
}

const MetaClass Remote::ConnectionDescription::kMetaClass(
    "ConnectionDescription", &createCmObject<Remote::ConnectionDescription>, nullptr, &CmObject::kMetaClass);

// A null address becomes an empty text, so callers may leave either one out.
Remote::ConnectionDescription::ConnectionDescription(
    const char* sendAddressText, const char* receiveAddressText, std::int32_t order)
    : sendAddress(sendAddressText ? sendAddressText : "")
    , receiveAddress(receiveAddressText ? receiveAddressText : "")
    , byteOrder(order)
{ }

Remote::ConnectionDescription::ConnectionDescription(const ConnectionDescription& other)
    : CmObject()
    , sendAddress(other.sendAddress)
    , receiveAddress(other.receiveAddress)
    , byteOrder(other.byteOrder)
{ }

bool Remote::ConnectionDescription::storeAttributes(IAttributeSet& attributes) const
{
    return storeText(attributes, "sendAddress", sendAddress) && storeText(attributes, "receiveAddress", receiveAddress)
        && attributes.setInt("byteOrder", byteOrder, 0);
}

bool Remote::ConnectionDescription::restoreAttributes(IAttributeSet& attributes)
{
    restoreText(attributes, "sendAddress", sendAddress);
    restoreText(attributes, "receiveAddress", receiveAddress);
    std::int64_t order = 0;
    // The integer is read into 64 bits and then narrowed to the 32-bit field.
    if (!attributes.getInt("byteOrder", order))
        return false;
    byteOrder = static_cast<std::int32_t>(order);
    return true;
}

IPtr<CmObject> Remote::ConnectionDescription::clone() const
{
    return makeObject<ConnectionDescription>(*this);
}
