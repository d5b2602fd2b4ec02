/*
 * Moves variants to and from two outside forms: the tagged AttributeVariant record and named
 * entries in an attribute set. The kind selects the setter or the entry in each direction.
 * Ownership is settled on every path: texts read in become owned copies, and object references are
 * counted for the variant that keeps them. Restoring relies on the type word, which is stored
 * first and checked before any value is read.
 */
#include "objects/CmVariant.h"

#include "core/text/AttributeVariant.h"
#include "core/text/String.h"
#include "objects/CmContainer.h"
#include "objects/IAttributeSet.h"
#include "objects/detail/TextCopy.h"

#include <limits>

using Objects::detail::copyOfText;

namespace {

// These names are the stored format, shared by storeAttributes and restoreAttributes. Both text
// widths use "str", so only the type word tells them apart.
constexpr const char* kTypeName = "type";
constexpr const char* kObjectName = "obj";
constexpr const char* kFloatName = "fValue";
constexpr const char* kTextName = "str";
constexpr const char* kIntegerName = "lValue";

// A type word read from outside: at most one kind bit and nothing but kOwned beside it.
bool isTypeWord(std::int64_t type)
{
    // The range is checked before the cast, which would otherwise cut 65536 down to 0 and let it
    // pass as another type.
    if (type < 0 || type > std::numeric_limits<std::uint16_t>::max())
        return false;
    // Comparing whole values instead of testing bits rejects a word that combines two kinds.
    const auto kind = static_cast<std::uint16_t>(type & ~CmVariant::kOwned);
    return kind == CmVariant::kEmpty || kind == CmVariant::kInteger || kind == CmVariant::kObject
        || kind == CmVariant::kFloat || kind == CmVariant::kText8 || kind == CmVariant::kText16;
}

} // namespace

void CmVariant::fromTaggedValue(const AttributeVariant& record)
{
    switch (record.getKind()) {
    case AttributeVariant::kInteger:
        setInt(record.getInt());
        break;
    case AttributeVariant::kFloat:
        setFloat(record.getFloat());
        break;
    case AttributeVariant::kText8:
        setString(record.getText8(), true);
        break;
    case AttributeVariant::kText16:
        setWideString(record.getText16(), true);
        break;
    case AttributeVariant::kObject:
        setObject(record.getObject());
        // The record's own reference is not handed over; the variant takes one of its own.
        if (record.isOwner() && !isOwned() && m_value.object) {
            // The reference and the flag go together: kOwned records that the variant holds a
            // reference. The isOwned() test above avoids taking a second one.
            m_value.object->addRef();
            m_type |= kOwned;
        }
        break;
    default:
        clear();
    }
}

void CmVariant::toTaggedValue(AttributeVariant& record) const
{
    // Read before clear(), because the record's earlier ownership decides below between handing it
    // a copy and lending it the variant's own pointer.
    const bool owning = record.isOwner();
    record.clear();
    switch (getKind()) {
    case kInteger:
        record.setInt(getInt());
        break;
    case kFloat:
        record.setFloat(getFloat());
        break;
    case kText8:
        // Without a copy, either because the record does not own or because copyOfText gave null,
        // the variant's pointer is passed as it is.
        if (char* copy = owning ? copyOfText(m_value.text8) : nullptr)
            record.adoptText(copy);
        else
            record.setText(m_value.text8);
        break;
    case kText16:
        if (char16_t* copy = owning ? copyOfText(m_value.text16) : nullptr)
            record.adoptText(copy);
        else
            record.setText(m_value.text16);
        break;
    case kObject:
        if (owning && m_value.object)
            record.holdObject(IPtr<FUnknown>(m_value.object));
        else
            record.setObject(m_value.object);
        break;
    // An empty variant leaves the record as clear() made it.
    default:
        break;
    }
}

// Differs from toTaggedValue in having no earlier ownership to follow: texts are set without a
// copy, while an object is always passed to holdObject.
AttributeVariant CmVariant::toNewTaggedValue() const
{
    AttributeVariant record;
    switch (getKind()) {
    case kInteger:
        record.setInt(getInt());
        break;
    case kFloat:
        record.setFloat(getFloat());
        break;
    case kText8:
        record.setText(m_value.text8);
        break;
    case kText16:
        record.setText(m_value.text16);
        break;
    case kObject:
        record.holdObject(IPtr<FUnknown>(m_value.object));
        break;
    default:
        break;
    }
    return record;
}

bool CmVariant::storeAttributes(IAttributeSet& attributes) const
{
    // The whole type word is written, including kOwned; restoreAttributes masks that bit out and
    // settles ownership anew.
    if (!attributes.setInt(kTypeName, m_type, 0))
        return false;
    switch (getKind()) {
    case kObject:
        return attributes.setObject(kObjectName, m_value.object, Ownership::Share);
    case kFloat:
        return attributes.setFloat(kFloatName, m_value.number);
    case kText8:
        return attributes.setText(kTextName, ConstString(m_value.text8));
    case kText16:
        return attributes.setText(kTextName, ConstString(m_value.text16));
    // Covers the empty kind as well as integers.
    default:
        return attributes.setInt(kIntegerName, m_value.integer, 0);
    }
}

bool CmVariant::restoreAttributes(IAttributeSet& attributes)
{
    // Clearing first means that a missing or invalid type word leaves a cleared variant along with
    // the false result.
    clear();
    std::int64_t type = 0;
    if (!attributes.getInt(kTypeName, type) || !isTypeWord(type))
        return false;
    const auto kind = static_cast<std::uint16_t>(type & ~kOwned);
    String text;
    switch (kind) {
    case kObject:
        // take() releases the reference from the smart pointer, and true makes the variant its
        // owner, so the count stays balanced.
        setObjectPointer(attributes.getObject(kObjectName, nullptr).take(), true);
        break;
    case kFloat: {
        double value = 0;
        // A missing number reads as 0 and is not a failure; only the type word decides the return
        // value.
        setFloat(attributes.getFloat(kFloatName, value) ? value : 0);
        break;
    }
    case kText8:
        if (attributes.getText(kTextName, text))
            setString(text.text8(), true);
        else
            setText8(nullptr, false);
        break;
    case kText16:
        if (attributes.getText(kTextName, text))
            setWideString(text.text16(), true);
        else
            setText16(nullptr, false);
        break;
    default: {
        std::int64_t value = 0;
        static_cast<void>(attributes.getInt(kIntegerName, value));
        clear();
        // Set directly so that an empty variant comes back as empty, which setInt would turn into
        // an integer. The word is stored without kOwned, as neither kind has anything to release.
        m_type = kind;
        m_value.integer = value;
    }
    }
    return true;
}
