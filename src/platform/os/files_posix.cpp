// files_posix.cpp -- the file operations of files.h on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/files.h"

namespace os {

namespace {

constexpr const char* TEMPORARY_PATTERN = "/.bbstro-record-XXXXXX";
constexpr int MAX_LINKS = 40;  // as the kernel's own limit on a chain of links

std::string lastError() { return std::strerror(errno); }

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

FILE* openedForWriting(int fd, std::string& reason) {
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        reason = lastError();
        close(fd);
    }
    return file;
}

// Makes a rename itself durable, not only the data it names (best effort: the rename has
// happened either way).
void syncDirectory(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

// The owner and group of `like`, where the process may give them (only root may give a
// file away; a member of the group may give it the group).
void takeOwner(int fd, const struct stat& like) {
    if (fchown(fd, like.st_uid, like.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0) {
        // Neither: the file stays the process's own, group and all, as a new file of its
        // would be. Best effort; no caller fails for it.
    }
}

}  // namespace

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool kindOf(const std::string& path, Kind& kind, std::string& reason) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            reason = lastError();
            return false;
        }
        kind = Kind::MISSING;
        return true;
    }
    if (S_ISREG(st.st_mode))
        kind = Kind::REGULAR;
    else if (S_ISDIR(st.st_mode))
        kind = Kind::DIRECTORY;
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))
        kind = Kind::STREAM;
    else
        kind = Kind::OTHER;
    return true;
}

FILE* openForReading(const std::string& path, std::string& reason) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) reason = lastError();
    return file;
}

bool resolveLinks(const std::string& path, std::string& resolved, std::string& reason) {
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                reason = lastError();
                return false;
            }
            resolved = current;  // a name to be created
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            // Absolute and without "." or "..", so that its directory and name are real.
            char* real = realpath(current.c_str(), nullptr);
            resolved = real ? real : current;
            std::free(real);
            return true;
        }
        if (links == MAX_LINKS) {
            reason = std::strerror(ELOOP);
            return false;
        }
        // The rule of Linux's protected_symlinks: in a sticky directory anyone may write
        // to (/tmp), a link is followed only when it is the user's or the directory owner's,
        // so that nobody can plant a link there that makes us replace a file of ours.
        struct stat dir;
        const std::string parent = parentOf(current);
        if (stat(parent.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) &&
            st.st_uid != geteuid() && st.st_uid != dir.st_uid) {
            reason = "a symbolic link of another user in a shared directory is not followed";
            return false;
        }
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0) {
            reason = lastError();
            return false;
        }
        target.resize(static_cast<size_t>(n));
        current = target.front() == '/' ? target : parent + "/" + target;
    }
}

FILE* createTemporaryFile(const std::string& directory, std::string& path, std::string& reason) {
    std::string name = directory + TEMPORARY_PATTERN;
    const int fd = mkostemp(name.data(), O_CLOEXEC);  // O_EXCL, 0600
    if (fd < 0) {
        reason = lastError();
        return nullptr;
    }
    FILE* file = openedForWriting(fd, reason);
    if (!file) unlink(name.c_str());
    path = name;
    return file;
}

bool completeFile(FILE* file, const std::string& like, std::string& reason) {
    errno = 0;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    if (!ok) reason = errno ? lastError() : std::strerror(EIO);
    const int fd = fileno(file);
    struct stat old;
    mode_t mode = 0666 & ~currentUmask();
    if (ok && !like.empty() && stat(like.c_str(), &old) == 0) {
        takeOwner(fd, old);
        mode = old.st_mode & 0777;  // not the set-id bits: the file is a new one
    }
    if (ok && fchmod(fd, mode) != 0) {
        reason = lastError();
        ok = false;
    }
    if (ok && fsync(fd) != 0) {
        reason = lastError();
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        reason = lastError();
        ok = false;
    }
    return ok;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& reason) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        reason = lastError();
        return false;
    }
    syncDirectory(parentOf(to));
    return true;
}

FILE* openStream(const std::string& path, std::string& reason) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = lastError();
        return nullptr;
    }
    return openedForWriting(fd, reason);
}

void setBinary(FILE*) {}

bool isTerminal(FILE* stream) { return isatty(fileno(stream)) != 0; }

int terminalColumns(FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool createTemporaryDirectory(const std::string& parent, std::string& path, std::string& reason) {
    std::string name = parent + TEMPORARY_PATTERN;
    if (!mkdtemp(name.data())) {  // 0700
        reason = lastError();
        return false;
    }
    path = name;
    return true;
}

FILE* createFileIn(const std::string& directory, const std::string& name, std::string& reason) {
    const int fd = open((directory + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = lastError();
        return nullptr;
    }
    FILE* file = openedForWriting(fd, reason);
    if (!file) unlink((directory + "/" + name).c_str());
    return file;
}

bool listDirectory(const std::string& path, std::vector<std::string>& names, std::string& reason) {
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        reason = lastError();
        return false;
    }
    names.clear();
    while (const dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(dir);
    return true;
}

bool isPlainFile(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool replaceDirectory(const std::string& fresh, const std::string& target, std::string& old, std::string& reason) {
    old.clear();
    struct stat st;
    if (stat(target.c_str(), &st) != 0) {
        if (chmod(fresh.c_str(), 0777 & ~currentUmask()) != 0 || std::rename(fresh.c_str(), target.c_str()) != 0) {
            reason = lastError();
            return false;
        }
        syncDirectory(parentOf(target));
        return true;
    }
    if (chown(fresh.c_str(), st.st_uid, st.st_gid) != 0 &&
        chown(fresh.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
        // As in takeOwner: the directory stays the process's own, group and all.
    }
    if (chmod(fresh.c_str(), st.st_mode & 07777) != 0) {
        reason = lastError();
        return false;
    }
#ifdef RENAME_EXCHANGE
    // Linux swaps the two in one step; other systems, and file systems that cannot, take
    // the two renames below.
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        old = fresh;
        syncDirectory(parentOf(target));
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        reason = lastError();
        return false;
    }
#endif
    std::string aside;
    if (!createTemporaryDirectory(parentOf(target), aside, reason)) return false;
    if (std::rename(target.c_str(), aside.c_str()) != 0) {  // onto the empty aside
        reason = lastError();
        rmdir(aside.c_str());
        return false;
    }
    if (std::rename(fresh.c_str(), target.c_str()) != 0) {
        reason = lastError();
        (void)std::rename(aside.c_str(), target.c_str());
        return false;
    }
    old = aside;
    syncDirectory(parentOf(target));
    return true;
}

void removeFile(const std::string& path) { unlink(path.c_str()); }

void removeDirectory(const std::string& path) { rmdir(path.c_str()); }

std::string reservedDevice(const std::string& /*path*/) { return {}; }

bool replaceable(const std::string& /*path*/, std::string& /*reason*/) { return true; }

bool writesInto(FILE* stream, const std::string& path) {
    struct stat out = {};
    struct stat named = {};
    return fstat(fileno(stream), &out) == 0 && stat(path.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
           out.st_ino == named.st_ino;
}

}  // namespace os
