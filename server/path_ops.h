// Path arithmetic on "/"-separated paths for the script function FixUrl. A "\\" in an input
// is a separator too, as pages written for the original host use it.
#pragma once

#include "common/sstring.h"

// b after a, with one "/" between; b alone when a is empty.
sstring JoinPath(const sstring& a, const sstring& b);
// The path without its last piece (a trailing "/" is no piece); fails with "error" when what
// is left holds no "/".
sstring ParentPath(const sstring& path);
// rel taken from base piece by piece: ".." goes up, "." and empty pieces stay, so a leading
// "/" in rel means the same as none.
sstring ResolvePath(const sstring& base, const sstring& rel);
// The URL of to relative to the folder of the file from, pieces compared ignoring ASCII case.
sstring RelativePath(const sstring& from, const sstring& to);
