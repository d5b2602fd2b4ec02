/*
 * Takes a snapshot of the user, host, machine and system version when the object is built. The
 * platform's byte texts are converted on the way in, so readers get finished strings and numbers
 * without asking the system again.
 */
#include "files/environment/SystemInfoStrings.h"

#include "core/base/Singleton.h"
#include "files/environment/detail/SystemText.h"
#include "platform/SystemInformation.h"

#include <atomic>
#include <cassert>
#include <string>

namespace {

std::atomic<SystemInfoStrings*> s_information = nullptr;

} // namespace

const SystemInfoStrings& SystemInfoStrings::instance()
{
    const SystemInfoStrings* information = processObject(s_information);
    // Precondition: no call after the module has unloaded, since there is then no object for the
    // reference to name.
    assert(information && "the system information is gone once the module unloaded");
    return *information;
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
