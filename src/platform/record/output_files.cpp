// output_files.cpp -- where output goes, what is checked before recording, and how it is
// put in place or cleaned up (the system's side is in platform/os/files.h).
#include "platform/record/output_files.h"

#include <cerrno>
#include <cstring>

#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/os/interrupts.h"

namespace {

// Stops at one character, so "/" stays "/", while "out//" becomes "out". An empty path comes back
// unchanged.
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

// The directory a new file or directory `target` goes in must be there before recording.
bool parentIsThere(const std::string& given, const std::string& target, std::string& error) {
    const std::string parent = os::parentOf(target);
    os::Kind kind;
    std::string reason;
    // A false return means the kind could not be found out, and `reason` says why. A path that
    // does not exist is no failure here but the kind MISSING, which the next check turns into its
    // own message.
    if (!os::kindOf(parent, kind, reason)) {
        error = "cannot write " + given + ": " + reason;
        return false;
    }
    if (kind != os::Kind::DIRECTORY) {
        error = "cannot write " + given + ": its directory " + parent + " does not exist";
        return false;
    }
    return true;
}

// Windows' device names, refused as names of output: a file of that name cannot exist. A
// bare NUL, the device that takes everything and keeps nothing, is written into on
// purpose (with --format, as its name tells no format).
bool refusedDevice(const std::string& given, std::string& error) {
    const std::string device = os::reservedDevice(given);
    if (device.empty()) return false;
    std::string name = os::nameOf(given);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (device == "NUL" && name == "NUL") return false;
    const std::string takes =
        "cannot write " + given + ": Windows takes " + device + ", with any extension and in any folder, for ";
    if (device == "CON" || device == "CONIN$" || device == "CONOUT$")
        error = takes + "the console, not a file; pipe the output into a program or give a file";
    else if (device == "NUL")
        error = takes +
                "the device that discards everything, not a file; choose another name (-o NUL with "
                "--format discards the output on purpose)";
    else
        error = takes + (device[0] == 'C' || device == "AUX" ? "a serial port" : "a printer port") +
                ", not a file; choose another name";
    return true;
}

// Every old frame must go when the new set takes its place: none may be held open.
bool oldFramesReplaceable(const std::string& path, const std::string& directory, std::string& error) {
    std::vector<std::string> names;
    std::string reason;
    if (!os::listDirectory(directory, names, reason)) return true;  // said when it matters
    for (const std::string& name : names)
        if (isFrameName(name) && !os::replaceable(directory + "/" + name, reason)) {
            error = "cannot replace the frames in " + path + ": " + name + ": " + reason;
            return false;
        }
    return true;
}

// An interrupt that came while the output was being completed (an encoder's last frames, a
// file's sync) is the last moment to keep what was there: the output is not put in place.
bool interruptedBeforePlacing(std::string& error) {
    const char* by = os::interruptedBy();
    if (!by) return false;
    error = std::string("interrupted by ") + by + "; nothing was put in place";
    return true;
}

}  // namespace

// The length test comes first, so the comparisons and the substr stay within the name. It also
// demands four digits: "frame-0001.png" has 6 + 4 + 4 = 14 characters and passes, "frame-001.png"
// has 13 and does not. More digits are accepted, because "%04ld" in PngSink::frame grows past four
// from frame 10000 on.
bool isFrameName(const std::string& name) {
    constexpr size_t PREFIX = 6, SUFFIX = 4;  // "frame-", ".png"
    if (name.size() < PREFIX + 4 + SUFFIX || name.compare(0, PREFIX, "frame-") != 0 ||
        name.compare(name.size() - SUFFIX, SUFFIX, ".png") != 0)
        return false;
    const std::string digits = name.substr(PREFIX, name.size() - PREFIX - SUFFIX);
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

// Reads errno, so call it straight after the failure, before another library call can change the
// value.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// ---- one file ---------------------------------------------------------------------------

PendingFile::~PendingFile() {
    // After a successful commit() both members are cleared, so this does nothing. Otherwise the
    // stream is closed and the temporary removed.
    if (file || !temporary.empty()) discard();
}

bool PendingFile::open(const std::string& given, std::string& error) {
    path = given;
    if (given == "-") {  // standard output, taking the bytes unchanged: the one place it is opened
        os::setBinary(stdout);
        file = stdout;
        inPlace = true;
        return true;
    }
    if (refusedDevice(given, error)) return false;
    os::Kind kind;
    std::string reason;
    if (!os::kindOf(given, kind, reason)) {
        error = "cannot write " + given + ": " + reason;
        return false;
    }
    switch (kind) {
        case os::Kind::STREAM:
            file = os::openStream(given, reason);
            if (!file) {
                error = "cannot write " + given + ": " + reason;
                return false;
            }
            inPlace = true;
            if (os::isTerminal(file)) {  // frames would bury it in bytes
                error = "cannot write " + given + ": it is a terminal; pipe the output into a program or a file";
                discard();
                return false;
            }
            return true;
        case os::Kind::DIRECTORY:
            error = "cannot write " + given + ": it is a directory; only --format png writes frames into one";
            return false;
        case os::Kind::OTHER:
            error = "cannot write " + given + ": it is neither a file nor a device nor a FIFO";
            return false;
        case os::Kind::REGULAR:
        case os::Kind::MISSING:
            break;
    }
    if (!os::resolveLinks(given, target, reason)) {
        error = "cannot write " + given + ": " + reason;
        return false;
    }
    if (kind == os::Kind::MISSING && !parentIsThere(given, target, error)) return false;
    if (kind == os::Kind::REGULAR && !os::replaceable(target, reason)) {
        error = "cannot replace " + given + ": " + reason;
        return false;
    }
    file = os::createTemporaryFile(os::parentOf(target), temporary, reason);
    if (!file) {
        error = "cannot create a file in " + os::parentOf(target) + ": " + reason;
        return false;
    }
    return true;
}

bool PendingFile::commit(std::string& error) {
    FILE* written = file;
    file = nullptr;
    if (inPlace) {
        const std::string name = path == "-" ? std::string("standard output") : path;
        errno = 0;
        bool ok = std::fflush(written) == 0 && !std::ferror(written);
        if (!ok) error = systemError("cannot write", name);
        if (written != stdout && std::fclose(written) != 0 && ok) {
            error = systemError("cannot write", name);
            ok = false;
        }
        return ok;
    }
    std::string reason;
    if (!os::completeFile(written, target, reason)) {
        error = "cannot write " + path + ": " + reason;
        discard();
        return false;
    }
    if (interruptedBeforePlacing(error)) {
        discard();
        return false;
    }
    if (!os::replaceFile(temporary, target, reason)) {
        error = "cannot put the output in place at " + target + ": " + reason;
        discard();
        return false;
    }
    temporary.clear();
    return true;
}

// Can be called repeatedly: the first call clears both members, so the next finds nothing to do.
void PendingFile::discard() {
    if (file && file != stdout) (void)std::fclose(file);  // thrown away: its errors no longer matter
    file = nullptr;
    if (!temporary.empty()) os::removeFile(temporary);
    temporary.clear();
}

// ---- a directory of frames --------------------------------------------------------------

PendingDirectory::~PendingDirectory() {
    if (!temporary.empty()) discard();
}

bool PendingDirectory::open(const std::string& given, std::string& error) {
    path = withoutTrailingSeparators(given);
    if (refusedDevice(path, error)) return false;
    os::Kind kind;
    std::string reason;
    if (!os::kindOf(path, kind, reason)) {
        error = "cannot write frames into " + path + ": " + reason;
        return false;
    }
    if (kind != os::Kind::MISSING && kind != os::Kind::DIRECTORY) {
        error = "cannot write frames into " + path + ": it is not a directory";
        return false;
    }
    // The frames' names must fit too: the longest path written is a frame's.
    os::Kind frameKind;
    if (!os::kindOf(path + "/frame-0001.png", frameKind, reason)) {
        error = "cannot write frames into " + path + ": " + reason;
        return false;
    }
    if (!os::resolveLinks(path, target, reason)) {
        error = "cannot write frames into " + path + ": " + reason;
        return false;
    }
    if (kind == os::Kind::MISSING && !parentIsThere(path, target, error)) return false;
    if (kind == os::Kind::DIRECTORY) {
        // Replaced as a whole, so only when it holds nothing but an earlier set of frames.
        std::vector<std::string> names;
        if (!os::listDirectory(target, names, reason)) {
            error = "cannot write frames into " + path + ": " + reason;
            return false;
        }
        for (const std::string& name : names)
            if (!isFrameName(name) || !os::isPlainFile(target + "/" + name)) {
                error = "cannot write frames into " + path + ": it holds " + name +
                        ", which is not a frame; give a new or empty directory, or one of earlier frames only";
                return false;
            }
        if (!oldFramesReplaceable(path, target, error)) return false;
    }
    if (!os::createTemporaryDirectory(os::parentOf(target), temporary, reason)) {
        error = "cannot create a directory in " + os::parentOf(target) + ": " + reason;
        return false;
    }
    return true;
}

// The file is made in the temporary directory, but the error names the path it would have had in
// the end, the one the user knows. The caller owns the returned stream and must close it before
// commit().
FILE* PendingDirectory::create(const std::string& name, std::string& error) {
    std::string reason;
    FILE* file = os::createFileIn(temporary, name, reason);
    if (!file) {
        error = "cannot write " + path + "/" + name + ": " + reason;
        return nullptr;
    }
    return file;
}

bool PendingDirectory::commit(std::string& error) {
    std::string old, reason;
    // Asked again: another program may have opened an old frame during the recording.
    if (!oldFramesReplaceable(path, target, error) || interruptedBeforePlacing(error)) {
        discard();
        return false;
    }
    if (!os::replaceDirectory(temporary, target, old, reason)) {
        error = "cannot put the frames in place at " + path + ": " + reason;
        discard();
        return false;
    }
    temporary.clear();
    if (old.empty()) return true;
    // The earlier set, now under the temporary name: only its frames are removed, so a
    // file put into the directory during the recording is not lost.
    std::vector<std::string> names;
    if (os::listDirectory(old, names, reason))
        for (const std::string& name : names)
            if (isFrameName(name) && os::isPlainFile(old + "/" + name)) os::removeFile(old + "/" + name);
    os::removeDirectory(old);
    if (!os::listDirectory(old, names, reason)) return true;
    for (const std::string& name : names)
        if (isFrameName(name) && !os::replaceable(old + "/" + name, reason)) {
            // Opened by another program in the moment between the last check and now.
            error = "the new frames are in place at " + path + ", but the earlier ones are left in " + old + ": " +
                    name + ": " + reason;
            return false;
        }
    (void)writeText(stderr, "bbstro-record: the earlier frames' directory is left as " + old +
                                ": files other than frames were put there during the recording\n");
    return true;
}

void PendingDirectory::discard() {
    if (temporary.empty()) return;
    // Everything in it goes: the directory is private and its name new, so whatever is in
    // it was put there for this run.
    std::vector<std::string> names;
    std::string reason;
    // The files go first, because a directory must be empty before it can be removed.
    if (os::listDirectory(temporary, names, reason))
        for (const std::string& name : names) os::removeFile(temporary + "/" + name);
    os::removeDirectory(temporary);
    temporary.clear();
}
