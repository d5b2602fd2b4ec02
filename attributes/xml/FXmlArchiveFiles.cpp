/*
 * Saves and loads attribute sets as XML files, directly or on behalf of objects that store
 * themselves into such a set. Saving by name goes through saveNamed, which finds the path and may
 * ask the user, to writeSafely, which runs a callback on the stream of a SafeFileWriter. Loading
 * wraps the opened stream in OpenedStream, so that it is given back on each return path, and
 * parses it with an FXmlArchive. Loading by name can fall back to a bundled file, while the other
 * operations by name work on the preferences.
 */
#include "attributes/xml/FXmlArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/detail/PreferencePaths.h"
#include "attributes/detail/SafeFileWriter.h"
#include "attributes/translation/StandardButtonTexts.h"
#include "core/text/TranslatedString.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FFileType.h"
#include "files/streams/FStream.h"

#include <functional>
#include <memory>

namespace PreferencePaths = Attributes::detail::PreferencePaths;
using Attributes::detail::SafeFileWriter;
using MakeFolders = PreferencePaths::MakeFolders;

namespace {

const TranslatedString kReplaceQuestion(u"Do you want to replace ");

// A stream of the native file system, given back when it goes.
struct StreamReturn {
    // The result is dropped because a deleter cannot report it. unique_ptr skips the deleter for
    // null, so a failed open may be wrapped too.
    void operator()(FStream* stream) const { static_cast<void>(nativeFileSystem().closeStream(stream)); }
};
using OpenedStream = std::unique_ptr<FStream, StreamReturn>;

bool userAgreesToReplace(const char16_t* name)
{
    // With the name Colors and an untranslated text, the message reads "Do you want to replace
    // Colors?". Only the result 1 counts as agreement.
    Alert::Record question;
    question.kind = 1;
    question.message.assign(kReplaceQuestion.get()).append(name).append(u"?");
    question.firstButton.assign(StandardButtonTexts::replace.get());
    question.secondButton.assign(StandardButtonTexts::cancel.get());
    return ApplicationEnvironment::instance().getAlertDialog()->show(question) == 1;
}

bool writeSafely(const FNPath& path, const std::function<bool(FStream&)>& write)
{
    SafeFileWriter writer(path);
    FStream* stream = writer.open();
    // Without a stream the callback is not run. With one, commit is called even after a failed
    // write, because it has to be told the outcome.
    return stream && writer.commit(write(*stream));
}

bool saveNamed(const char16_t* name, bool ask, const std::function<bool(FStream&)>& write)
{
    IPtr<FNPath> path = PreferencePaths::inPreferences(name, FXmlArchive::fileType());
    if (!path)
        return false;
    // The question comes up only when asking is wanted and the file exists. A refusal returns
    // false like a failed write, so callers cannot tell the two apart.
    if (ask && nativeFileSystem().fileExists(path.get()) && !userAgreesToReplace(name))
        return false;
    return writeSafely(*path, write);
}

// What a document holds is read into the set, or into a new one handed to the object.
bool readInto(FStream& stream, const char* rootName, FAttributes& set)
{
    FXmlArchive archive(stream);
    return archive.readAttributes(rootName, set);
}

} // namespace

const FFileType& FXmlArchive::fileType()
{
    static const FFileType type(u"Tressvale XML File", u"TEXT", u"xml", u"xml", nullptr, nullptr);
    return type;
}

const FFileType& FXmlArchive::backupFileType()
{
    static const FFileType type(
        u"Tressvale XML File (Backup)", u"TEXT", u"xml.backup", u"xml.backup", nullptr, nullptr);
    return type;
}

FStream* FXmlArchive::openFileForReading(const char16_t* name)
{
    // A preferences file that is missing or does not open leads on to the bundled one. The caller
    // must give the returned stream back with closeStream, as OpenedStream does.
    if (IPtr<FNPath> path = PreferencePaths::inPreferences(name, fileType(), nullptr, MakeFolders::No))
        if (FStream* stream = nativeFileSystem().openStream(path.get(), FFileSystem::kModeRead, nullptr))
            return stream;
    IPtr<FNPath> bundled = PreferencePaths::inBundle(name, fileType());
    return bundled ? nativeFileSystem().openStream(bundled.get(), FFileSystem::kModeRead, nullptr) : nullptr;
}

bool FXmlArchive::writeObjectAttributes(FStream& stream, const char* rootName, const CmObject& object)
{
    auto set = makeObject<FAttributes>();
    if (!object.storeAttributes(*set))
        return false;
    FXmlArchive archive(stream);
    return archive.writeAttributes(rootName, *set);
}

bool FXmlArchive::readObjectAttributes(FStream& stream, const char* rootName, CmObject* object)
{
    // Reading into a temporary set keeps a document that fails halfway from reaching the object.
    // With a null object the document is only parsed, and the result tells whether that worked.
    auto set = makeObject<FAttributes>();
    if (!readInto(stream, rootName, *set))
        return false;
    return !object || object->restoreAttributes(*set);
}

bool FXmlArchive::saveObject(const char16_t* name, const char* rootName, const CmObject& object, bool ask)
{
    return saveNamed(name, ask, [&](FStream& stream) { return writeObjectAttributes(stream, rootName, object); });
}

bool FXmlArchive::saveAttributes(const char16_t* name, const char* rootName, FAttributes& set, bool ask)
{
    return saveNamed(name, ask, [&](FStream& stream) { return FXmlArchive(stream).writeAttributes(rootName, set); });
}

bool FXmlArchive::saveAttributesTo(const FNPath& path, const char* rootName, FAttributes& set)
{
    return writeSafely(path, [&](FStream& stream) { return FXmlArchive(stream).writeAttributes(rootName, set); });
}

bool FXmlArchive::loadObject(const char16_t* name, const char* rootName, CmObject& object)
{
    const OpenedStream stream(openFileForReading(name));
    return stream && readObjectAttributes(*stream, rootName, &object);
}

bool FXmlArchive::loadObjectFrom(FNPath& path, const char* rootName, CmObject& object)
{
    const OpenedStream stream(nativeFileSystem().openStream(&path, FFileSystem::kModeRead, nullptr));
    return stream && readObjectAttributes(*stream, rootName, &object);
}

bool FXmlArchive::loadAttributes(const char16_t* name, const char* rootName, FAttributes& set)
{
    const OpenedStream stream(openFileForReading(name));
    return stream && readInto(*stream, rootName, set);
}

bool FXmlArchive::deleteXmlFile(const char16_t* name)
{
    // Only the preferences file is deleted, so loading the same name may still succeed from the
    // bundle.
    IPtr<FNPath> path = PreferencePaths::inPreferences(name, fileType(), nullptr, MakeFolders::No);
    return path && nativeFileSystem().deleteFile(path.get());
}

bool FXmlArchive::xmlFileExists(const char16_t* name)
{
    IPtr<FNPath> path = PreferencePaths::inPreferences(name, fileType(), nullptr, MakeFolders::No);
    // False does not rule out loading, since openFileForReading also tries the bundle.
    return path && nativeFileSystem().fileExists(path.get());
}

bool FXmlArchive::renameXmlFile(const char16_t* name, const char16_t* newName)
{
    IPtr<FNPath> path = PreferencePaths::inPreferences(name, fileType(), nullptr, MakeFolders::No);
    // Unlike name, newName does not pass through inPreferences, so it is checked here before the
    // rename.
    return path && PreferencePaths::isSafeName(newName) && nativeFileSystem().renameFile(path.get(), newName);
}

bool FXmlArchive::backupXmlFile(const char16_t* name)
{
    IPtr<FNPath> path = PreferencePaths::inPreferences(name, fileType());
    IPtr<FNPath> backup = PreferencePaths::inPreferences(name, backupFileType());
    if (!path || !backup)
        return false;
    const OpenedStream source(nativeFileSystem().openStream(path.get(), FFileSystem::kModeRead, nullptr));
    // The source is asked for errors after the copy, so that a failed read reaches commit as a
    // failure too.
    return source && writeSafely(*backup, [&](FStream& target) { return source->copyTo(target) && source->isOk(); });
}

bool FXmlArchive::restoreXmlBackup(const char16_t* name)
{
    IPtr<FNPath> path = PreferencePaths::inPreferences(name, fileType());
    IPtr<FNPath> backup = PreferencePaths::inPreferences(name, backupFileType());
    if (!path || !backup || !nativeFileSystem().fileExists(backup.get()) || !nativeFileSystem().fileExists(path.get()))
        return false;
    {
        // The inner block gives the backup's stream back before the backup is deleted. False from
        // that last step means the content is already restored and only the deletion failed.
        const OpenedStream source(nativeFileSystem().openStream(backup.get(), FFileSystem::kModeRead, nullptr));
        if (!source || !writeSafely(*path, [&](FStream& target) { return source->copyTo(target) && source->isOk(); }))
            return false;
    }
    return nativeFileSystem().deleteFile(backup.get());
}
