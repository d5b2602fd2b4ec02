/*
 * Translates between entity names and single bytes in both directions from one constant table.
 * Reading scans the rows for a name and takes the code from the column asked for; writing uses the
 * byte as an index into a 256-slot map derived from the same rows. The directions are not
 * symmetric: a row that is not writable is understood on reading but leaves its byte without a
 * name on writing. Nothing here changes at run time, so lookups need no lock.
 */
#include "attributes/detail/XmlEntities.h"

namespace Attributes::detail {

namespace {

// The columns are name, Mac OS Roman code, ISO 8859-1 code and writable. The codes agree for the
// ASCII rows and mostly part after them: "Auml" is 0x80 in the first and 0xC4 in the second. Names
// differ by case, as "Agrave" (0xCB) and "agrave" (0x88) do. A new row needs kXmlEntityCount
// raised with it: too many rows do not compile, while too few leave rows with an empty name and
// zero codes at the end.
constexpr std::array<XmlEntity, kXmlEntityCount> kEntities { {
    { "quot", 0x22, 0x22, true },
    { "amp", 0x26, 0x26, true },
    { "lt", 0x3C, 0x3C, true },
    { "gt", 0x3E, 0x3E, true },
    { "bsol", 0x5C, 0x5C, false },
    { "apos", 0x27, 0x27, false },
    { "excl", 0x21, 0x21, false },
    { "num", 0x23, 0x23, false },
    { "dollar", 0x24, 0x24, true },
    { "percnt", 0x25, 0x25, false },
    { "lpar", 0x28, 0x28, false },
    { "rpar", 0x29, 0x29, false },
    { "ast", 0x2A, 0x2A, false },
    { "plus", 0x2B, 0x2B, false },
    { "comma", 0x2C, 0x2C, false },
    { "hyphen", 0x2D, 0x2D, false },
    { "period", 0x2E, 0x2E, false },
    { "sol", 0x2F, 0x2F, false },
    { "colon", 0x3A, 0x3A, false },
    { "semi", 0x3B, 0x3B, false },
    { "equals", 0x3D, 0x3D, false },
    { "quest", 0x3F, 0x3F, false },
    { "commat", 0x40, 0x40, false },
    { "lsqb", 0x5B, 0x5B, false },
    { "rsqb", 0x5D, 0x5D, false },
    { "circ", 0x5E, 0x5E, true },
    { "horbar", 0x5F, 0x5F, false },
    { "grave", 0x60, 0x60, true },
    { "lcub", 0x7B, 0x7B, false },
    { "verbar", 0x7C, 0x7C, false },
    { "rcub", 0x7D, 0x7D, false },
    { "tilde", 0x7E, 0x7E, false },
    { "nl", 0x0A, 0x0A, true },
    { "cr", 0x0D, 0x0D, true },
    { "nbsp", 0xFF, 0xA0, true },
    { "iexcl", 0xC1, 0xA1, false },
    { "cent", 0xA2, 0xA2, false },
    { "pound", 0xA3, 0xA3, false },
    { "curren", 0xDB, 0xA4, false },
    { "yen", 0xB4, 0xA5, false },
    { "brvbar", 0xFF, 0xA6, false },
    { "sect", 0xA4, 0xA7, false },
    { "uml", 0xAC, 0xA8, false },
    { "copy", 0xA9, 0xA9, false },
    { "ordf", 0xBB, 0xAA, false },
    { "laquo", 0xC7, 0xAB, false },
    { "not", 0xC2, 0xAC, false },
    { "reg", 0xA8, 0xAE, false },
    { "macr", 0xF8, 0xAF, false },
    { "deg", 0xA1, 0xB0, false },
    { "plusmn", 0xB1, 0xB1, false },
    { "sup2", 0xFF, 0xB2, false },
    { "sup3", 0xFF, 0xB3, false },
    { "acute", 0xAB, 0xB4, false },
    { "micro", 0xB5, 0xB5, false },
    { "para", 0xA6, 0xB6, false },
    { "middot", 0xE1, 0xB7, false },
    { "cedil", 0xFC, 0xB8, false },
    { "sup1", 0xFF, 0xB9, false },
    { "ordm", 0xBC, 0xBA, false },
    { "raquo", 0xC8, 0xBB, false },
    { "frac14", 0xFF, 0xBC, false },
    { "frac12", 0xFF, 0xBD, false },
    { "half", 0xFF, 0xBD, false },
    { "frac34", 0xFF, 0xBE, false },
    { "iquest", 0xC0, 0xBF, false },
    { "Agrave", 0xCB, 0xC0, false },
    { "Aacute", 0xE7, 0xC1, false },
    { "Acirc", 0xE5, 0xC2, false },
    { "Atilde", 0xCC, 0xC3, false },
    { "Auml", 0x80, 0xC4, false },
    { "Aring", 0x81, 0xC5, false },
    { "AElig", 0xAE, 0xC6, false },
    { "Ccedil", 0x82, 0xC7, false },
    { "Egrave", 0xE9, 0xC8, false },
    { "Eacute", 0x83, 0xC9, false },
    { "Ecirc", 0xE6, 0xCA, false },
    { "Euml", 0xE8, 0xCB, false },
    { "Igrave", 0xED, 0xCC, false },
    { "Iacute", 0xEA, 0xCD, false },
    { "Icirc", 0xEB, 0xCE, false },
    { "Iuml", 0xEC, 0xCF, false },
    { "ETH", 0xFF, 0xD0, false },
    { "Ntilde", 0x84, 0xD1, false },
    { "Ograve", 0xF1, 0xD2, false },
    { "Oacute", 0xEE, 0xD3, false },
    { "Ocirc", 0xEF, 0xD4, false },
    { "Otilde", 0xCD, 0xD5, false },
    { "Ouml", 0x85, 0xD6, false },
    { "times", 0xFF, 0xD7, false },
    { "Oslash", 0xAF, 0xD8, false },
    { "Ugrave", 0xF4, 0xD9, false },
    { "Uacute", 0xF2, 0xDA, false },
    { "Ucirc", 0xF3, 0xDB, false },
    { "Uuml", 0x86, 0xDC, false },
    { "Yacute", 0xFF, 0xDD, false },
    { "THORN", 0xFF, 0xDE, false },
    { "szlig", 0xA7, 0xDF, false },
    { "agrave", 0x88, 0xE0, false },
    { "aacute", 0x87, 0xE1, false },
    { "acirc", 0x89, 0xE2, false },
    { "atilde", 0x8B, 0xE3, false },
    { "auml", 0x8A, 0xE4, false },
    { "aring", 0x8C, 0xE5, false },
    { "aelig", 0xBE, 0xE6, false },
    { "ccedil", 0x8D, 0xE7, false },
    { "egrave", 0x8F, 0xE8, false },
    { "eacute", 0x8E, 0xE9, false },
    { "ecirc", 0x90, 0xEA, false },
    { "euml", 0x91, 0xEB, false },
    { "igrave", 0x93, 0xEC, false },
    { "iacute", 0x92, 0xED, false },
    { "icirc", 0x94, 0xEE, false },
    { "iuml", 0x95, 0xEF, false },
    { "eth", 0xFF, 0xF0, false },
    { "ntilde", 0x96, 0xF1, false },
    { "ograve", 0x98, 0xF2, false },
    { "oacute", 0x97, 0xF3, false },
    { "ocirc", 0x99, 0xF4, false },
    { "otilde", 0x9B, 0xF5, false },
    { "ouml", 0x9A, 0xF6, false },
    { "divide", 0xD6, 0xF7, false },
    { "oslash", 0xBF, 0xF8, false },
    { "ugrave", 0x9D, 0xF9, false },
    { "uacute", 0x9C, 0xFA, false },
    { "ucirc", 0x9E, 0xFB, false },
    { "uuml", 0x9F, 0xFC, false },
    { "yacute", 0xFF, 0xFD, false },
    { "thorn", 0xFF, 0xFE, false },
    { "yuml", 0xD8, 0xFF, false },
} };

// Built from the table at compile time, so writers running before any start-up step see it.
constexpr std::array<std::string_view, 256> makeWriteMap()
{
    // Slots start as empty views, which is the answer for a byte without a writable name. The
    // views point at string literals, so they stay valid for the whole run.
    std::array<std::string_view, 256> map {};
    // The test for an empty slot lets the earliest writable row win. Many rows share 0xFF, but
    // only "nbsp" among them is writable, so that slot names it; 0x27 stays empty although "apos"
    // has a row.
    for (const XmlEntity& entity : kEntities)
        if (entity.writable && map[entity.macRoman].empty())
            map[entity.macRoman] = entity.name;
    return map;
}

// Indexed by Mac OS Roman codes only: 0xFF finds "nbsp", while its ISO 8859-1 code 0xA0 finds
// nothing.
constexpr std::array<std::string_view, 256> kWriteMap = makeWriteMap();

} // namespace

const std::array<XmlEntity, kXmlEntityCount>& xmlEntities()
{
    return kEntities;
}

// The name is compared whole and with its case, so it has to come without the "&" and ";" around
// it.
std::optional<std::uint8_t> findXmlEntity(std::string_view name, EntityColumn column)
{
    // "brvbar" gives 0xA6 in the ISO 8859-1 column but 0xFF in the other, and the caller cannot
    // tell that 0xFF from the one of "nbsp".
    for (const XmlEntity& entity : kEntities)
        if (entity.name == name)
            return column == EntityColumn::MacRoman ? entity.macRoman : entity.latin1;
    return std::nullopt;
}

std::string_view xmlEntityNameForByte(std::uint8_t byte)
{
    // A byte cannot exceed 255, so the index needs no range check.
    return kWriteMap[byte];
}

} // namespace Attributes::detail
