#include "files/environment/SystemInfoStrings.h"

#include "files/detail/SystemText.h"
#include "platform/SystemInformation.h"

#include <string>

const SystemInfoStrings& SystemInfoStrings::instance()
{
    static const SystemInfoStrings information;
    return information;
}

SystemInfoStrings::SystemInfoStrings()
    : userName(Files::detail::textFromSystemBytes(Platform::userFullName()))
    , hostName(Files::detail::textFromSystemBytes(Platform::hostName()))
    , machineModel(Files::detail::textFromSystemBytes(Platform::machineName()))
    , systemName(Files::detail::textFromSystemBytes(Platform::systemName()))
{
    const Platform::SystemVersion version = Platform::systemVersion();
    majorVersion = version.major;
    minorVersion = version.minor;
    bugFixVersion = version.bugFix;
}
