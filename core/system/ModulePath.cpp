/*
 * Builds the text in a local String and hands it over only once the conversion to 16-bit has
 * succeeded.
 */
#include "core/system/ModulePath.h"

#include "core/detail/ModuleFile.h"
#include "core/text/String.h"

bool getModulePath(String& result)
{
    const std::string file = Core::detail::ModuleFile::path();
    if (file.empty())
        return false;
    String path(file.c_str(), CodePage::UTF8);
    if (!path.convertTo16Bit(CodePage::System))
        return false;
    result.take(path);
    return true;
}
