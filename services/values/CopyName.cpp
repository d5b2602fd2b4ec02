#include "services/values/CopyName.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"

namespace {

// The source carries the context "Noun" for translators, which an untranslated text must not show.
const TranslatedString copyWord(u"Copy{{Noun}}");

// The translation of the word, or its English without the context mark.
String copyWordText()
{
    String word(copyWord.get());
    const std::int32_t mark = word.findNext(0, ConstString(u"{{"));
    if (mark >= 0 && word.endsWith(ConstString(u"}}")))
        word.remove(mark);
    return word;
}

} // namespace

void makeCopyName(String& name)
{
    const String word = copyWordText();
    if (!name.contains(word)) {
        name.append(u' ');
        name.append(word);
        return;
    }
    static_cast<void>(name.incrementTrailingNumber(0, u' ', 2, false)); // false only past the number range
}
