/*
 * Replaces a file by way of a temporary one. open lends the stream, the caller fills it, and
 * commit closes it and renames the result over the target; m_created records that a temporary file
 * is on the disk, so the destructor clears up after any path that did not reach the rename.
 */
#include "attributes/detail/SafeFileWriter.h"

#include "files/filesystem/FNFileSystem.h"
#include "files/streams/FStream.h"
#include "platform/NativeFiles.h"

#include <string>

namespace Attributes::detail {

namespace {

// "Presets.xml" becomes ".Presets.xml.tmp"; staying in the target's folder keeps the rename inside
// one volume, where it can be a single step.
String temporaryName(const String& name)
{
    String temporary(u".");
    temporary.append(name).append(u".tmp");
    return temporary;
}

} // namespace

SafeFileWriter::SafeFileWriter(const FNPath& target)
    : m_target(target)
    , m_temporary(target)
{
    m_temporary.setName(temporaryName(target.getName()).text16());
}

SafeFileWriter::~SafeFileWriter()
{
    closeStream();
    removeTemporary();
}

FStream* SafeFileWriter::open()
{
    if (m_stream || m_target.getPosixText().empty() || m_temporary.getPosixText().empty())
        return nullptr;
    m_stream = nativeFileSystem().createStream(&m_temporary, FFileSystem::kModeCreate, nullptr);
    m_created = m_stream != nullptr;
    return m_stream;
}

bool SafeFileWriter::commit(bool ok)
{
    if (!m_stream)
        return false;
    if (ok) {
        // Flushed before the check, so that a write error which shows only when buffered bytes go
        // out still stops the rename.
        m_stream->flush(); // the file stream syncs what it hands to the system
        ok = m_stream->isOk();
    }
    closeStream();
    if (!ok)
        return false;
    const std::string target = m_target.getPosixText();
    if (Platform::renameReplacing(m_temporary.getPosixText().c_str(), target.c_str()) != 0)
        return false;
    // The temporary name went away with the rename, so the destructor has nothing to delete.
    m_created = false;
    // "/a/b.xml" gives "/a/"; a name without a slash gives an empty text, as npos + 1 is 0, and
    // then "." is synced.
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    static_cast<void>(Platform::syncFolder(folder.empty() ? "." : folder.c_str())); // the rename itself is done
    return true;
}

void SafeFileWriter::closeStream()
{
    if (m_stream)
        static_cast<void>(nativeFileSystem().closeStream(m_stream)); // always takes the stream back
    m_stream = nullptr;
}

void SafeFileWriter::removeTemporary()
{
    if (m_created)
        static_cast<void>(nativeFileSystem().deleteFile(&m_temporary)); // nothing else to do when it is gone
    m_created = false;
}

} // namespace Attributes::detail
