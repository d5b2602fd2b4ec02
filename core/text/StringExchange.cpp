/*
 * Carries text between a string and variants, attribute sets and the string interfaces, choosing
 * the 8-bit or 16-bit call by the width in hand. Attribute access goes through a temporary
 * variant, so it shares the conversion rules of fromVariant and toVariant.
 */
#include "core/text/String.h"

#include "core/base/IPtr.h"
#include "core/text/AttributeVariant.h"
#include "core/text/IAttributes.h"
#include "core/text/IString.h"
#include "core/text/IStringResult.h"

// Text handed to and taken from value records, attribute sets and string interfaces.

String::String(const AttributeVariant& variant)
{
    // Numbers are written in the string's current width, so setting it first makes them 16-bit.
    // Text values bring their own width.
    setWide(true);
    static_cast<void>(fromVariant(variant));
}

String::String(IString& source)
{
    if (source.isWide())
        assign(source.text16());
    else
        assign(source.text8());
}

bool String::fromVariant(const AttributeVariant& variant)
{
    switch (variant.getKind()) {
    case AttributeVariant::kInteger:
        fromInt64(variant.getInt());
        return true;
    case AttributeVariant::kFloat:
        fromDouble(variant.getFloat());
        return true;
    case AttributeVariant::kText8:
        assign(variant.getText8());
        return true;
    case AttributeVariant::kText16:
        assign(variant.getText16());
        return true;
    default:
        // A kind without a text form empties the string and reports failure.
        remove(0, -1);
        return false;
    }
}

void String::takeToVariant(AttributeVariant& variant)
{
    if (m_text == nullptr) {
        toVariant(variant);
        return;
    }
    // The width must be read before the buffer is detached, because the untyped pointer no longer
    // tells which cast is right.
    const bool wide = isWide();
    void* buffer = detachBuffer();
    if (wide)
        variant.adoptText(static_cast<char16_t*>(buffer));
    else
        variant.adoptText(static_cast<char*>(buffer));
}

bool String::readFromAttributes(IAttributes& attributes, const char* key)
{
    AttributeVariant value;
    // If the key cannot be read, fromVariant does not run and the old text stays.
    return attributes.get(key, value) == kResultOk && fromVariant(value);
}

bool String::writeToAttributes(IAttributes& attributes, const char* key) const
{
    AttributeVariant value;
    toVariant(value);
    return attributes.set(key, value) == kResultOk;
}

void String::passToResult(IStringResult& receiver) const
{
    if (!isWide()) {
        receiver.setText(storedText8());
        return;
    }
    // A receiver that also offers IString gets 16-bit text unconverted.
    if (const auto holder = queryAs<IString>(&receiver)) {
        holder->setText16(storedText16());
        return;
    }
    // This method is const, so a copy is narrowed. Its text is passed on only if the conversion
    // succeeded and left it 8-bit.
    String narrow(*this);
    receiver.setText(narrow.convertTo8Bit(CodePage::System) && !narrow.isWide() ? narrow.text8() : "");
}

void String::passToString(IString& receiver) const
{
    if (isWide())
        receiver.setText16(storedText16());
    else
        receiver.setText8(storedText8());
}
