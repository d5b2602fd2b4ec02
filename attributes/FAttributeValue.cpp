/*
 * Holds one value of changing kind and governs who owns it. The flag word m_flags combines the
 * kind, the ownership bits, the text width and the entry marks, while the integer, the float and
 * the pointer share one storage. Setters go through replace(), which releases the old value by its
 * old flags before the new ones are set. The ownership bits decide what copying and releasing do.
 * Archive records start with the flag word, and a value read back gets its ownership from the
 * reader instead of the stream.
 */
#include "attributes/FAttributeValue.h"

#include "core/base/ICopyable.h"
#include "core/streaming/FStreamer.h"
#include "core/text/ConstString.h"
#include "files/archives/FArchive.h"
#include "objects/CmDelegatingUnknown.h"
#include "objects/CmString.h"
#include "objects/IObjectArchive.h"

const MetaClass FAttributeValue::kMetaClass(
    "FAttributeValue", &createCmObject<FAttributeValue>, nullptr, &CmObject::kMetaClass);

namespace {

// Returns false so that a read can end in "|| shortRead(archive)". The reported kStreamFailure
// makes AttributeList::read stop.
bool shortRead(IObjectArchive& archive)
{
    archive.reportError(FArchive::kStreamFailure);
    return false;
}

// For objects and interfaces only. For text kShared means the opposite: the characters are
// borrowed and nothing is to be released.
bool holdsReference(std::uint16_t flags)
{
    return (flags & FAttributeValue::kOwnershipBits) != 0;
}

} // namespace

FAttributeValue::FAttributeValue(const FAttributeValue& other)
    : CmObject()
{
    copyValueOf(other);
}

FAttributeValue::~FAttributeValue()
{
    releaseValue();
}

// Overwrites the members without releasing anything, so it may run only on a value that holds
// nothing, as in the copy constructor. The entry marks are copied too.
void FAttributeValue::copyValueOf(const FAttributeValue& other)
{
    m_flags = other.m_flags;
    // This carries over whichever member is in use; the cases below then repair pointers that need
    // a reference or a copy of their own.
    m_int = other.m_int;
    switch (other.getKind()) {
    case kObject:
        if (!m_pointer)
            break;
        // An adopted object is cloned, a shared one gains a reference, and one without ownership
        // bits is just pointed to by both values.
        if (m_flags & kAdopted)
            m_pointer = static_cast<CmObject*>(m_pointer)->clone().take();
        else if (m_flags & kShared)
            static_cast<CmObject*>(m_pointer)->addRef();
        break;
    case kUnknown: {
        auto* unknown = static_cast<FUnknown*>(m_pointer);
        if (!unknown || !holdsReference(m_flags))
            break;
        // An adopted interface is copied if it can be; the copy's reference then belongs to this
        // value.
        if (m_flags & kAdopted)
            if (const auto copyable = queryAs<ICopyable>(unknown))
                if (FUnknown* copy = copyable->copy()) {
                    m_pointer = copy;
                    break;
                }
        unknown->addRef();
        // Without a copy both values refer to one instance, so this one becomes kShared instead of
        // kAdopted, and copies made from it will share as well.
        if (m_flags & kAdopted)
            m_flags = std::uint16_t((m_flags & ~kOwnershipBits) | kShared);
        break;
    }
    case kText:
        // Owned text is duplicated. Borrowed text keeps the caller's pointer, so the caller's
        // characters must outlive the copy too.
        if (!(m_flags & kShared) && m_pointer)
            m_pointer = new CmString(*static_cast<const CmString*>(other.m_pointer));
        break;
    default:
        break;
    }
}

// Drops what the value owns but leaves m_flags as it is, so replace() must set new flags
// afterwards.
void FAttributeValue::releaseValue()
{
    switch (getKind()) {
    case kObject:
        if (holdsReference(m_flags) && m_pointer)
            static_cast<CmObject*>(m_pointer)->release();
        break;
    case kUnknown:
        if (holdsReference(m_flags) && m_pointer)
            static_cast<FUnknown*>(m_pointer)->release();
        break;
    case kText:
        if (!(m_flags & kShared) && m_pointer)
            static_cast<CmString*>(m_pointer)->release();
        break;
    default:
        break;
    }
    // Zeroing the shared storage also nulls the pointer, so a second call, such as the
    // destructor's after clear(), releases nothing twice.
    m_int = 0;
}

// The order matters: releaseValue() reads kind and ownership from the old flags. Entry marks
// survive, the width bit does not, and the caller stores the new value next.
void FAttributeValue::replace(std::uint16_t kindAndOwnership)
{
    releaseValue();
    m_flags = std::uint16_t((m_flags & kEntryMarks) | kindAndOwnership);
}

void FAttributeValue::setMarks(std::uint16_t marks)
{
    // Bits outside the entry marks are ignored, so a caller cannot alter the kind or the ownership
    // here.
    m_flags = std::uint16_t((m_flags & ~kEntryMarks) | (marks & kEntryMarks));
}

void FAttributeValue::setInt(std::int64_t value)
{
    replace(kInt);
    m_int = value;
}

void FAttributeValue::setFloat(double value)
{
    replace(kFloat);
    m_float = value;
}

void FAttributeValue::setString(const char* text, bool borrow)
{
    if (borrow) {
        replace(kText | kShared);
        m_pointer = const_cast<char*>(text);
        return;
    }
    // An owned string is reused and only its text and flags change; borrowed text must not come
    // this way, as its pointer is no CmString.
    if (getKind() == kText && !(m_flags & kShared) && m_pointer) {
        static_cast<CmString*>(m_pointer)->assign(text);
        // Rebuilding the flags clears a kWide left by earlier wide text.
        m_flags = std::uint16_t((m_flags & kEntryMarks) | kText);
        return;
    }
    replace(kText);
    m_pointer = new CmString(text);
}

void FAttributeValue::setWideString(const char16_t* text, bool borrow)
{
    if (borrow) {
        replace(kText | kShared | kWide);
        m_pointer = const_cast<char16_t*>(text);
        return;
    }
    if (getKind() == kText && !(m_flags & kShared) && m_pointer) {
        static_cast<CmString*>(m_pointer)->assign(text);
        m_flags = std::uint16_t((m_flags & kEntryMarks) | kText | kWide);
        return;
    }
    replace(kText | kWide);
    m_pointer = new CmString(text);
}

// With kAdopted the caller's reference passes to this value, with kShared one is added, and with
// no bits the caller keeps the object alive.
void FAttributeValue::setObject(CmObject* object, std::uint16_t ownership)
{
    ownership &= kOwnershipBits;
    if (getKind() == kObject && m_pointer == object && object) {
        // The same object again: one reference at most, and none of the caller's left over.
        if (holdsReference(m_flags)) {
            if (ownership & kAdopted)
                object->release();
        } else if (ownership) {
            if (ownership & kShared)
                object->addRef();
            // The value held no reference before; an adopted one is simply taken over, so just its
            // bit is recorded.
            m_flags |= ownership;
        }
        return;
    }
    replace(std::uint16_t(kObject | ownership));
    m_pointer = object;
    if (object && (ownership & kShared))
        object->addRef();
}

// Follows the same reference rules as setObject(); "the same" here means an equal interface
// pointer.
void FAttributeValue::setUnknown(FUnknown* unknown, std::uint16_t ownership)
{
    ownership &= kOwnershipBits;
    if (getKind() == kUnknown && m_pointer == unknown && unknown) {
        if (holdsReference(m_flags)) {
            if (ownership & kAdopted)
                unknown->release();
        } else if (ownership) {
            if (ownership & kShared)
                unknown->addRef();
            m_flags |= ownership;
        }
        return;
    }
    replace(std::uint16_t(kUnknown | ownership));
    m_pointer = unknown;
    if (unknown && (ownership & kShared))
        unknown->addRef();
}

void FAttributeValue::setPointer(void* pointer)
{
    replace(kPointer);
    m_pointer = pointer;
}

// The kind and marks stay, so a cleared integer is still an integer and reads as 0, and a cleared
// object reads as null.
void FAttributeValue::clear()
{
    releaseValue();
}

// Turns borrowed text into an owned copy of the same width. The pointer is passed on before
// replace() nulls m_pointer, and the caller's characters are not freed, so they can still be
// copied.
void FAttributeValue::makeTextOwned()
{
    if (getKind() != kText || !(m_flags & kShared))
        return;
    if (m_flags & kWide)
        setWideString(static_cast<const char16_t*>(m_pointer), false);
    else
        setString(static_cast<const char*>(m_pointer), false);
}

// Finds the string in owned text or in an object value that is a CmString. Borrowed text gives
// null, so callers deal with that first.
CmString* FAttributeValue::getStringObject() const
{
    if (getKind() == kText && !(m_flags & kShared))
        return static_cast<CmString*>(m_pointer);
    if (getKind() == kObject)
        return castObject<CmString>(static_cast<CmObject*>(m_pointer));
    return nullptr;
}

const void* FAttributeValue::getBorrowedText() const
{
    return getKind() == kText && (m_flags & kShared) ? m_pointer : nullptr;
}

bool FAttributeValue::isWideString() const
{
    // A raw pointer does not show its width, so for borrowed text kWide is the only record of it.
    if (getKind() == kText && (m_flags & kShared))
        return (m_flags & kWide) != 0;
    const CmString* string = getStringObject();
    return string && string->isWide();
}

// Borrowed text of the right width is returned as the caller's own pointer. In the other width it
// first becomes an owned string, which can supply both; this is why the method is not const, and
// from then on the caller's characters are no longer used.
const char* FAttributeValue::getString()
{
    if (getKind() == kText && (m_flags & kShared)) {
        if (!(m_flags & kWide))
            return static_cast<const char*>(m_pointer);
        makeTextOwned();
    }
    CmString* string = getStringObject();
    return string ? string->text8() : nullptr;
}

const char16_t* FAttributeValue::getWideString()
{
    if (getKind() == kText && (m_flags & kShared)) {
        if (m_flags & kWide)
            return static_cast<const char16_t*>(m_pointer);
        makeTextOwned();
    }
    CmString* string = getStringObject();
    return string ? string->text16() : nullptr;
}

// Text is scanned for a number and gives 0 if that fails. The number kinds do not convert into
// each other: a stored float 3.5 reads as 0 here, and a stored integer 5 reads as 0.0 from
// getFloat().
std::int64_t FAttributeValue::getInt() const
{
    if (getKind() == kInt)
        return m_int;
    std::int64_t value = 0;
    if (const void* borrowed = getBorrowedText()) {
        // Wrapping the borrowed characters allows a scan without making them owned, which keeps
        // this method const.
        const ConstString text = (m_flags & kWide) ? ConstString(static_cast<const char16_t*>(borrowed))
                                                   : ConstString(static_cast<const char*>(borrowed));
        return text.scanInt64(value, 0, true) ? value : 0;
    }
    const CmString* string = getStringObject();
    return string && string->scanInt64(value, 0, true) ? value : 0;
}

double FAttributeValue::getFloat() const
{
    if (getKind() == kFloat)
        return m_float;
    double value = 0.0;
    if (const void* borrowed = getBorrowedText()) {
        const ConstString text = (m_flags & kWide) ? ConstString(static_cast<const char16_t*>(borrowed))
                                                   : ConstString(static_cast<const char*>(borrowed));
        return text.scanFloat(value, 0, true) ? value : 0.0;
    }
    const CmString* string = getStringObject();
    return string && string->scanFloat(value, 0, true) ? value : 0.0;
}

void* FAttributeValue::getPointer() const
{
    return getKind() == kPointer ? m_pointer : nullptr;
}

CmObject* FAttributeValue::getObject() const
{
    return getKind() == kObject ? static_cast<CmObject*>(m_pointer) : nullptr;
}

FUnknown* FAttributeValue::getUnknown() const
{
    return getKind() == kUnknown ? static_cast<FUnknown*>(m_pointer) : nullptr;
}

bool FAttributeValue::writeValue(IObjectArchive& archive) const
{
    // The flag word goes out before the value is known to be writable, so a failure leaves an
    // incomplete record behind.
    if (!archive.getStreamer().writeUInt16(m_flags))
        return false;
    bool written = false;
    if (m_flags & kObject) {
        // The reader derives the same argument from kUnshared in the flag word, so both sides
        // treat the object alike.
        written = archive.writeObject(static_cast<CmObject*>(m_pointer), !(m_flags & kUnshared));
    } else if (m_flags & kUnknown) {
        const CmDelegatingUnknown wrapper(static_cast<FUnknown*>(m_pointer), nullptr);
        written = wrapper.writeTo(archive);
    } else if (m_flags & kText) {
        // Borrowed text is refused; call makeTextOwned() first if it is to be archived.
        written = !(m_flags & kShared) && archive.writeObject(static_cast<CmString*>(m_pointer), true);
    } else if (m_flags & kInt) {
        written = archive.getStreamer().writeInt64(m_int);
    } else if (m_flags & kFloat) {
        written = archive.getStreamer().writeDouble(m_float);
    }
    // Raw pointers and values without a kind match no branch and end here as false.
    return written && archive.checkStream() == 0;
}

bool FAttributeValue::readValue(IObjectArchive& archive)
{
    // Done first, so an early return below leaves an empty value instead of a stale pointer.
    releaseValue();
    std::uint16_t flags = 0;
    if (!archive.getStreamer().readUInt16(flags)) {
        archive.reportError(FArchive::kBadValue);
        return false;
    }
    // Whatever the stream says, what is read here is owned here.
    const std::uint16_t marks = flags & kEntryMarks;
    if (flags & kObject) {
        // Only the entry marks are taken from the stream. A null object is accepted as long as the
        // archive reports no error, unlike null text.
        m_flags = std::uint16_t(marks | kObject | kAdopted);
        m_pointer = archive.readObject("CmObject", !(flags & kUnshared)).take();
        return archive.checkStream() == 0;
    }
    if (flags & kUnknown) {
        // Setting the flags before the pointer is harmless, as releaseValue() left the pointer
        // null for the early return.
        m_flags = std::uint16_t(marks | kUnknown | kShared);
        const auto wrapper = makeObject<CmDelegatingUnknown>();
        if (!wrapper->readFrom(archive) || !wrapper->getInstance())
            return false;
        m_pointer = wrapper->getInstance();
        // The wrapper goes away at the end of this block, so the value needs a reference of its
        // own.
        wrapper->getInstance()->addRef();
        return true;
    }
    if (flags & kText) {
        auto string = archive.readObject("CmString", true);
        if (!string || archive.checkStream() != 0)
            return false;
        auto* text = static_cast<CmString*>(string.take());
        // The width comes from the string itself, and kShared is dropped; if it were kept, the
        // CmString would be taken for raw borrowed characters.
        m_flags = std::uint16_t(marks | kText | (text->isWide() ? kWide : 0));
        m_pointer = text;
        return true;
    }
    if (flags & kInt) {
        m_flags = std::uint16_t(marks | kInt);
        return archive.getStreamer().readInt64(m_int) || shortRead(archive);
    }
    if (flags & kFloat) {
        m_flags = std::uint16_t(marks | kFloat);
        return archive.getStreamer().readDouble(m_float) || shortRead(archive);
    }
    m_flags = flags;
    // The unknown flags are kept, but a null pointer ensures that nothing is released for them.
    m_pointer = nullptr;
    // Without a kind the record's length is unknown and the next one cannot be found, so kBadValue
    // makes AttributeList::read stop instead of passing over it.
    archive.reportError(FArchive::kBadValue);
    return false;
}

bool FAttributeValue::readFrom(IObjectArchive& archive)
{
    return readValue(archive);
}

bool FAttributeValue::writeTo(IObjectArchive& archive) const
{
    return writeValue(archive);
}

IPtr<CmObject> FAttributeValue::clone() const
{
    // The copy constructor applies the ownership rules, and adopt() takes over the new object's
    // first reference.
    return adopt<CmObject>(new FAttributeValue(*this));
}
