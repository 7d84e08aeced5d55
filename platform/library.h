// Loading libraries by their Windows names: "vybase.dll" is libvybase.so, looked for
// beside the module that asks, then on the default search path.
#pragma once

#include <string>

namespace platform {

// "name.dll" (any case of the ending) becomes "libname.so"; any other name is kept.
std::string SharedLibraryFileName(const char* windowsName);
// The folder of the program or library holding `anchor` (any address of its code or data)
// is searched first. Null, silently, when the library cannot be loaded.
void* LoadLibraryByName(const char* windowsName, const void* anchor);
// Empty when the library loads as LoadLibraryByName loads it and has the export; else the
// loader's reason ("libmariadb.so.3: cannot open shared object file: ..."), for a host
// to name at its start what its libraries will silently lack.
std::string LibraryLoadProblem(const char* windowsName, const char* exportName, const void* anchor);
void* GetExport(void* library, const char* name);
// Never while a thread of that library may still run.
void FreeLibrary(void* library);
// Keeps every library loaded now in memory for the rest of the process, whatever unloads
// it later: for a thread left running inside code that its owner is about to unload.
void PinLoadedLibraries();

}  // namespace platform
