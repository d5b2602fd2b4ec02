/*
 * Walks a snapshot of one folder's names, taken in open. The position is an index from 1 into that
 * snapshot; current examines the item there on disk and moves past those it cannot answer, and
 * next is current plus one step. One path object, m_entry, is renamed for each item, and
 * m_aliasTarget holds the target when a link is resolved, so an answered path lasts until the
 * following step.
 */
#include "files/filesystem/FNFileIterator.h"

#include "core/text/String.h"
#include "platform/NativeFiles.h"

#include <algorithm>
#include <iterator>
#include <optional>

const MetaClass FNFileIterator::kMetaClass("FNFileIterator", nullptr, nullptr, &FFileIterator::kMetaClass);

FNFileIterator::FNFileIterator(FPath* folder, bool resolveAliases, bool noTypeLookup)
{
    open(folder, resolveAliases, noTypeLookup);
}

void FNFileIterator::open(FPath* folder, bool resolveAliases, bool noTypeLookup)
{
    // The state is reset before the early return below, so a null or non-native folder leaves an
    // empty iterator rather than the previous listing.
    setFolder(folder);
    m_resolveAliases = resolveAliases;
    m_noTypeLookup = noTypeLookup;
    m_throughLink = false;
    m_index = 1;
    m_names.clear();
    m_unnamed.clear();
    const std::string posix
        = folder && folder->isTypeOf(FNPath::kClassName) ? static_cast<FNPath*>(folder)->getPosixText() : std::string();
    if (posix.empty())
        return;
    // A listing that failed part way is dropped whole, so a partial one is not taken for the
    // folder's content.
    if (!Platform::listFolder(posix.c_str(), m_names))
        m_names.clear();
    // A name that is not UTF-8 could not be named again: it is set aside for the caller to report.
    const auto unnamed = std::stable_partition(
        m_names.begin(), m_names.end(), [](const std::string& name) { return String().fromUtf8(name.c_str()); });
    // The names set aside are at the tail after the partition and must be moved out before the
    // erase destroys them. The others keep their listing order: a, bad, b becomes a, b with bad
    // set aside.
    m_unnamed.assign(std::make_move_iterator(unnamed), std::make_move_iterator(m_names.end()));
    m_names.erase(unnamed, m_names.end());
    // The folder's own texts, never parsed again: its names may hold any byte but "/".
    m_entry.assign(FNPath(*folder));
    m_entry.setKind(FPath::kFolder);
    // The name is a placeholder that puts the entry one level below the folder; current replaces
    // it before an entry is answered.
    m_entry.descend(u"undefined", FPath::kFile);
}

// Leaves the position on the answered item, so a second call examines the same one again. With the
// names a, gone, c and the position at 2, where the second has vanished, the position moves to 3
// and c is answered; next then leaves it at 4.
FPath* FNFileIterator::current()
{
    m_throughLink = false;
    for (; m_index <= std::int32_t(m_names.size()); ++m_index) {
        const std::string& name = m_names[std::size_t(m_index - 1)];
        String text;
        // The name's bytes as the folder holds them: a decomposed name stays decomposed, a "\"
        // stays part of the name. Names that are not UTF-8 were set aside when listing.
        if (!text.fromUtf8(name.c_str()))
            continue;
        m_entry.setName(text.text16());
        const std::string posix = m_entry.getPosixText();
        if (posix.empty())
            return nullptr;
        if (!examineEntry(posix, name))
            continue;
        // A link that cannot be resolved falls through and is answered as itself, with kind link.
        if (m_entry.isLink() && m_resolveAliases && resolveLink(posix)) {
            m_throughLink = true;
            return &m_aliasTarget;
        }
        return &m_entry;
    }
    return nullptr;
}

std::string FNFileIterator::escapedName(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char byte : bytes) {
        // Plain char may be signed: 0xE9 would be -23 and index before the digit table. As
        // unsigned it gives digits 14 and 9, the text "\xE9".
        const auto value = static_cast<unsigned char>(byte);
        if (value == '\\')
            text += "\\\\";
        else if (value >= 0x20 && value < 0x7F)
            text += byte;
        else
            text += std::string("\\x") + kDigits[value >> 4] + kDigits[value & 0x0F];
    }
    return text;
}

FPath* FNFileIterator::next()
{
    FPath* entry = current();
    // At the end the position stays put, so further calls keep answering null.
    if (entry)
        ++m_index;
    return entry;
}

bool FNFileIterator::examineEntry(const std::string& posix, const std::string& name)
{
    using Platform::ItemStatus;
    // The first look follows links and the second examines the item itself. A dangling link fails
    // the first but passes the second and is kept; a vanished item fails both.
    const std::optional<ItemStatus> status = Platform::examineItem(posix.c_str(), Platform::Links::Follow);
    const std::optional<ItemStatus> link = Platform::examineItem(posix.c_str(), Platform::Links::Examine);
    const bool isLink = link && link->kind == ItemStatus::Kind::Link;
    if (!status && !isLink)
        return false;
    if (status && status->kind != ItemStatus::Kind::Folder && status->kind != ItemStatus::Kind::File)
        return false;
    const bool isFolder = status && status->kind == ItemStatus::Kind::Folder;
    m_entry.setKind(isLink ? FPath::kLink : isFolder ? FPath::kFolder : FPath::kFile);
    m_entry.setFlags(name.front() == '.' ? FPath::kHiddenFlag : 0);
    // The entry object is reused, so the previous item's type is cleared before a new one is
    // looked up.
    m_entry.setFileType(FFileType());
    if (!m_noTypeLookup)
        m_entry.determineFileType(false);
    String extension;
    const std::int32_t dot = m_entry.getName().findPrev(-1, u'.');
    if (!m_entry.isFolder() && dot >= 0) {
        // For "Photo.JPG" the dot is at 5, six characters go and "jpg" remains. Both extensions of
        // the type are set from it.
        extension.assign(m_entry.getName()).remove(0, dot + 1).toLower();
        FFileType type(m_entry.peekFileType());
        type.setUnixExtension(extension.text16());
        type.setDosExtension(extension.text16());
        m_entry.setFileType(type);
    }
    return true;
}

// Runs after examineEntry, because the target takes the file type just found for the link. The
// kind comes from the target, and the flags are cleared, so a dot in front of the link's name does
// not hide the target.
bool FNFileIterator::resolveLink(const std::string& posix)
{
    const std::string target = Platform::resolvedPath(posix.c_str());
    const std::optional<Platform::ItemStatus> status
        = target.empty() ? std::nullopt : Platform::examineItem(target.c_str(), Platform::Links::Follow);
    if (!status || !m_aliasTarget.setSystemPath(target.c_str()))
        return false;
    m_aliasTarget.setKind(status->kind == Platform::ItemStatus::Kind::Folder ? FPath::kFolder : FPath::kFile);
    m_aliasTarget.setFlags(0);
    m_aliasTarget.setFileType(m_entry.peekFileType());
    return true;
}

IPtr<CmObject> FNFileIterator::clone() const
{
    // Copies the fields instead of calling open, which would list the disk again: the position is
    // valid only for this very listing.
    auto copy = makeObject<FNFileIterator>();
    copy->setFolder(getFolder());
    copy->m_entry.assign(m_entry);
    copy->m_aliasTarget.assign(m_aliasTarget);
    copy->m_resolveAliases = m_resolveAliases;
    copy->m_noTypeLookup = m_noTypeLookup;
    copy->m_throughLink = m_throughLink;
    copy->m_index = m_index;
    copy->m_names = m_names;
    copy->m_unnamed = m_unnamed;
    return copy;
}
