#include "net/urls/FUrlFileHandler.h"

#include "core/base/OneTimeProcedure.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FNPath.h"
#include "net/urls/FUrl.h"

const MetaClass FUrlFileHandler::kMetaClass("FUrlFileHandler", nullptr, nullptr, &FUrlHandler::kMetaClass);

namespace {

const OneTimeProcedure kRegistration(
    OneTimeProcedure::Kind::Init, [] { return FUrlHandler::registerScheme("file", 0, &FUrlFileHandler::create); },
    "FUrlFileHandler", 50);

} // namespace

FUrlFileHandler::FUrlFileHandler(FUrl* url)
    : FUrlHandler(url)
{ }

IPtr<FUrlHandler> FUrlFileHandler::create(FUrl& url)
{
    return adopt<FUrlHandler>(new FUrlFileHandler(&url));
}

bool FUrlFileHandler::openStream()
{
    if (getStream())
        return true;
    String text;
    if (!getUrl() || getUrl()->getFile().empty() || !text.fromUtf8(getUrl()->getFile().c_str()))
        return false;
    // The stream keeps a reference to its path.
    auto path = makeObject<FNPath>(text.text16(), FPath::kFile);
    // A folder would open as an endless empty file.
    if (nativeFileSystem().folderExists(path.get()))
        return false;
    FStream* stream = nativeFileSystem().openStream(path.get(), FFileSystem::kModeRead, nullptr);
    if (!stream)
        return false;
    setStream(adopt(stream));
    m_size = nativeFileSystem().getStreamFileSize(stream);
    return true;
}

bool FUrlFileHandler::closeStream()
{
    // The file system takes the handler's reference back with the stream.
    FStream* stream = takeStream();
    return stream && nativeFileSystem().closeStream(stream);
}
