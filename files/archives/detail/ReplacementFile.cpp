/*
 * Picks a free sibling path on construction, lets the caller write there, and renames it over the
 * target in commit. The destructor reads m_committed to decide whether the temporary file still
 * has to be deleted.
 */
#include "files/archives/detail/ReplacementFile.h"

#include "files/filesystem/FNFileSystem.h"
#include "platform/FileReplacement.h"

namespace Files::detail {

ReplacementFile::ReplacementFile(const FNPath& file)
    : m_file(file)
    , m_temporary(file)
{
    String name(u"~");
    name.append(file.getName());
    m_temporary.setName(name.text16());
    // No free name: an empty path, which nothing can create.
    if (!m_temporary.makeUnique(nullptr))
        m_temporary.assign(FNPath(FPath::kFile));
}

ReplacementFile::~ReplacementFile()
{
    if (!m_committed)
        static_cast<void>(nativeFileSystem().deleteFile(&m_temporary)); // there may be none yet
}

bool ReplacementFile::commit()
{
    const std::string from = m_temporary.getPosixText();
    const std::string to = m_file.getPosixText();
    // An empty path text refuses before any rename is tried. After a failed rename m_committed
    // stays false, so the destructor removes the temporary file.
    m_committed = !from.empty() && !to.empty() && Platform::replaceFile(from.c_str(), to.c_str()) == 0;
    return m_committed;
}

} // namespace Files::detail
