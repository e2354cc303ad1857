// output_files.h -- output that appears whole or not at all, and never at the cost of
// something that is not the recorder's own output:
// - A file is written under a temporary name in the directory it belongs in and put in
//   place in one step once complete, so a failed or interrupted run leaves neither a
//   half-written file nor a damaged old one, and no temporary.
// - A replaced file keeps its permission bits (and owner, where the process may set
//   them); a new one gets 0666 less the umask. A symbolic link stays a link: the file it
//   points to is replaced, in that file's directory. A hard link is not followed: the
//   name given gets the new file, other names of the old one keep the old contents.
// - A device or FIFO is written in place, never replaced.
// - A directory of PNG frames is filled privately beside its place and put there as a
//   whole; an earlier directory of frames is replaced as a whole (never a mixture of two
//   runs), and a directory that holds anything else is refused.
// Everything that can be known before recording (a missing directory, a directory where a
// file should go, a name too long) is checked by open().
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A file being written for `path` ("-": standard output): commit() puts it in place,
// discard() (and the destructor, when not committed) leaves everything as it was.
struct PendingFile {
    std::string path;       // as given
    std::string target;     // the file it becomes, after symbolic links
    std::string temporary;  // while being written; empty when written in place
    FILE* file = nullptr;
    bool inPlace = false;  // standard output, a device or a FIFO

    ~PendingFile();
    bool open(const std::string& given, std::string& error);
    // Flush, sync, close, rename; an interrupt seen by then (os::interruptedBy) discards
    // the file instead, as does any failure.
    bool commit(std::string& error);
    void discard();
};

// A directory of frames for `path`: filled under a temporary name beside it; commit()
// puts the whole set in place, discard() removes it.
struct PendingDirectory {
    std::string path;    // as given, without a trailing separator
    std::string target;  // after symbolic links
    std::string temporary;

    ~PendingDirectory();
    bool open(const std::string& given, std::string& error);
    // A new file of the set, created exclusively; null with `error` (naming the file).
    FILE* create(const std::string& name, std::string& error);
    bool commit(std::string& error);  // discards the set on an interrupt seen by then, too
    void discard();
};

// The names a directory of frames holds: "frame-0001.png" and on.
bool isFrameName(const std::string& name);

// strerror, named by what was being done: "cannot write x.gif: No space left on device".
std::string systemError(const std::string& what, const std::string& path);
