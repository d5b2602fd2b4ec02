#pragma once

// The entry points of the test module, looked up by name after loading it.
extern "C" {
// The module's load entry, as the plug-in's: the services layer installs itself, then the init
// procedures run. 1 on success.
using TestModuleLoad = int (*)();
// Uses the process-wide objects of every layer (settings files go to the scratch folder): 0 when
// each answered as it should, else the number of the first check that failed (TestModule.cpp).
using TestModuleUse = int (*)(const char* scratchFolder);
// The module's exit entry: term procedures, then the unload of every process-wide object.
using TestModuleUnload = void (*)();
// 1 when the class registry knows the class name.
using TestModuleHasClass = int (*)(const char* name);
// The IDs the libraries' sources enter class records under: how many, the text naming one, and 1
// when the class registry knows it.
using TestModuleIdCount = int (*)();
using TestModuleIdName = const char* (*)(int index);
using TestModuleHasId = int (*)(int index);
// How many init (0) or term (1) procedures the module declares.
using TestModuleDeclaredProcedures = int (*)(int term);
// 1 when the component registry holds a component of that name in the category.
using TestModuleHasComponent = int (*)(const char* category, const char* name);
}
