/*
 * Serves a map of inner paths and texts as a read-only file system, so that tests can use an
 * archive without building one. Each lookup turns an FPath into its full text and searches the map
 * with it. Folders are not stored but inferred from member paths, so an empty folder other than
 * the root cannot exist. Streams refer to the strings in the map, which is not changed after
 * construction.
 */
#pragma once

#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FFileSystem.h"
#include "files/paths/FPath.h"
#include "files/streams/FStream.h"
#include "tests/files/StreamTestSupport.h"

#include "core/streaming/SeekMode.h"
#include "core/text/String.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

inline std::u16string fullTextOf(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return std::u16string(text.text16(), std::size_t(text.length()));
}

inline std::string utf8Of(const FPath& path)
{
    String text;
    path.getFullPath(text);
    // The conversion works on the local String itself, which text8 then reads.
    static_cast<void>(text.convertTo8Bit(CodePage::UTF8));
    return text.text8();
}

// A read-only archive in memory: member texts by inner path ("/css/site.css"); folders are the
// prefixes of member paths. Its member streams read the archive's own storage and hold the
// archive, as real archives' member streams do; `alive` counts archives not yet destroyed.
class FakeArchiveFileSystem : public FFileSystem {
public:
    using Members = std::map<std::u16string, std::string>;

    // The counter is borrowed and must outlive the archive, because the destructor lowers it; null
    // turns counting off.
    explicit FakeArchiveFileSystem(Members members, std::atomic<int>* alive = nullptr)
        : m_members(std::move(members))
        , m_alive(alive)
    {
        if (m_alive)
            ++*m_alive;
    }
    ~FakeArchiveFileSystem() override
    {
        if (m_alive)
            --*m_alive;
    }

    FStream* openStream(FPath* path, std::int32_t mode, std::int32_t*) override
    {
        // A mode with any write bit is answered like a missing member, with null.
        auto found = path && !(mode & kModeWriteBits) ? m_members.find(fullTextOf(*path)) : m_members.end();
        return found == m_members.end() ? nullptr : new MemberStream(*this, found->second);
    }
    bool closeStream(FStream* stream) override
    {
        // Gives back the reference that openStream handed to the caller.
        if (stream)
            stream->release();
        return stream != nullptr;
    }
    bool fileExists(FPath* path) override
    {
        if (!path)
            return false;
        // The added slash keeps "/cs" from matching "/css/site.css". The root needs its own test,
        // since "/" plus a slash would match no ordinary member path.
        const std::u16string text = folderText(*path);
        return m_members.count(fullTextOf(*path)) || text == u"/"
            || std::any_of(m_members.begin(), m_members.end(),
                [&](const auto& member) { return member.first.starts_with(text + u"/"); });
    }
    std::int64_t getFileSize(FPath* path) override
    {
        // A missing member and an empty one both give 0; fileExists tells them apart.
        auto found = path ? m_members.find(fullTextOf(*path)) : m_members.end();
        return found == m_members.end() ? 0 : std::int64_t(found->second.size());
    }
    IPtr<FFileIterator> createIterator(FPath* folder, bool) override
    {
        if (!folder || !fileExists(folder))
            return {};
        std::u16string prefix = folderText(*folder);
        if (prefix != u"/")
            prefix += u"/";
        auto walk = makeObject<Walk>(folder);
        // Several members below one subfolder yield the same child, which must be listed once.
        std::set<std::u16string> seen;
        for (const auto& member : m_members) {
            if (!member.first.starts_with(prefix))
                continue;
            // With the prefix "/css/", the member "/css/img/a.png" has its next slash at 8 and
            // gives the folder "/css/img"; "/css/site.css" has none and is listed whole, as a
            // file.
            const std::size_t slash = member.first.find(u'/', prefix.size());
            const std::u16string child = member.first.substr(0, slash);
            if (seen.insert(child).second)
                walk->items.push_back(
                    makeObject<FPath>(child.c_str(), slash == std::u16string::npos ? FPath::kFile : FPath::kFolder));
        }
        return walk;
    }
    // The copy shares the counter, so it counts as one more archive alive.
    IPtr<CmObject> clone() const override { return makeObject<FakeArchiveFileSystem>(m_members, m_alive); }

private:
    static std::u16string folderText(const FPath& path)
    {
        // Brings folder spellings to one form: "/css/" becomes "/css", and an empty path becomes
        // "/".
        std::u16string text = fullTextOf(path);
        while (text.size() > 1 && text.back() == u'/')
            text.pop_back();
        return text.empty() ? u"/" : text;
    }

    class Walk : public FFileIterator {
    public:
        explicit Walk(FPath* folder)
            : FFileIterator(folder)
        { }
        FPath* current() override { return at > 0 && at <= items.size() ? items[at - 1].get() : nullptr; }
        FPath* next() override
        {
            // The position is one-based: 0 is before the first item and size() + 1 is past the
            // last. Stopping there keeps further calls at null until rewind.
            if (at <= items.size())
                ++at;
            return current();
        }
        void rewind() override { at = 0; }
        std::vector<IPtr<FPath>> items;
        std::size_t at = 0;
    };

    class MemberStream : public FStream {
    public:
        MemberStream(FakeArchiveFileSystem& archive, const std::string& bytes)
            : m_archive(&archive)
            , m_bytes(bytes)
        { }
        std::int64_t readRaw(void* buffer, std::int32_t count) override
        {
            // A read near the end is cut short: at position 8 of 10 bytes, asking for 4 gives 2,
            // and the next read gives 0.
            const std::int64_t moved = std::clamp<std::int64_t>(std::int64_t(m_bytes.size()) - m_position, 0, count);
            std::copy_n(m_bytes.data() + m_position, moved, static_cast<char*>(buffer));
            m_position += moved;
            return moved;
        }
        std::int64_t writeRaw(const void*, std::int32_t) override { return -1; }
        using FStream::seek;
        using FStream::tell;
        std::int64_t seek(std::int64_t position, std::int32_t mode) override
        {
            const std::int64_t base = mode == kSeekFromCurrent ? m_position
                : mode == kSeekFromEnd                         ? std::int64_t(m_bytes.size())
                                                               : 0;
            // Clamping keeps the position from 0 to the size, so the remainder computed in readRaw
            // is never negative.
            m_position = std::clamp<std::int64_t>(base + position, 0, std::int64_t(m_bytes.size()));
            return m_position;
        }
        std::int64_t tell() override { return m_position; }
        void rewind() override { m_position = 0; }

    private:
        // This reference keeps the map alive, and with it the string that m_bytes refers to.
        IPtr<FakeArchiveFileSystem> m_archive;
        const std::string& m_bytes;
        std::int64_t m_position = 0;
    };

    Members m_members;
    std::atomic<int>* m_alive;
};

} // namespace TestSupport
