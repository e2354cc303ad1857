// file_text.cpp -- reading a file given at start, whole and within its size.
#include "platform/start/file_text.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/os/files.h"

namespace {

namespace fs = std::filesystem;

// Refuses a file on the cheapest evidence first: its kind, then its reported size, and only then
// opens it and counts the bytes that arrive. Each refusal puts its reason in `fault`; `text` stays
// untouched until the file is open. Paths pass through char8_t so that std::filesystem takes them
// as UTF-8 on Windows too.
fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string tooLarge(std::uintmax_t size, std::uintmax_t most, std::string_view what) {
    return std::to_string(size) + " bytes: larger than any " + std::string(what) + " can be (at most " +
           std::to_string(most) + ")";
}

}  // namespace

bool readFileText(const std::string& file, std::uintmax_t most, std::string_view what, std::string& text,
                  std::string& fault) {
    const fs::path path = pathOf(file);
    os::Kind kind;
    std::string reason;
    if (!os::kindOf(file, kind, reason)) {
        // Asked again only for the error code, which tells a link loop from other failures; those
        // keep `reason`.
        std::error_code ec;
        (void)fs::status(path, ec);
        fault = ec == std::errc::too_many_symbolic_link_levels
                    ? "a loop of symbolic links (a link that leads back to itself), not a " + std::string(what)
                    : reason;
        return false;
    }
    if (kind == os::Kind::MISSING) {
        std::error_code ec;
        // symlink_status does not follow the link, so a dangling one still shows as a link.
        fault =
            fs::is_symlink(fs::symlink_status(path, ec)) ? "a symbolic link to nothing (no such file)" : "no such file";
        return false;
    }
    if (kind == os::Kind::DIRECTORY) {
        fault = "a directory, not a " + std::string(what);
        return false;
    }
    if (kind != os::Kind::REGULAR) {
        fault = "not a regular file";
        return false;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A failed size query refuses nothing here; the count after reading still holds the limit.
    if (!ec && size > most) {
        fault = tooLarge(size, most, what);
        return false;
    }
    std::FILE* in = os::openForReading(file, reason);
    if (!in) {
        fault = reason;
        return false;
    }
    // Read no further than a block past `most`: a file that grew since it was looked at is
    // refused too.
    text.clear();
    // With `most` 10000, a longer file stops after two full blocks, at 16384 bytes.
    char block[8192];
    std::size_t n = 0;
    while (text.size() <= most && (n = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
    // fread returns 0 at the end and on an error alike, so ferror decides, before fclose ends the
    // stream.
    const bool failed = std::ferror(in) != 0;
    (void)std::fclose(in);  // read only: closing loses nothing
    if (failed) {
        fault = "cannot be read";
        return false;
    }
    if (text.size() > most) {
        fault = "larger than any " + std::string(what) + " can be (at most " + std::to_string(most) + " bytes)";
        return false;
    }
    return true;
}
