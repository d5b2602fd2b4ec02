#pragma once

// The entry points of the test module, looked up by name after loading it.
extern "C" {
// The module's load entry, as the plug-in's: the services layer installs itself, then the init
// procedures run. 1 on success.
using TestModuleLoad = int (*)();
// Uses every process-wide object the libraries have; 1 when each answered as it should.
using TestModuleUse = int (*)();
// The module's exit entry: term procedures, then the unload of every process-wide object.
using TestModuleUnload = void (*)();
// 1 when the class registry knows the class name.
using TestModuleHasClass = int (*)(const char* name);
// 1 when the component registry holds a component of that name in the category.
using TestModuleHasComponent = int (*)(const char* category, const char* name);
}
