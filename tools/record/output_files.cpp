// output_files.cpp -- temporary names, renames and clean-up.
#include "output_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Gives "out" for "out/x.gif", "/" for "/x.gif" and "." for a bare "x.gif", so the result can
// always be used as a directory. Temporaries are made there because rename cannot move a file
// across file systems.
std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The umask can only be read by setting it, so it is put back at once. With a umask of 022, 0666
// becomes 0644.
unsigned defaultMode(unsigned requested) {
    const mode_t mask = umask(0);
    umask(mask);
    return requested & ~mask;
}

// Reads errno, so call it before any clean-up such as close or discard, which may overwrite the
// value.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

PendingFile::~PendingFile() {
    if (file || !temporary.empty()) discard();
}

bool PendingFile::open(const std::string& target, std::string& error) {
    path = target;
    // For "out/x.gif" the pattern is "out/.x.gif.tmp-XXXXXX". mkstemp writes the unique name over
    // the X's, hence the writable, null-terminated copy.
    std::string pattern = directoryOf(target) + "/." + nameOf(target) + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = systemError("cannot create a file in", directoryOf(target));
        return false;
    }
    // Recorded as soon as the file exists, so that after a failure further down the destructor
    // still unlinks it.
    temporary = name.data();
    if (fchmod(fd, defaultMode(0666)) != 0) {
        error = systemError("cannot set the mode of", temporary);
        close(fd);
        return false;
    }
    file = fdopen(fd, "wb");
    if (!file) {
        error = systemError("cannot write", temporary);
        // `file` is still null here, so discard would not close the descriptor.
        close(fd);
        return false;
    }
    return true;
}

// Needs a successful open() first, since `file` is used without a test.
bool PendingFile::commit(std::string& error) {
    // The order matters: fflush hands stdio's buffer to the kernel, ferror catches a write that
    // failed earlier, and fsync then pushes the data to the device, all before the rename gives it
    // the final name.
    bool ok = std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
    if (!ok) error = systemError("cannot write", path);
    if (std::fclose(file) != 0 && ok) {
        error = systemError("cannot write", path);
        ok = false;
    }
    // fclose releases the stream even when it reports an error, so the pointer is dropped to keep
    // discard from closing it twice.
    file = nullptr;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("cannot put the output in place at", path);
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    // With no temporary name left, the destructor has nothing to remove.
    temporary.clear();
    return true;
}

void PendingFile::discard() {
    if (file) (void)std::fclose(file);  // thrown away: its errors no longer matter
    file = nullptr;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
}

PendingDirectory::~PendingDirectory() {
    if (!temporary.empty()) discard();
}

bool PendingDirectory::open(const std::string& target, std::string& error) {
    // Trailing slashes are stripped below because nameOf("frames/") would be empty and directoryOf
    // would give "frames" itself; a lone "/" is kept.
    path = target;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        // stat succeeded and set no error, so errno is filled in by hand for systemError's text.
        errno = ENOTDIR;
        error = systemError("cannot write frames into", path);
        return false;
    }
    std::string pattern = directoryOf(path) + "/." + nameOf(path) + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = systemError("cannot create a directory in", directoryOf(path));
        return false;
    }
    temporary = name.data();
    // mkdtemp creates the directory with mode 0700; this widens it to the usual one, 0755 under a
    // umask of 022.
    chmod(temporary.c_str(), defaultMode(0777));
    return true;
}

bool PendingDirectory::commit(std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {  // a new directory: the whole of it at once
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            error = systemError("cannot put the frames in place at", path);
            discard();
            return false;
        }
        temporary.clear();
        return true;
    }
    DIR* dir = opendir(temporary.c_str());
    if (!dir) {
        error = systemError("cannot read", temporary);
        discard();
        return false;
    }
    // All names are gathered before anything is moved, because readdir need not give a consistent
    // listing while entries are leaving the directory.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(dir);
    // In an existing directory a frame replaces a file of the same name, and other files there
    // stay.
    for (const std::string& n : names) {
        if (std::rename(file(n).c_str(), (path + "/" + n).c_str()) != 0) {
            error = systemError("cannot put the frames in place at", path);
            discard();
            return false;
        }
    }
    rmdir(temporary.c_str());
    temporary.clear();
    return true;
}

void PendingDirectory::discard() {
    if (temporary.empty()) return;
    if (DIR* dir = opendir(temporary.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) unlink(file(e->d_name).c_str());
        closedir(dir);
    }
    // rmdir only removes an empty directory, so the files are unlinked first.
    rmdir(temporary.c_str());
    temporary.clear();
}
