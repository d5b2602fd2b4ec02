/*
 * Builds paths below the preferences folder or the bundle contents from plain names. The three
 * public functions differ only in folder, kind and whether folders may be made; typedPath does the
 * work. An empty pointer means that the name was refused or the folder could not be set, so
 * callers must test the result.
 */
#include "attributes/detail/PreferencePaths.h"

#include "files/paths/FFileType.h"

#include <string_view>

namespace Attributes::detail::PreferencePaths {

namespace {

IPtr<FNPath> typedPath(const char16_t* name, FNPath::WellKnownFolder folder, const FFileType& type,
    const char16_t* subfolder, std::int16_t kind, MakeFolders makeFolders)
{
    // A null subfolder means none, but an empty one is refused like an empty name.
    if (!isSafeName(name) || (subfolder && !isSafeName(subfolder)))
        return {};
    auto path = makeObject<FNPath>(kind);
    path->setName(name);
    if (!path->setWellKnownFolder(folder, subfolder, makeFolders == MakeFolders::Yes) || path->getFolder().isEmpty())
        return {};
    // Folders skip this step, so the type passed for them has no effect.
    if (kind == FPath::kFile) {
        path->setFileType(type);
        path->addTypeExtension(false);
    }
    return path;
}

} // namespace

bool isSafeName(const char16_t* name)
{
    if (!name || *name == 0)
        return false;
    const std::u16string_view text(name);
    // Separators and two dots in a row are refused anywhere in the name, which keeps it to a
    // single path component; this also turns down a harmless name such as "a..b".
    return text.find_first_of(u"/\\") == std::u16string_view::npos && text.find(u"..") == std::u16string_view::npos;
}

IPtr<FNPath> inPreferences(
    const char16_t* name, const FFileType& type, const char16_t* subfolder, MakeFolders makeFolders)
{
    return typedPath(name, FNPath::WellKnownFolder::Preferences, type, subfolder, FPath::kFile, makeFolders);
}

IPtr<FNPath> folderInPreferences(const char16_t* name)
{
    return typedPath(
        name, FNPath::WellKnownFolder::Preferences, FFileType(), nullptr, FPath::kFolder, MakeFolders::Yes);
}

IPtr<FNPath> inBundle(const char16_t* name, const FFileType& type)
{
    return typedPath(name, FNPath::WellKnownFolder::BundleContents, type, nullptr, FPath::kFile, MakeFolders::No);
}

} // namespace Attributes::detail::PreferencePaths
