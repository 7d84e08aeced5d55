// Whole files read at once by the system's ANSI path.
#pragma once

#include <string>

// False when the file cannot be opened or read (a folder included).
bool ReadWholeFile(const char* path, std::string* bytes);
