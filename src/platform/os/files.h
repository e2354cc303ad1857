// files.h -- the operating system's file operations behind bbstro-record's output:
// files_posix.cpp and files_windows.cpp implement them, and the build links the one for
// the system it builds for.
//
// What both sides guarantee, and what the recorder's promises rest on:
// - Nothing is put in place until it is complete: output is written under a temporary
//   name in the directory it belongs in, and only replaceFile or replaceDirectory gives
//   it its real name, after its data are on the disk.
// - An existing file is replaced in one step (rename(2); MoveFileExW with
//   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH): a reader sees the old file or the
//   new one, never a mixture and never no file at all.
// - A temporary file or directory is created exclusively, under a fresh name, never
//   through a symbolic link, and stays private to the user until it is complete
//   (POSIX: 0600 and 0700; Windows: opened without sharing, in the folder's own
//   permissions). Its name, ".bbstro-record-" and six letters, fits beside any legal
//   name.
// - Nothing here leaves a temporary behind when it fails: what it created, it removes.
//   Removing the temporaries of a failed or interrupted run is the caller's, with
//   removeFile and removeDirectory.
// - A device, a FIFO or a console is never replaced: it is written in place (openStream).
//
// Errors: a function that fails returns false (or null) and puts the system's own words
// in `reason` ("No space left on device"); the caller says which file it was.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace os {

enum class Kind {
    MISSING,    // nothing of that name (its directory may be missing too)
    REGULAR,    // a plain file
    DIRECTORY,  // a directory
    STREAM,     // written in place, never replaced: a device, a FIFO or named pipe, a console
    OTHER,      // anything else (a socket): neither written nor replaced
};

// What `path` names, after symbolic links. False when that cannot be told (no permission
// to look, a file where a directory should be, a name longer than the system takes), with
// `reason`.
bool kindOf(const std::string& path, Kind& kind, std::string& reason);

// The device a name means wherever it stands, whatever its extension: Windows takes CON,
// CONIN$, CONOUT$, PRN, AUX, NUL, COM0-9 and LPT0-9 ("nul.gif", "Com1.png", "aux .raw")
// for devices, not files. Returns its name in capitals when the last part of `path` is one,
// and "" otherwise (always on POSIX, where such names are plain files).
std::string reservedDevice(const std::string& path);

// True when the existing file `path` can be replaced or removed now. False with `reason`
// when another program holds it open so that it cannot ("another program has it open"),
// or it is marked read-only. Always true on POSIX, where open files are replaced too.
bool replaceable(const std::string& path, std::string& reason);

// The path of the file that writing "to" `path` means: `path` itself, or, when `path` is
// a symbolic link (or a chain of them), the name the last link points to, which may not
// exist yet. Replacing the result leaves the links as they are. Refuses, as the system
// itself does for programs that open through links, a link in a directory that anyone
// may write to and that belongs neither to the user nor to the directory's owner.
bool resolveLinks(const std::string& path, std::string& resolved, std::string& reason);

// The directory `path` lies in ("." for a bare name) and its last name.
std::string parentOf(const std::string& path);
std::string nameOf(const std::string& path);

// A new temporary file in `directory`, open for binary writing; its path in `path`.
FILE* createTemporaryFile(const std::string& directory, std::string& path, std::string& reason);

// Completes a temporary file and closes it (closed on failure too): flushed, given the
// permissions (and the owner, where the process may set it) of `like`, the existing file
// it is to replace -- or when `like` is empty, a new file's (0666 less the umask) -- and
// synchronised to the disk.
bool completeFile(FILE* file, const std::string& like, std::string& reason);

// Puts the complete file `from` in place at `to` in one step, replacing a file there.
bool replaceFile(const std::string& from, const std::string& to, std::string& reason);

// Opens an existing device, FIFO or console for writing in place (no creating, no
// truncating); a FIFO waits for its reader as a shell's redirection does.
FILE* openStream(const std::string& path, std::string& reason);

// Opens an existing file for binary reading.
FILE* openForReading(const std::string& path, std::string& reason);

// `stream` takes bytes unchanged (no LF to CR LF on Windows); for raw output to stdout.
void setBinary(FILE* stream);
bool isTerminal(FILE* stream);
// The width in columns of the terminal `stream` writes to, or 0 when it is none or does not say.
int terminalColumns(FILE* stream);

// A new private temporary directory in `parent`; its path in `path`.
bool createTemporaryDirectory(const std::string& parent, std::string& path, std::string& reason);

// A new file `name` in `directory`, open for binary writing: created exclusively, never
// through a symbolic link, with a new file's usual permissions.
FILE* createFileIn(const std::string& directory, const std::string& name, std::string& reason);

// The names in a directory, without "." and "..".
bool listDirectory(const std::string& path, std::vector<std::string>& names, std::string& reason);

// True when `stream` writes into the existing file `path` (after links): the same file on
// the same disk, whatever the names.
bool writesInto(FILE* stream, const std::string& path);

// `path` is a plain file itself, not a link to one.
bool isPlainFile(const std::string& path);

// Puts the complete directory `fresh` in place at `target`, with the permissions of the
// directory it replaces or a new directory's. When `target` exists, `old` is set to where
// its former contents now are (the caller empties and removes it); otherwise to "".
// `target` names the fresh directory or the old one at every moment where the system
// can swap the two in one step (Linux); elsewhere it is missing for a moment between
// two renames, and a failure puts the old one back.
bool replaceDirectory(const std::string& fresh, const std::string& target, std::string& old, std::string& reason);

void removeFile(const std::string& path);
void removeDirectory(const std::string& path);  // an empty one

}  // namespace os
