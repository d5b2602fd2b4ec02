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
    : userName(textFromSystemBytes(Platform::userFullName()))
    , hostName(textFromSystemBytes(Platform::hostName()))
    , machineModel(textFromSystemBytes(Platform::machineName()))
    , systemName(textFromSystemBytes(Platform::systemName()))
{
    const Platform::SystemVersion version = Platform::systemVersion();
    majorVersion = version.major;
    minorVersion = version.minor;
    bugFixVersion = version.bugFix;
}
