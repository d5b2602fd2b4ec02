/*
 * Plays a virtual file system plug-in: a component, the archives it opens and the iterators they
 * create. One script steers them all: a test sets capabilities, results and members, then reads
 * the counters and recorded modes. The component and its archives hold the script by reference, so
 * it must outlive them, while an iterator owns a copy of the paths. Operations that would change
 * an archive are counted and succeed but leave the members alone.
 */
#pragma once

#include "files/filesystem/IVfsArchive.h"
#include "files/filesystem/IVfsIterator.h"
#include "files/filesystem/IVfsPlugin.h"
#include "files/paths/FileTypeRecord.h"
#include "files/streams/FMemoryStream.h"
#include "objects/IPath2.h"

#include "core/base/FObject.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

// What a fake "VirtualFileSystem" component offers and what was asked of it.
struct VfsComponentScript {
    // A test removes an entry to have canDo refuse that capability.
    std::set<std::string> capabilities { IVfsPlugin::kCanRead, IVfsPlugin::kCanWrite, IVfsPlugin::kCanIterate };
    std::string extension = "fkar";
    ResultCode initializeResult = kResultOk;
    std::map<std::u16string, std::string> members;
    int initializations = 0;
    int terminations = 0;
    int archiveCalls = 0;
    // Filled by openStream alone, also when the member is not found; createStream leaves its mode
    // out.
    std::vector<std::int32_t> openModes;
};

// The member a path names: the text after the last "//" of an archive URL, or the whole text.
inline std::u16string memberOf(IPath2* path)
{
    // getFullPath is given no length, so the buffer must have the full capacity the interface
    // names.
    char16_t text[IPath2::kTextCapacity] = {};
    if (!path || path->getFullPath(text) != kResultOk)
        return {};
    std::u16string full(text);
    // For "a.fkar//css/x.css" the separator is at 6 and the text from 7 on is "/css/x.css": the
    // second slash stays, as member paths start with one. Searching from the end skips an earlier
    // "//", such as that of a URL scheme.
    const std::size_t separator = full.rfind(u"//");
    return separator == std::u16string::npos ? full : full.substr(separator + 1);
}

class FakeVfsIterator : public FObject, public IVfsIterator {
public:
    DECLARE_FOBJECT_REFCOUNT(FObject)
    explicit FakeVfsIterator(std::vector<std::u16string> items)
        : m_items(std::move(items))
    { }
    ResultCode queryInterface(const TUID& iid, void** object) override { return FObject::queryInterface(iid, object); }
    ResultCode next(IPath2* path) override
    {
        // At the end the caller's path is left as it was.
        if (m_at >= m_items.size())
            return kResultFalse;
        // The position moves on even if setFullPath reports a failure.
        return path->setFullPath(m_items[m_at++].c_str(), 0);
    }
    ResultCode rewind() override
    {
        m_at = 0;
        return kResultOk;
    }

private:
    std::vector<std::u16string> m_items;
    std::size_t m_at = 0;
};

class FakeVfsArchive : public FObject, public IVfsArchive {
public:
    DECLARE_FOBJECT_REFCOUNT(FObject)
    explicit FakeVfsArchive(VfsComponentScript& script)
        : m_script(script)
    { }
    ResultCode queryInterface(const TUID& iid, void** object) override { return FObject::queryInterface(iid, object); }
    ResultCode openStream(IPath2* path, std::int32_t mode, IBStream** stream) override
    {
        // Counted before the lookup, so calls that find nothing count too.
        ++m_script.archiveCalls;
        m_script.openModes.push_back(mode);
        auto found = m_script.members.find(memberOf(path));
        if (found == m_script.members.end())
            return kResultFalse;
        *stream = new FMemoryStream(found->second.data(), std::int32_t(found->second.size()));
        return kResultOk;
    }
    ResultCode exists(IPath2* path, std::int32_t) override
    {
        ++m_script.archiveCalls;
        // Whole member paths alone match: "/css" is not found when the only member is
        // "/css/site.css".
        return m_script.members.count(memberOf(path)) ? kExistsToo : kResultFalse;
    }
    ResultCode getSize(IPath2* path, std::int64_t* size) override
    {
        ++m_script.archiveCalls;
        auto found = m_script.members.find(memberOf(path));
        if (found == m_script.members.end())
            return kResultFalse;
        *size = std::int64_t(found->second.size());
        return kResultOk;
    }
    // Folder and flag are ignored: the iterator gives the full path of every member, in the map's
    // sorted order.
    IVfsIterator* createIterator(bool, IPath2*) override
    {
        ++m_script.archiveCalls;
        std::vector<std::u16string> items;
        for (const auto& member : m_script.members)
            items.push_back(member.first);
        return new FakeVfsIterator(std::move(items));
    }
    ResultCode createStream(IPath2*, std::int32_t, IBStream** stream) override
    {
        // The new stream is not tied to the script, so what is written to it does not appear among
        // the members.
        ++m_script.archiveCalls;
        *stream = new FMemoryStream;
        return kResultOk;
    }
    // The comma operator counts the call first and then yields kResultOk as the value returned.
    ResultCode deleteFile(IPath2*) override { return ++m_script.archiveCalls, kResultOk; }
    ResultCode rename(IPath2*, const char16_t*) override { return ++m_script.archiveCalls, kResultOk; }
    ResultCode move(IPath2*, IPath2*, bool) override { return ++m_script.archiveCalls, kResultOk; }
    ResultCode createFolder(IPath2*) override { return ++m_script.archiveCalls, kResultOk; }

private:
    VfsComponentScript& m_script;
};

class FakeVfsComponent : public FObject, public IVfsPlugin {
public:
    DECLARE_FOBJECT_REFCOUNT(FObject)
    explicit FakeVfsComponent(VfsComponentScript& script)
        : m_script(script)
    { }
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // The plug-in interfaces are tried first; any other id is left to FObject.
        if (answerQuery<IVfsPlugin>(this, iid, object) || answerQuery<IPluginBase>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    ResultCode initialize(FUnknown*) override
    {
        // Counted even when the script makes the call fail, so a test can see that it was tried.
        ++m_script.initializations;
        return m_script.initializeResult;
    }
    ResultCode terminate() override
    {
        ++m_script.terminations;
        return kResultOk;
    }
    ResultCode getFileType(FileTypeRecord* record) override
    {
        *record = FileTypeRecord {};
        // The record was zeroed above and strncpy stops one byte short of the field, so a text
        // that is too long is cut but still ends with a zero.
        std::strncpy(record->dosExtension, m_script.extension.c_str(), sizeof record->dosExtension - 1);
        std::strncpy(record->name, "Fake Archive", sizeof record->name - 1);
        return kResultOk;
    }
    ResultCode canDo(const char* capability) override
    {
        return m_script.capabilities.count(capability) ? kResultOk : kResultFalse;
    }
    // The stream is only tested for null and its content is not read; the members come from the
    // script.
    IVfsArchive* openArchive(IBStream* stream) override { return stream ? new FakeVfsArchive(m_script) : nullptr; }

private:
    VfsComponentScript& m_script;
};

} // namespace TestSupport
