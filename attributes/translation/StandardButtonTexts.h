/*
 * Defines the common button labels as shared constants, each built from its English text.
 */
#pragma once

#include "core/text/TranslatedString.h"

// The button texts every dialog and value text shares, translated once on first use.
namespace StandardButtonTexts {

// Being inline, each constant is one object per linked module, however many sources include this
// header.
inline const TranslatedString yes { u"Yes" };
inline const TranslatedString no { u"No" };
inline const TranslatedString cancel { u"Cancel" };
inline const TranslatedString ok { u"OK" };
// The plain word is a C++ keyword and cannot be a name; deleteText has its suffix for the same
// reason.
inline const TranslatedString continueText { u"Continue" };
inline const TranslatedString save { u"Save" };
inline const TranslatedString dontSave { u"Don't Save" };
inline const TranslatedString apply { u"Apply" };
inline const TranslatedString reset { u"Reset" };
inline const TranslatedString replace { u"Replace" };
inline const TranslatedString deleteText { u"Delete" };
inline const TranslatedString remove { u"Remove" };
inline const TranslatedString selectAll { u"Select All" };
inline const TranslatedString selectNone { u"Select None" };

} // namespace StandardButtonTexts
