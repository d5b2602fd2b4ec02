/*
 * Turns error numbers into the file system's result codes and into text for the user. toResult and
 * textOf both know the common errno values, while the negative codes have meaning only on the text
 * side. textOf looks for a fixed translated text first and otherwise falls back on the system's
 * description.
 */
#include "files/detail/FileErrors.h"

#include "files/filesystem/FNFileSystem.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"
#include "platform/NativeFiles.h"

#include <cerrno>
#include <cstring>

namespace Files::detail::FileErrors {

namespace {

// These objects last as long as the program, so knownText can hand out pointers to them.
const TranslatedString noErrorText(u"No error occurred.");
const TranslatedString ioErrorText(u"A reading/writing error occurred. This disk is not working normaly.");
const TranslatedString notFoundText(u"The file/folder could not be found at this location.");
const TranslatedString nameTooLongText(u"This name is too long.");
const TranslatedString diskFullText(u"This disk is full.");
const TranslatedString readOnlyText(u"This disk is read only.");
const TranslatedString notAllowedText(u"This operation is not allowed.");
const TranslatedString unexpectedText(u"An unexpected error occurred. The system's description is: ");

// Negative values are the old file manager's codes.
const TranslatedString* knownText(std::int32_t error)
{
    switch (error) {
    case 0:
    case -39:
        return &noErrorText;
    case EIO:
    case -36:
    case -38:
        return &ioErrorText;
    case ENOENT:
    case -43:
    case -35:
        return &notFoundText;
    case ENAMETOOLONG:
        return &nameTooLongText;
    case ENOSPC:
    case -34:
    case -33:
        return &diskFullText;
    case EROFS:
    case -44:
        return &readOnlyText;
    case EPERM:
    case EACCES:
    case -61:
    case -54:
    case -46:
    case -45:
        return &notAllowedText;
    // Null tells textOf to compose a text from the system's description.
    default:
        return nullptr;
    }
}

} // namespace

std::int32_t toResult(std::int32_t error)
{
    switch (error) {
    case 0:
        return 0;
    // Both permission errors give one result, so callers cannot tell them apart afterwards.
    case EPERM:
    case EACCES:
        return FNFileSystem::kErrorNotPermitted;
    case ENOENT:
        return FNFileSystem::kErrorNotFound;
    case EIO:
        return FNFileSystem::kErrorIO;
    case ENOSPC:
        return FNFileSystem::kErrorDiskFull;
    case EROFS:
        return FNFileSystem::kErrorReadOnly;
    case ENAMETOOLONG:
        return FNFileSystem::kErrorNameTooLong;
    // Negative codes end here too: -43 has a text in knownText but gives kErrorOther.
    default:
        return FNFileSystem::kErrorOther;
    }
}

// The answer is the caller's own string, its old content replaced, so the call can be used within
// an expression.
String& textOf(std::int32_t error, String& text)
{
    if (const TranslatedString* known = knownText(error)) {
        text.assign(known->get());
        return text;
    }
    text.assign(unexpectedText.get());
    // Only positive values are errno numbers the system can describe; an unknown negative code
    // gets the opening sentence alone.
    if (error > 0) {
        char description[256] = {};
        // This form of strerror_r returns the message, which may be a fixed string outside the
        // buffer. The returned pointer must therefore be used, as description may stay empty.
        const char* message = ::strerror_r(error, description, sizeof description);
        text.append((Platform::errorName(error) + " (" + message + ")").c_str());
    }
    return text;
}

} // namespace Files::detail::FileErrors
