// Folders by the system's ANSI (CP936) paths: listing, creating, and replacing a
// file's content through a temporary file in the same folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The names (ANSI) of the regular files in the folder, in no particular order;
// false when the folder cannot be read.
bool ListFiles(const char* ansiFolder, std::vector<std::string>* names);
// Makes every missing folder above the file's path; false when one cannot be made.
bool CreateParentFolders(const char* ansiFilePath);
// Makes the folder and every missing one above it; false when one cannot be made.
bool CreateFolders(const char* ansiFolder);
// Writes every byte to a new file beside the path and renames it over the path,
// so a failed write leaves the old file as it was. False on any failure.
bool WriteFileReplacing(const char* ansiPath, const void* data, size_t size);
// The same for a path already in the file system's form (UTF-8).
bool WriteFileReplacingOnDisk(const std::string& path, const void* data, size_t size);

// The folder of the running program, ending in "/" (ANSI).
std::string ProgramFolder();

}  // namespace platform
