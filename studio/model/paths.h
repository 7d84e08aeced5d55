// Path helpers of the whole studio. Paths use "/" inside; a "\\" in input is
// taken as "/".
#pragma once

#include <vector>

#include "common/sstring.h"

// The path with every "\\" turned into "/".
sstring NormalizeSlashes(const sstring& path);
// The folder of a path: up to and including its last "/" (the path and "/" when
// it has none).
sstring FolderOf(const sstring& path);
// The path relative to the folder of the base path when it lies inside that
// folder (compared ignoring ASCII case); otherwise the path as given.
sstring PathRelativeToFolderOf(const sstring& basePath, const sstring& path);
// The folder of the path followed by the name.
sstring PathInFolderOf(const sstring& path, const sstring& name);
bool IsAbsolutePath(const sstring& path);
// The pieces between separators; empty pieces count, except after a final separator.
std::vector<sstring> SplitText(const sstring& text, const sstring& separator);
// The path without the extension of its file name; a "." in a folder name is
// no extension.
sstring WithoutExtension(const sstring& path);
