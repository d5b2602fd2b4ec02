/*
 * Classifies single characters and converts their case, in an 8-bit and a 16-bit overload, without
 * shared state. The conversions are the base: the 16-bit ones pass units below 0x80 to the 8-bit
 * ones and the rest to the platform, and the case tests compare a character with its converted
 * form.
 */
#include "core/text/ConstString.h"

#include "platform/Unicode.h"

// 8-bit characters follow the C locale whatever the process locale is: a byte's meaning depends on
// a code page the character does not carry, so only ASCII has case and white space here.

char ConstString::toLowerChar(char character)
{
    return (character >= 'A' && character <= 'Z') ? char(character + 32) : character;
}

char16_t ConstString::toLowerChar(char16_t character)
{
    // Below 0x80 both widths follow one rule, so u'A' (65) becomes 65 + 32 = 97, u'a', and the
    // cast to char loses nothing.
    if (character < 0x80)
        return char16_t(toLowerChar(char(character)));
    return Platform::toLowerCaseUnit(character);
}

char ConstString::toUpperChar(char character)
{
    return (character >= 'a' && character <= 'z') ? char(character - 32) : character;
}

char16_t ConstString::toUpperChar(char16_t character)
{
    if (character < 0x80)
        return char16_t(toUpperChar(char(character)));
    return Platform::toUpperCaseUnit(character);
}

bool ConstString::isSpaceChar(char character)
{
    switch (character) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

bool ConstString::isSpaceChar(char16_t character)
{
    return character == 0x0020 || character == 0x00A0 || (character >= 0x2002 && character <= 0x200B)
        || character == 0x202F || character == 0x205F || character == 0x3000;
}

bool ConstString::isAlphaChar(char character)
{
    // Where char is signed, byte 0xE9 is -23 and would turn into 0xFFE9 as a 16-bit unit; the cast
    // keeps it 0xE9.
    return Platform::isLetter(static_cast<unsigned char>(character));
}

bool ConstString::isAlphaChar(char16_t character)
{
    return Platform::isLetter(character);
}

bool ConstString::isAlnumChar(char character)
{
    return Platform::isLetterOrDigit(static_cast<unsigned char>(character));
}

bool ConstString::isAlnumChar(char16_t character)
{
    return Platform::isLetterOrDigit(character);
}

bool ConstString::isDigitChar(char character)
{
    return character >= '0' && character <= '9';
}

bool ConstString::isDigitChar(char16_t character)
{
    return character >= u'0' && character <= u'9';
}

bool ConstString::isAsciiChar(char character)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would pass
    // the test.
    return static_cast<unsigned char>(character) < 0x80;
}

bool ConstString::isAsciiChar(char16_t character)
{
    return character < 0x80;
}

bool ConstString::isUpperCaseChar(char character)
{
    // Characters without case pass as well, since conversion leaves them alone: '5' counts as both
    // upper and lower case.
    return character == toUpperChar(character);
}

bool ConstString::isUpperCaseChar(char16_t character)
{
    return character == toUpperChar(character);
}

bool ConstString::isLowerCaseChar(char character)
{
    return character == toLowerChar(character);
}

bool ConstString::isLowerCaseChar(char16_t character)
{
    return character == toLowerChar(character);
}
