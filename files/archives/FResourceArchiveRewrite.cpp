/*
 * Copies the live members of an open archive into a temporary file and then commits that file to
 * the target, or to the archive's own path if no target is given. rewrite drives the hook and the
 * file swap, writeCopyTo sets up the second archive, and copyEntries walks the tree, reading each
 * member from this archive and writing it through the other. This archive must stay open until the
 * copying is done, is closed for the commit, and is opened again afterwards.
 */
#include "files/archives/FResourceArchive.h"
#include "files/archives/ResourceArchiveFilter.h"
#include "files/archives/detail/ReplacementFile.h"
#include "files/filesystem/FNFileSystem.h"

#include "core/text/TranslatedString.h"

// Rewriting an open archive into a new file, which then takes the old one's place.

bool FResourceArchive::getEngineClassId(FUID& classId) const
{
    if (!m_engine)
        return false;
    m_engine->getClassID(classId);
    return true;
}

bool FResourceArchive::rewrite(std::int32_t mode, FNPath* target, ProgressHook* hook)
{
    if (!getContainerPath() || !getStream() || !getRoot())
        return false;
    // The engine is set on this archive because writeCopyTo takes the copy's engine from here. An
    // archive that already has one therefore keeps it, even when mode lacks the compress bit.
    if ((mode & kModeCompress) && !m_engine)
        static_cast<void>(setCompressionEngine(nullptr)); // none registered: the copy stays plain
    ProgressHook::CancelFlag cancel { 0 };
    if (hook) {
        hook->setCancelFlag(&cancel);
        hook->setText(u"");
        hook->setMinimum(0);
        hook->setMaximum(countNodes(*getRoot(), false, true, nullptr));
        hook->setPosition(0);
        hook->begin();
    }
    const FNPath destination(target ? *target : *getContainerPath());
    bool result = false;
    {
        Files::detail::ReplacementFile replacement(destination);
        const bool copied = writeCopyTo(replacement.temporary(), hook);
        // The destination may be this archive's own file, so it is closed before the commit, but
        // not before writeCopyTo has read its members.
        static_cast<void>(close()); // always true
        result = copied && replacement.commit();
    }
    // Reopening also happens after a failed or cancelled copy, so that the object is not left
    // closed.
    const bool reopened = open();
    if (hook) {
        hook->end();
        // The flag lives on this call's stack, so the hook must let go of it before the return.
        hook->setCancelFlag(nullptr);
    }
    return result && reopened;
}

bool FResourceArchive::writeCopyTo(const FNPath& file, ProgressHook* hook)
{
    auto copy = makeObject<FResourceArchive>(file);
    FUID engineId;
    const bool compressed = getEngineClassId(engineId);
    if (!copy->create(compressed ? kModeCompress : 0, compressed ? &engineId : nullptr))
        return false;
    // Members compressed by an engine the copy cannot name would be unreadable.
    if (compressed && !copy->getCompressionEngine())
        return false;
    // The filter is lent for the copying only, so that the copy's writeMember can announce each
    // member to it.
    copy->setFilter(m_filter);
    const bool copied = copyEntries(*copy, *getRoot(), *copy->getRoot(), hook);
    copy->setFilter(nullptr);
    // The directory write flushes and syncs the file.
    const bool written = copied && copy->writeDirectory();
    static_cast<void>(copy->close()); // always true
    return written;
}

bool FResourceArchive::copyEntries(FResourceArchive& destination, const FFileArchiveNode& node,
    FFileArchiveNode& destinationFolder, ProgressHook* hook)
{
    static const TranslatedString kAddingFile(u"Adding File: %s...");
    for (FFileArchiveNode* child = node.firstChild(); child; child = child->nextSibling()) {
        // A deleted folder is skipped with its whole subtree, since the walk does not go down into
        // it.
        if (child->hasState(FFileArchiveNode::kDeleted))
            continue;
        // Cancelling counts as failure here, which keeps a partial copy from being committed.
        if (hook && hook->isCanceled())
            return false;
        auto* entry = castObject<FResourceEntry>(static_cast<FObject*>(child));
        if (!entry)
            return false;
        // The clone keeps the name and flags, while its old placement is replaced when addStream
        // writes the member. The source tree stays unchanged.
        IPtr<CmObject> cloned = entry->clone();
        IPtr<FResourceEntry> copied(static_cast<FResourceEntry*>(cloned.get()));
        if (child->isFolder()) {
            // The reference is taken before the move empties the pointer; the destination tree
            // then keeps the folder alive for the recursion.
            FResourceEntry& folder = *copied;
            static_cast<void>(destination.addNode(destinationFolder, std::move(copied))); // always true
            if (!copyEntries(destination, *child, folder, hook))
                return false;
            continue;
        }
        FPath path;
        nodePath(*child, path);
        FStream* opened = openStream(&path, kModeRead, nullptr);
        if (!opened) {
            // Without a filter an unreadable member ends the copy; a filter can clear abort to go
            // on with the next one.
            bool abort = true;
            if (m_filter)
                m_filter->onError(*this, *entry, &abort);
            // A member passed over is left out of the new directory too.
            if (abort)
                return false;
            continue;
        }
        IPtr<FStream> source = adopt(opened);
        if (hook) {
            // The name is put in by replacement: no member name is ever read as a format.
            String text(kAddingFile.get());
            static_cast<void>(text.replaceText(u"%s", String(child->getNameText()).text16(), false));
            hook->setText(text.text16());
        }
        // No hook is passed down, because progress here counts members, not bytes.
        const bool written = destination.addStream(source, copied, nullptr);
        static_cast<void>(closeStream(source.take())); // only read
        if (hook)
            hook->advance(1);
        if (!written)
            return false;
        static_cast<void>(destination.addNode(destinationFolder, std::move(copied))); // always true
    }
    return true;
}
