// output_files.h -- output that appears whole or not at all: files are written under a
// temporary name in the directory they belong in and renamed into place once complete,
// so a failed run leaves neither a half-written file nor a damaged old one. New files get
// the usual permissions (0666 less the umask), not mkstemp's 0600.
#pragma once

#include <cstdio>
#include <string>

// A file being written to `path`: created as a temporary sibling, renamed onto `path`
// by commit(), removed by discard() (and by the destructor when not committed).
struct PendingFile {
    std::string path;
    std::string temporary;
    FILE* file = nullptr;

    ~PendingFile();
    bool open(const std::string& target, std::string& error);
    bool commit(std::string& error);  // flush, sync, close, rename
    void discard();
};

// A directory of new files for `path`: filled under a temporary name beside it; commit()
// moves the files into `path` (creating it when missing), discard() removes them.
struct PendingDirectory {
    std::string path;
    std::string temporary;

    ~PendingDirectory();
    bool open(const std::string& target, std::string& error);
    std::string file(const std::string& name) const { return temporary + "/" + name; }
    bool commit(std::string& error);
    void discard();
};

// The umask's default mode for a new file or directory.
unsigned defaultMode(unsigned requested);

// strerror, named by what was being done: "cannot write x.gif: No space left on device".
std::string systemError(const std::string& what, const std::string& path);
