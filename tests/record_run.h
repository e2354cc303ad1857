// record_run.h -- bbstro-record run as a program for its tests: started in a directory of
// its own with its standard streams caught, a file size limit or an ignored signal when a
// test asks; the show's palette and frames to compare its output with; a PNG decoded with
// libpng; what a child wrote onto a pseudo-terminal.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "show_fixtures.h"
#include "tables/palette.h"

struct ToolRun {
    int status = -1;  // the exit status; -N for a death by signal N (never mistaken for exit(128 + N))
    std::string out, err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline constexpr const char* CLOSED = "<closed>";  // as stdoutPath: standard output closed

// Starts bbstro-record with the arguments in `dir`; stdout to `stdoutPath` when given;
// its stderr goes to dir/.stderr.
inline pid_t startRecord(const std::vector<std::string>& args, const std::string& dir,
                         const std::string& stdoutPath = "", long fileSizeLimit = 0, int ignoredSignal = 0) {
    const std::string outFile = dir + "/.stdout", errFile = dir + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        if (stdoutPath == CLOSED) {
            close(1);
        } else {
            const int out =
                open((stdoutPath.empty() ? outFile : stdoutPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
        }
        if (fileSizeLimit) {
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        umask(022);
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(number, SIG_DFL);  // not a shell's SIG_IGN
        if (ignoredSignal) signal(ignoredSignal, SIG_IGN);
        std::vector<char*> argv = {const_cast<char*>(BBSTRO_RECORD)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(BBSTRO_RECORD, argv.data());
        _exit(98);
    }
    return pid;
}

// Waits for a run of startRecord.
inline ToolRun finishRecord(pid_t pid, const std::string& dir, const std::string& stdoutPath = "") {
    const std::string outFile = dir + "/.stdout", errFile = dir + "/.stderr";
    ToolRun r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    if (stdoutPath.empty()) r.out = slurp(outFile);
    r.err = slurp(errFile);
    unlink(outFile.c_str());
    unlink(errFile.c_str());
    return r;
}

// Runs bbstro-record with the arguments in `dir`; stdout to `stdoutPath` when given.
inline ToolRun record(const std::vector<std::string>& args, const std::string& dir, const std::string& stdoutPath = "",
                      long fileSizeLimit = 0) {
    return finishRecord(startRecord(args, dir, stdoutPath, fileSizeLimit), dir, stdoutPath);
}

struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/bbstro-record-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        DIR* d = opendir(path.c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
                names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The show's palette as 8-bit channels: base table, then the two text colours.
inline std::array<uint8_t, 768> expectedPalette() {
    std::array<uint8_t, 768> p;
    for (int i = 0; i < 768; ++i) {
        int v = basePalette[i];
        if (i >= 3 * 254) v = i < 3 * 255 ? 16 : 63;
        p[i] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
    return p;
}

// Every sx x sy block of `pixels` (w = 320 sx wide) is the source pixel of frame n.
inline void expectScaledFrame(const uint8_t* pixels, int sx, int sy, long n) {
    const Surface& f = showFrame(n);
    const int w = 320 * sx;
    for (int y = 0; y < 200 * sy; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(pixels[static_cast<size_t>(y) * w + x], f[(y / sy) * 320 + x / sx])
                << "frame " << n << " at " << x << "," << y;
}

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

struct PngBytes {
    std::string data;
    size_t at = 0;
};

inline void readBytes(png_structp png, png_bytep out, size_t n) {
    auto* in = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (in->at + n > in->data.size()) png_error(png, "short file");
    std::memcpy(out, in->data.data() + in->at, n);
    in->at += n;
}

inline Png readPng(const std::string& path) {
    Png p;
    PngBytes in{slurp(path)};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Png{};
    }
    png_set_read_fn(png, &in, readBytes);
    png_read_info(png, info);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    p.width = static_cast<int>(png_get_image_width(png, info));
    p.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i)
        p.palette.insert(p.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) png_read_row(png, &p.pixels[static_cast<size_t>(y) * p.width], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}

// What a child on a pseudo-terminal wrote there until it ended, and its wait status; the
// terminal is closed after.
struct TerminalRun {
    int status = 0;
    std::string seen;
};

inline TerminalRun readToTheEnd(pid_t pid, int terminal) {
    TerminalRun run;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) run.seen.append(buffer, static_cast<size_t>(n));
    waitpid(pid, &run.status, 0);
    close(terminal);
    return run;
}
