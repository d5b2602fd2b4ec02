#include "files/filesystem/FNFileIterator.h"

#include "core/text/String.h"
#include "platform/NativeFiles.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

const MetaClass FNFileIterator::kMetaClass("FNFileIterator", nullptr, nullptr, &FFileIterator::kMetaClass);

FNFileIterator::FNFileIterator(FPath* folder, bool resolveAliases, bool noTypeLookup)
{
    open(folder, resolveAliases, noTypeLookup);
}

void FNFileIterator::open(FPath* folder, bool resolveAliases, bool noTypeLookup)
{
    setFolder(folder);
    m_resolveAliases = resolveAliases;
    m_noTypeLookup = noTypeLookup;
    m_throughLink = false;
    m_index = 1;
    m_names.clear();
    const std::string posix
        = folder && folder->isTypeOf(FNPath::kClassName) ? static_cast<FNPath*>(folder)->getPosixText() : std::string();
    if (posix.empty())
        return;
    if (!Platform::listFolder(posix.c_str(), m_names))
        m_names.clear();
    m_entry.setPosixPath(posix.c_str());
    m_entry.descend(u"undefined", FPath::kFile);
}

FPath* FNFileIterator::current()
{
    m_throughLink = false;
    for (; m_index <= std::int32_t(m_names.size()); ++m_index) {
        const std::string& name = m_names[std::size_t(m_index - 1)];
        String text;
        if (!text.fromUtf8(name.c_str()))
            continue; // not UTF-8: no path could name it again
        static_cast<void>(text.normalize(0)); // text that cannot be normalised stays as it is
        m_entry.setName(text.text16());
        const std::string posix = m_entry.getPosixText();
        if (posix.empty())
            return nullptr;
        if (!examineEntry(posix, name))
            continue;
        if (m_entry.isLink() && m_resolveAliases && resolveLink(posix)) {
            m_throughLink = true;
            return &m_aliasTarget;
        }
        return &m_entry;
    }
    return nullptr;
}

FPath* FNFileIterator::next()
{
    FPath* entry = current();
    if (entry)
        ++m_index;
    return entry;
}

bool FNFileIterator::examineEntry(const std::string& posix, const std::string& name)
{
    struct stat info { };
    struct stat linkInfo { };
    const bool found = ::stat(posix.c_str(), &info) == 0;
    const bool isLink = ::lstat(posix.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode);
    if (!found && !isLink)
        return false;
    if (found && !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
        return false;
    const bool isFolder = found && S_ISDIR(info.st_mode);
    m_entry.setKind(isLink ? FPath::kLink : isFolder ? FPath::kFolder : FPath::kFile);
    m_entry.setFlags(name.front() == '.' ? FPath::kHiddenFlag : 0);
    m_entry.setFileType(FFileType());
    if (!m_noTypeLookup)
        m_entry.determineFileType(false);
    String extension;
    const std::int32_t dot = m_entry.getName().findPrev(-1, u'.');
    if (!m_entry.isFolder() && dot >= 0) {
        extension.assign(m_entry.getName()).remove(0, dot + 1).toLower();
        FFileType type(m_entry.peekFileType());
        type.setUnixExtension(extension.text16());
        type.setDosExtension(extension.text16());
        m_entry.setFileType(type);
    }
    return true;
}

bool FNFileIterator::resolveLink(const std::string& posix)
{
    std::unique_ptr<char, void (*)(void*)> target(::realpath(posix.c_str(), nullptr), &std::free);
    struct stat info { };
    if (!target || ::stat(target.get(), &info) != 0)
        return false;
    m_aliasTarget.setPosixPath(target.get());
    m_aliasTarget.setKind(S_ISDIR(info.st_mode) ? FPath::kFolder : FPath::kFile);
    m_aliasTarget.setFlags(0);
    m_aliasTarget.setFileType(m_entry.peekFileType());
    return true;
}

IPtr<CmObject> FNFileIterator::clone() const
{
    auto copy = makeObject<FNFileIterator>();
    copy->setFolder(getFolder());
    copy->m_entry.assign(m_entry);
    copy->m_aliasTarget.assign(m_aliasTarget);
    copy->m_resolveAliases = m_resolveAliases;
    copy->m_noTypeLookup = m_noTypeLookup;
    copy->m_throughLink = m_throughLink;
    copy->m_index = m_index;
    copy->m_names = m_names;
    return copy;
}
