/*
 * Hashes a text through its 16-bit view when the wide operand is valid, otherwise through its
 * 8-bit view.
 */
#include "core/containers/Hash.h"

#include "core/detail/TextWidth.h"

namespace Core {

std::size_t hashText(const ConstString& text)
{
    const Core::detail::TextWidth::Operand16 wide(text);
    if (wide.isValid())
        return std::hash<std::u16string_view> {}(wide.view());
    return std::hash<std::string_view> {}(Core::detail::TextWidth::view8(text));
}

} // namespace Core
