/*
 * Counts the stream in on construction and out in the destructor body, while the file system
 * reference is still held.
 */
#include "files/filesystem/FPluginStreamProxy.h"

FPluginStreamProxy::FPluginStreamProxy(IBStream* wrapped, FRemovableFileSystem& fileSystem)
    : IStreamProxy(wrapped)
    , m_fileSystem(&fileSystem)
{
    m_fileSystem->addStreamUse();
}

FPluginStreamProxy::~FPluginStreamProxy()
{
    m_fileSystem->removeStreamUse();
}
