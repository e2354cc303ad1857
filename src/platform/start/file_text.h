// file_text.h -- a file a program reads whole as it starts (the board file, a door's drop
// file): looked at before it is read, and never read past the size it may have, so that
// a directory, a device (/dev/zero) or a huge file is refused by what it is, not read
// until memory runs out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text of `file` (a UTF-8 path), at most `most` bytes, in `text`. False, with `fault`,
// when it cannot be a `what` ("board file"): a loop of symbolic links, no such file (or a
// link to nothing), a directory, not a regular file, larger than `most` bytes, or what the
// system says when it cannot look or open ("Permission denied", "Not a directory").
// `fault` is what follows the file's name and ": " in a message.
bool readFileText(const std::string& file, std::uintmax_t most, std::string_view what, std::string& text,
                  std::string& fault);
