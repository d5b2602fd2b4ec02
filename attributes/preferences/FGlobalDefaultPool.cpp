/*
 * Moves the process-wide pool between memory and the preferences folder, in either the one-file or
 * the folder layout. Loading runs in two stages: load reads the files and parks the auto-savers'
 * states, then loadDone hands them out and opens the way for save. In the folder layout groups
 * arrive singly through loadGroup, and a pool still found in one file is read whole and split up
 * by the next save. Backup, restore and trash work on the files alone and leave the groups in
 * memory untouched.
 */
#include "attributes/preferences/FGlobalDefaultPool.h"

#include "attributes/detail/PreferencePaths.h"
#include "attributes/xml/FXmlArchive.h"
#include "core/base/Singleton.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/text/Md5.h"

#include <cstring>

namespace PreferencePaths = Attributes::detail::PreferencePaths;

namespace {

// Names both the single file and the group folder, so a change would cut off stored preferences in
// either layout.
constexpr const char16_t* kPoolName = u"Defaults";
constexpr const char16_t* kTrashedName = u"Defaults (Trashed)";
constexpr const char16_t* kBackupFolderName = u"Defaults (Backup)";
constexpr const char16_t* kAutoSaverName = u"AutoSaver";
constexpr const char* kPoolRoot = "Defaults";
constexpr const char* kAutoSaverRoot = "AutoSaver";

// The cast selects the interface base, because the pool also inherits from CmObject and callers
// expect the IDefaultPool3 view. One creator can therefore serve all three records below.
FUnknown* createGlobalPoolView()
{
    FGlobalDefaultPool* pool = FGlobalDefaultPool::instance();
    return pool ? static_cast<IDefaultPool3*>(pool) : nullptr;
}

const MetaClass kPoolRecord(nullptr, &createGlobalPoolView, IDefaultPool::iid.bytes());
const MetaClass kPool2Record(nullptr, &createGlobalPoolView, IDefaultPool2::iid.bytes());
const MetaClass kPool3Record(nullptr, &createGlobalPoolView, IDefaultPool3::iid.bytes());

IPtr<FNPath> groupFolder()
{
    return PreferencePaths::folderInPreferences(kPoolName);
}

IPtr<FNPath> fileInGroupFolder(const char16_t* name, PreferencePaths::MakeFolders makeFolders)
{
    return PreferencePaths::inPreferences(name, FXmlArchive::fileType(), kPoolName, makeFolders);
}

// Null counts as a missing folder, so callers can pass the result of a path lookup unchecked.
bool folderExists(FNPath* folder)
{
    return folder && nativeFileSystem().folderExists(folder);
}

} // namespace

const MetaClass FGlobalDefaultPool::kMetaClass("FGlobalDefaultPool", nullptr, nullptr, &FDefaultPool::kMetaClass);

FGlobalDefaultPool* FGlobalDefaultPool::instance()
{
    return processObject(s_instance);
}

// Hashing gives names of fixed length whatever characters the group name holds, and keeps "G" and
// "g" in different files even where file names ignore case. Reading, writing and deleting a group
// all depend on this mapping staying the same.
String FGlobalDefaultPool::groupFileName(const char* groupName)
{
    const Md5Digest digest = computeMd5(groupName, groupName ? std::strlen(groupName) : 0);
    String name;
    for (const std::uint8_t byte : digest) {
        String digits;
        // Two digits per byte, zero-padded: 9 becomes "09", so 16 bytes give 32 digits.
        digits.format("%02X", static_cast<unsigned>(byte));
        name.append(digits);
    }
    static_cast<void>(name.convertTo16Bit()); // hexadecimal digits always convert
    name.append(u".").append(FXmlArchive::fileType().getDosExtension());
    return name;
}

bool FGlobalDefaultPool::loadPoolFile()
{
    return FXmlArchive::loadObject(kPoolName, kPoolRoot, *this);
}

bool FGlobalDefaultPool::load()
{
    if (m_loadPermission && !m_loadPermission(*this)) {
        blockLoading();
        return false;
    }
    if (m_useFolder) {
        IPtr<FNPath> folder = groupFolder();
        // An existing folder wins over the one file, which is then not read at all.
        if (folderExists(folder.get())) {
            readAutoSaverFile();
            return true;
        }
        // The file is read before the own group is asked for, since restoring replaces every
        // group. The result in this branch is the pending flag, not whether the file was read: a
        // file already carrying the extracted mark gives false.
        m_extractionPending = loadPoolFile();
        FDefaults* own = getGroup(kOwnGroup, 0, true);
        if (own && own->hasValue(kExtractedKey))
            m_extractionPending = false;
        return m_extractionPending;
    }
    const bool ok = loadPoolFile();
    FDefaults* own = getGroup(kOwnGroup, 0, true);
    // The mark is tested before it is set below. A file without it makes the extraction pending
    // once; after the next save the mark is stored, and a later load leaves the flag alone.
    if (ok && own && !own->hasValue(kExtractedKey))
        m_extractionPending = true;
    static_cast<void>(setInt(kOwnGroup, kExtractedKey, 1)); // the pool's own group is always there
    return ok;
}

void FGlobalDefaultPool::readAutoSaverFile()
{
    IPtr<FNPath> path = fileInGroupFolder(kAutoSaverName, PreferencePaths::MakeFolders::No);
    // Cleared first, so that a missing or unreadable file leaves no states from an earlier read.
    setAutoSaverStates(nullptr);
    if (!path || !nativeFileSystem().fileExists(path.get()))
        return;
    auto states = makeObject<FAttributes>();
    if (FXmlArchive::loadObjectFrom(*path, kAutoSaverRoot, *states))
        setAutoSaverStates(states.get());
}

// Auto-savers get their states before the post-load functions run, so those functions can rely on
// restored objects. A save called from one of them still returns false, because m_loaded is set
// only afterwards.
bool FGlobalDefaultPool::loadDone()
{
    if (FAttributes* states = autoSaverStates())
        restoreAutoSavers(*states);
    for (const Function function : m_postLoadFunctions)
        function();
    m_loaded = true;
    setAutoSaverStates(nullptr);
    return true;
}

IPtr<FDefaults> FGlobalDefaultPool::loadGroup(const char* name)
{
    if (!m_useFolder)
        return {};
    IPtr<FNPath> path = fileInGroupFolder(groupFileName(name).text16(), PreferencePaths::MakeFolders::No);
    if (!path || !nativeFileSystem().fileExists(path.get()))
        return {};
    // Starts at version 0 because the stored form omits that version; a stored one replaces it
    // during the read.
    auto group = makeObject<FDefaults>(name, 0);
    if (!FXmlArchive::loadObjectFrom(*path, kPoolRoot, *group))
        return {};
    return group;
}

bool FGlobalDefaultPool::save(bool runPreSaveFunctions)
{
    if (!m_loaded)
        return false;
    // These run before the permission is asked, so they take effect even when nothing is written.
    if (runPreSaveFunctions)
        for (const Function function : m_preSaveFunctions)
            function();
    if (m_savePermission && !m_savePermission())
        return true;
    if (!m_useFolder)
        return FXmlArchive::saveObject(kPoolName, kPoolRoot, *this, false);
    // Kept in a variable so that a failed group does not stop the auto-saver file from being
    // written.
    const bool groupsWritten = writeGroups();
    return writeAutoSaverFile() && groupsWritten;
}

bool FGlobalDefaultPool::writeGroups()
{
    IPtr<FNPath> folder = groupFolder();
    if (!folder || (!folderExists(folder.get()) && !nativeFileSystem().createFolder(folder.get())))
        return false;
    bool allWritten = true;
    // Held to the end of the method, so value calls from other threads wait while the files are
    // written.
    const auto lock = lockGroups();
    for (const auto& [name, group] : groups()) {
        if (group->isEmpty())
            continue;
        IPtr<FNPath> path = fileInGroupFolder(groupFileName(name.c_str()).text16(), PreferencePaths::MakeFolders::Yes);
        auto state = makeObject<FAttributes>();
        // The earlier result stands last so that short-circuiting cannot skip a write: if the
        // first of three groups fails, the other two are still written and the result stays false.
        allWritten = path && group->storeAttributes(*state) && FXmlArchive::saveAttributesTo(*path, kPoolRoot, *state)
            && allWritten;
    }
    // The removed names live only in memory, so a file left behind would bring its group back at
    // the next start.
    for (const std::string& name : removedNames())
        if (IPtr<FNPath> path
            = fileInGroupFolder(groupFileName(name.c_str()).text16(), PreferencePaths::MakeFolders::No))
            if (nativeFileSystem().fileExists(path.get()))
                static_cast<void>(nativeFileSystem().deleteFile(path.get())); // gone either way
    // The one-file pool goes only once every group stands in its own file.
    if (allWritten && FXmlArchive::xmlFileExists(kPoolName))
        allWritten = FXmlArchive::deleteXmlFile(kPoolName);
    return allWritten;
}

bool FGlobalDefaultPool::writeAutoSaverFile()
{
    // Without auto-savers there is nothing to write, which counts as success.
    if (autoSavers().empty())
        return true;
    IPtr<FAttributes> states = storeAutoSavers();
    IPtr<FNPath> path = fileInGroupFolder(kAutoSaverName, PreferencePaths::MakeFolders::Yes);
    return path && FXmlArchive::saveAttributesTo(*path, kAutoSaverRoot, *states);
}

bool FGlobalDefaultPool::backup()
{
    if (!m_useFolder)
        return FXmlArchive::backupXmlFile(kPoolName);
    IPtr<FNPath> folder = groupFolder();
    IPtr<FNPath> backupFolder = PreferencePaths::folderInPreferences(kBackupFolderName);
    // Checked before the old backup is touched, so a missing source folder leaves that backup in
    // place.
    if (!folderExists(folder.get()) || !backupFolder)
        return false;
    // The old backup is moved away rather than copied over, so files of groups that no longer
    // exist do not linger in the new one.
    if (folderExists(backupFolder.get()) && !nativeFileSystem().moveToTrash(backupFolder.get()))
        return false;
    if (!nativeFileSystem().createFolder(backupFolder.get()))
        return false;
    nativeFileSystem().copyFolder(folder.get(), backupFolder.get(), -1);
    return true;
}

// Uses the backup up: in the folder layout it is deleted at the end, and a second call then
// returns false. Groups already in memory keep their values.
bool FGlobalDefaultPool::restoreBackup()
{
    if (!m_useFolder)
        return FXmlArchive::restoreXmlBackup(kPoolName);
    IPtr<FNPath> folder = groupFolder();
    IPtr<FNPath> backupFolder = PreferencePaths::folderInPreferences(kBackupFolderName);
    if (!folder || !folderExists(backupFolder.get()))
        return false;
    if (folderExists(folder.get()) && !nativeFileSystem().moveToTrash(folder.get()))
        return false;
    if (!nativeFileSystem().createFolder(folder.get()))
        return false;
    nativeFileSystem().copyFolder(backupFolder.get(), folder.get(), -1);
    return nativeFileSystem().deleteFolder(backupFolder.get(), true);
}

// Only files go; groups in memory remain, and a later save writes them again.
bool FGlobalDefaultPool::trash()
{
    if (!m_useFolder)
        return FXmlArchive::renameXmlFile(kPoolName, kTrashedName);
    IPtr<FNPath> folder = groupFolder();
    return folderExists(folder.get()) && nativeFileSystem().moveToTrash(folder.get());
}

IPtr<CmObject> FGlobalDefaultPool::clone() const
{
    IPtr<FGlobalDefaultPool> copy = adopt(new FGlobalDefaultPool);
    // Set before the pointer is shared or dropped: until then addRef and release do nothing, and
    // the copy would never be freed.
    copy->m_counted = true;
    // Callbacks and permissions are not carried over, so saving the copy runs no pre-save
    // functions and asks nobody.
    copyStateTo(*copy);
    copy->m_useFolder = m_useFolder;
    copy->m_loaded = m_loaded;
    copy->m_extractionPending = m_extractionPending;
    return copy;
}
