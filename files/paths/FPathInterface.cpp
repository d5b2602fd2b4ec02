/*
 * Exposes a path as IPath2: calls check or convert their arguments where needed, run the matching
 * method of the path that holds this view and answer with a result code. Texts leave through
 * copyText. The code often says only that the call was made: ascend and makeUnique return
 * kResultOk even when the path reports false.
 */
#include "files/paths/FPath.h"

#include "files/paths/FileTypeRecord.h"

#include <span>

// The IPath2 side of FPath.

namespace {

constexpr std::int32_t kLongestInterfaceExtension = 31;

ResultCode copyText(const ConstString& text, char16_t* buffer)
{
    if (!buffer)
        return kInvalidArgument;
    buffer[0] = 0;
    // The span claims kTextCapacity units whatever the length of the text, so callers must pass a
    // buffer of at least that size even for a short name.
    text.copyTo16(std::span(buffer, IPath2::kTextCapacity));
    return kResultOk;
}

std::int16_t interfaceKind(std::int32_t kind)
{
    // The range is tested before narrowing: 65537 becomes kFile here, whereas casting first would
    // turn it into 1, a folder.
    return kind >= FPath::kFile && kind <= FPath::kPackage ? std::int16_t(kind) : FPath::kFile;
}

} // namespace

ResultCode FPath::Interface::queryInterface(const TUID& iid, void** object)
{
    return m_path.queryInterface(iid, object);
}

std::uint32_t FPath::Interface::addRef()
{
    return m_path.addRef();
}

std::uint32_t FPath::Interface::release()
{
    return m_path.release();
}

ResultCode FPath::Interface::getFullPath(char16_t* buffer)
{
    String full;
    m_path.getFullPath(full);
    return copyText(full, buffer);
}

ResultCode FPath::Interface::setFullPath(const char16_t* text, std::int32_t kind)
{
    m_path.setFullPathFromInterface(text, kind);
    return kResultOk;
}

ResultCode FPath::Interface::setName(const char16_t* name)
{
    m_path.setName(name);
    return kResultOk;
}

ResultCode FPath::Interface::getName(char16_t* buffer)
{
    return copyText(m_path.getName(), buffer);
}

ResultCode FPath::Interface::getFolder(char16_t* buffer)
{
    return copyText(m_path.getFolder(), buffer);
}

ResultCode FPath::Interface::getPathType(std::int32_t* kind)
{
    if (!kind)
        return kInvalidArgument;
    *kind = m_path.isFile() ? kFile : m_path.isFolder() ? kFolder : m_path.isLink() ? kLink : kPackage;
    return kResultOk;
}

ResultCode FPath::Interface::descend(const char16_t* name, std::int32_t kind)
{
    m_path.descend(name, interfaceKind(kind));
    return kResultOk;
}

ResultCode FPath::Interface::ascend()
{
    static_cast<void>(m_path.ascend());
    return kResultOk;
}

ResultCode FPath::Interface::getFileType(FileTypeRecord* record)
{
    if (!record)
        return kInvalidArgument;
    // getFileType may first determine a type that is not set, so this read can change the path.
    m_path.getFileType().toRecord(*record);
    return kResultOk;
}

ResultCode FPath::Interface::setFileType(const FileTypeRecord* record)
{
    if (!record)
        return kInvalidArgument;
    FFileType type;
    type.fromRecord(*record);
    m_path.setFileType(type);
    return kResultOk;
}

ResultCode FPath::Interface::makeUnique()
{
    static_cast<void>(m_path.makeUnique(nullptr));
    return kResultOk;
}

ResultCode FPath::Interface::clone(IPath2** copy)
{
    if (!copy)
        return kInvalidArgument;
    *copy = nullptr;
    // The caller gets its own reference from the query, as made drops its one on return. A failed
    // copy shows only as a null *copy.
    IPtr<CmObject> made = m_path.clone();
    if (made)
        static_cast<void>(made->queryInterface(IPath2::iid, reinterpret_cast<void**>(copy)));
    return kResultOk;
}

ResultCode FPath::Interface::addTypeExtension(bool replace)
{
    m_path.addTypeExtension(replace);
    return kResultOk;
}

ResultCode FPath::Interface::getExtension(char16_t* buffer)
{
    String extension;
    // A null buffer gives kResultFalse here, not kInvalidArgument. An extension of 31 units still
    // passes, one of 32 does not.
    if (!buffer || !m_path.getExtension(extension) || extension.length() > kLongestInterfaceExtension)
        return kResultFalse;
    return copyText(extension, buffer);
}

ResultCode FPath::Interface::getNameWithoutExtension(char16_t* buffer)
{
    String stem;
    // With false a set type is ignored: photo.jpg with a txt type still yields photo.
    static_cast<void>(m_path.getNameWithoutExtension(stem, false));
    return copyText(stem, buffer);
}
