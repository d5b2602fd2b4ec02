/*
 * Registers a factory for "https" with port 443. Its handlers inherit openStream unchanged, and
 * the protocol check there accepts only "http", so opening an "https" URL fails before a stream is
 * made.
 */
#include "net/http/FUrlHttpsHandler.h"

#include "core/base/OneTimeProcedure.h"

const MetaClass FUrlHttpsHandler::kMetaClass("FUrlHttpsHandler", nullptr, nullptr, &FUrlHttpHandler::kMetaClass);

namespace {

constexpr std::uint16_t kHttpsPort = 443;

const OneTimeProcedure kRegistration(
    OneTimeProcedure::Kind::Init,
    [] { return FUrlHandler::registerScheme("https", kHttpsPort, &FUrlHttpsHandler::create); }, "FUrlHttpsHandler", 50);

} // namespace

FUrlHttpsHandler::FUrlHttpsHandler(FUrl* url)
    : FUrlHttpHandler(url)
{ }

IPtr<FUrlHandler> FUrlHttpsHandler::create(FUrl& url)
{
    return adopt<FUrlHandler>(new FUrlHttpsHandler(&url));
}
