#pragma once

#include <string>

namespace Core::detail::ModuleFile {

// The file of the module that holds this code (the program, or the plug-in it is linked into),
// as an absolute path of bytes; empty when the loader cannot tell.
[[nodiscard]] std::string path();
// The path up to and including its last '/'; empty when unknown.
[[nodiscard]] std::string folder();

} // namespace Core::detail::ModuleFile
