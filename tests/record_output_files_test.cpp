// record_output_files_test.cpp -- bbstro-record's output files: a failed or interrupted run
// loses nothing (no temporary, no half-written file, no earlier output damaged or gone);
// what is there (modes, owners, links, FIFOs, devices, terminals) is treated as what it is;
// a set of frames replaces the one before as a whole; the files seam's own promises.
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/interrupts.h"
#include "platform/record/output_files.h"
#include "record_run.h"

namespace {

// Raw frames onto a terminal would bury it in bytes: refused before any is written.
TEST(RecordOutputFiles, StandardOutputOntoATerminalIsRefused) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl(BBSTRO_RECORD, BBSTRO_RECORD, "--frames", "3", "-o", "-", static_cast<char*>(nullptr));
        _exit(98);
    }
    const auto [status, seen] = readToTheEnd(pid, terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << seen;
    EXPECT_NE(seen.find("standard output is a terminal"), std::string::npos) << seen;
    EXPECT_LT(seen.size(), 1000u);  // the message, not frames
}

// Nor through a name that leads to one: a terminal is a device, but not one to fill with
// frames.
TEST(RecordOutputFiles, ATerminalByNameIsRefused) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl(BBSTRO_RECORD, BBSTRO_RECORD, "--frames", "3", "--format", "raw", "-o", "/dev/stdout",
              static_cast<char*>(nullptr));
        _exit(98);
    }
    const auto [status, seen] = readToTheEnd(pid, terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << seen;
    EXPECT_NE(seen.find("cannot write /dev/stdout: it is a terminal"), std::string::npos) << seen;
    EXPECT_LT(seen.size(), 1000u);
}

void put(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

unsigned modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Everything under `root` (but the runner's .stdout and .stderr): each name with its
// type, permission bits and contents or link target.
std::map<std::string, std::string> snapshot(const std::string& root, const std::string& under = "") {
    std::map<std::string, std::string> seen;
    DIR* d = opendir((root + under).c_str());
    if (!d) return seen;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || (under.empty() && (name == ".stdout" || name == ".stderr"))) continue;
        const std::string rel = under + "/" + name, full = root + rel;
        struct stat st;
        lstat(full.c_str(), &st);
        std::string what = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) what += " " + slurp(full);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = readlink(full.c_str(), target, sizeof target);
            what += " -> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        }
        seen[rel] = what;
        if (S_ISDIR(st.st_mode)) seen.merge(snapshot(root, rel));
    }
    closedir(d);
    return seen;
}

// What every failure case starts from: earlier output of each kind, and things that are
// not output at all.
void earlierOutput(const std::string& dir) {
    put(dir + "/show.gif", "the old show");
    chmod((dir + "/show.gif").c_str(), 0600);
    put(dir + "/still.png", "the old still");
    ASSERT_EQ(mkdir((dir + "/frames").c_str(), 0750), 0);
    put(dir + "/frames/frame-0001.png", "old frame");
    ASSERT_EQ(mkdir((dir + "/mixed").c_str(), 0755), 0);
    put(dir + "/mixed/frame-0001.png", "old frame");
    put(dir + "/mixed/notes.txt", "a sysop's notes");
    ASSERT_EQ(mkdir((dir + "/lookalike").c_str(), 0755), 0);
    put(dir + "/lookalike/frame-copy.png", "not one of ours");
    ASSERT_EQ(mkdir((dir + "/subdirectory").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/subdirectory/frame-0002.png").c_str(), 0755), 0);
    put(dir + "/plain", "a plain file");
    ASSERT_EQ(mkdir((dir + "/dir.gif").c_str(), 0755), 0);
}

off_t sizeOfRecording(const std::vector<std::string>& args, const std::string& name) {
    TempDir dir;
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-o", name});
    EXPECT_EQ(record(all, dir.path).status, 0);
    struct stat st;
    return stat((dir.path + "/" + name).c_str(), &st) == 0 ? st.st_size : 0;
}

// Each way a run can fail: what it says, and that it leaves exactly what was there before:
// no temporary, no half-written file, no earlier output damaged or gone. The checks that
// can be made before recording are made then (a long run under a small file size limit
// would fail with another message).
TEST(RecordOutputFiles, EachFailureSaysWhyAndLeavesWhatWasThere) {
    const off_t gifSize = sizeOfRecording({"--frames", "30"}, "x.gif");
    const off_t pngSize = sizeOfRecording({"--frames", "1", "--start", "70"}, "x.png");
    const std::string tooLong = std::string(252, 'n') + ".gif";  // 256 bytes
    const TempDir elsewhere;  // for a standard output that is a file outside the run's directory
    const std::string stdoutFile = elsewhere.path + "/out.raw";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        off_t limit;  // a file size limit in bytes (0: none)
        std::vector<std::string> says;
        std::string stdoutTo = "";
    };
    const Case cases[] = {
        {"the disk fills up half way",
         {"--frames", "60", "-o", "show.gif"},
         200000,
         {"cannot write show.gif: File too large"}},
        {"only the final flush fails",
         {"--frames", "30", "-o", "show.gif"},
         gifSize - 1,
         {"cannot write show.gif: File too large"}},
        {"a single PNG's final flush fails",
         {"--frames", "1", "--start", "70", "-o", "still.png"},
         pngSize - 1,
         {"cannot write still.png: File too large"}},
        {"an ANSI file does not fit",
         {"--start", "30", "-o", "art.ans"},
         2000,
         {"cannot write art.ans: File too large"}},
        {"a new file's last frame does not fit",
         {"--frames", "2", "-o", "clip.rgb"},
         2 * 192000 - 1,
         {"cannot write clip.rgb"}},
        {"a frame file does not fit",
         {"--frames", "60", "--format", "png", "-o", "frames"},
         20000,
         {"cannot write frames/frame-00", ".png: File too large"}},
        {"no such directory",
         {"--frames", "100000", "-o", "missing/show.gif"},
         1000000,
         {"cannot write missing/show.gif: its directory missing does not exist"}},
        {"a file where its directory should be",
         {"--frames", "100000", "-o", "plain/show.gif"},
         1000000,
         {"cannot write plain/show.gif: Not a directory"}},
        {"a directory for one file",
         {"--frames", "100000", "-o", "dir.gif"},
         1000000,
         {"cannot write dir.gif: it is a directory"}},
        {"a name too long", {"--frames", "100000", "-o", tooLong}, 1000000, {"File name too long"}},
        {"frames onto a file",
         {"--frames", "100000", "--format", "png", "-o", "plain"},
         1000000,
         {"cannot write frames into plain: it is not a directory"}},
        {"frames into a directory of other things",
         {"--frames", "100000", "--format", "png", "-o", "mixed"},
         1000000,
         {"cannot write frames into mixed: it holds notes.txt"}},
        {"frames into a directory of things named like frames",
         {"--frames", "100000", "--format", "png", "-o", "lookalike"},
         1000000,
         {"cannot write frames into lookalike: it holds frame-copy.png"}},
        {"frames into a directory that holds a directory",
         {"--frames", "100000", "--format", "png", "-o", "subdirectory"},
         1000000,
         {"cannot write frames into subdirectory: it holds frame-0002.png"}},
        {"frames where their directory's directory is missing",
         {"--frames", "100000", "--format", "png", "-o", "missing/frames"},
         1000000,
         {"its directory missing does not exist"}},
        {"a full standard output",
         {"--frames", "3", "-o", "-"},
         0,
         {"cannot write standard output: No space left"},
         "/dev/full"},
        {"only standard output's final flush fails",  // whole blocks of the frame go out, its tail at the end
         {"--frames", "1", "--format", "raw", "-o", "-"},
         61440,
         {"cannot write standard output: File too large"},
         stdoutFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        earlierOutput(dir.path);
        const auto before = snapshot(dir.path);
        const ToolRun r = record(c.args, dir.path, c.stdoutTo, c.limit);
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& words : c.says) EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(dir.path), before);
    }
}

// The name of a run's temporary in `dir` once it is there (the run is then under way), or
// "" when the run ended without one or none came within ten seconds.
std::string temporaryOf(const TempDir& dir, pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
        for (const std::string& name : dir.files())
            if (name.rfind(".bbstro-record-", 0) == 0) return name;
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

// An interrupt -- Ctrl+C, kill, the terminal closing, Ctrl+\ -- at any moment of a run:
// the earlier output stays, the temporaries go, and the process dies of the signal.
TEST(RecordOutputFiles, AnInterruptLeavesWhatWasThere) {
    struct Signal {
        int number;
        const char* name;
        int status;  // dies of the signal; SIGQUIT: exits 128 + N, no core of a program that has cleaned up
    };
    const Signal signals[] = {
        {SIGINT, "SIGINT", -SIGINT},
        {SIGTERM, "SIGTERM", -SIGTERM},
        {SIGHUP, "SIGHUP", -SIGHUP},
        {SIGQUIT, "SIGQUIT", 128 + SIGQUIT},
    };
    const std::vector<std::string> runs[] = {
        {"--frames", "100000", "-o", "show.gif"},
        {"--frames", "100000", "--format", "png", "-o", "frames"},
    };
    for (const Signal& sig : signals)
        for (const auto& args : runs) {
            SCOPED_TRACE(std::string(sig.name) + " " + args.back());
            TempDir dir;
            earlierOutput(dir.path);
            const auto before = snapshot(dir.path);
            const pid_t pid = startRecord(args, dir.path);
            EXPECT_NE(temporaryOf(dir, pid), "");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a few frames in
            kill(pid, sig.number);
            const ToolRun r = finishRecord(pid, dir.path);
            EXPECT_EQ(r.status, sig.status) << r.err;
            EXPECT_NE(r.err.find(std::string("interrupted by ") + sig.name), std::string::npos) << r.err;
            EXPECT_EQ(snapshot(dir.path), before);
        }
}

// An interrupt while the output is completed (the encoder's last frames, the sync) comes
// after the last frame's look at it: putting the output in place is the last moment to
// keep what was there. In a child process, since the interrupt stays seen for good.
TEST(RecordOutputFiles, AnInterruptWhileCompletingPutsNothingInPlace) {
    TempDir dir;
    earlierOutput(dir.path);
    const auto before = snapshot(dir.path);
    const auto completeAfterAnInterrupt = [&] {
        PendingFile file;
        PendingDirectory frames;
        std::string fileError, framesError;
        if (!file.open(dir.path + "/show.gif", fileError) || !frames.open(dir.path + "/frames", framesError)) _exit(2);
        (void)std::fputs("the new show", file.file);
        FILE* frame = frames.create("frame-0001.png", framesError);
        if (!frame) _exit(2);
        (void)std::fclose(frame);
        os::catchInterrupts();
        raise(SIGTERM);  // the handler only notes it
        const bool fileCommitted = file.commit(fileError);
        const bool framesCommitted = frames.commit(framesError);
        std::fprintf(stderr, "file: %s\nframes: %s\n", fileError.c_str(), framesError.c_str());
        _exit(fileCommitted || framesCommitted ? 1 : 0);
    };
    EXPECT_EXIT(completeAfterAnInterrupt(), testing::ExitedWithCode(0),
                "file: interrupted by SIGTERM; nothing was put in place\nframes: interrupted by SIGTERM; nothing was "
                "put in place");
    EXPECT_EQ(snapshot(dir.path), before);
}

// Reads a FIFO on a thread of its own, to its end or until `limit` bytes have come. A
// recorder that never opens the FIFO leaves the thread waiting: it is left behind, and the
// test fails instead of hanging.
struct FifoReader {
    struct State {
        std::string data;
        std::promise<void> done;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    std::future<void> done = state->done.get_future();

    FifoReader(const std::string& path, size_t limit) {
        std::thread([s = state, path, limit] {
            const int fd = open(path.c_str(), O_RDONLY);
            char buffer[65536];
            for (ssize_t n; fd >= 0 && s->data.size() < limit && (n = read(fd, buffer, sizeof buffer)) > 0;)
                s->data.append(buffer, static_cast<size_t>(n));
            if (fd >= 0) close(fd);
            s->done.set_value();
        }).detach();
    }
    // What was read, once the reader is done; null when it is still waiting after 30 s.
    const std::string* wait() {
        return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready ? &state->data : nullptr;
    }
};

// A signal ignored when the recorder starts (nohup, a shell's background job) stays
// ignored: the run goes on to its end.
TEST(RecordOutputFiles, ASignalIgnoredFromTheStartStaysIgnored) {
    TempDir dir;
    const pid_t pid = startRecord({"--frames", "300", "--format", "png", "-o", "frames"}, dir.path, "", 0, SIGHUP);
    EXPECT_NE(temporaryOf(dir, pid), "");
    kill(pid, SIGHUP);
    const ToolRun r = finishRecord(pid, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snapshot(dir.path + "/frames").size(), 300u);
}

// Waiting for a FIFO's reader is a moment like any other to be interrupted: the run ends
// at once, by the signal, and the FIFO stays.
TEST(RecordOutputFiles, AnInterruptWhileWaitingForAReader) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
    const pid_t pid = startRecord({"--frames", "3", "--format", "raw", "-o", "fifo"}, dir.path);
    // Linux names the wait in the process's wchan.
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    bool waiting = false;
    for (int i = 0; i < 2000 && !waiting; ++i) {
        waiting = slurp(wchan) == "wait_for_partner";
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(waiting) << slurp(wchan);
    kill(pid, SIGINT);
    bool ended = false;
    for (int i = 0; i < 2000 && !ended; ++i) {
        siginfo_t info{};
        ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) kill(pid, SIGKILL);
    const ToolRun r = finishRecord(pid, dir.path);
    EXPECT_TRUE(ended) << "still waiting after SIGINT";
    EXPECT_EQ(r.status, -SIGINT) << r.err;
    EXPECT_NE(r.err.find("interrupted by SIGINT"), std::string::npos) << r.err;
    EXPECT_TRUE(S_ISFIFO(modeOf(dir.path + "/fifo")));
}

// What is there and is not a plain file of earlier output is treated as what it is.
TEST(RecordOutputFiles, WhatIsThereKeepsItsKindModeAndLinks) {
    TempDir dir;
    const std::string& d = dir.path;
    const auto isGif = [](const std::string& path) { return slurp(path).compare(0, 4, "GIF8") == 0; };

    // Permission bits are kept, whatever the umask (022 here) would give a new file; the
    // set-ID bits are not, since the file is a new one (and no program).
    const std::pair<unsigned, unsigned> modes[] = {{0600, 0600}, {0640, 0640},  {0660, 0660},
                                                   {0755, 0755}, {04755, 0755}, {02750, 0750}};
    for (const auto& [mode, kept] : modes) {
        put(d + "/kept.gif", "old");
        chmod((d + "/kept.gif").c_str(), mode);
        ASSERT_EQ(modeOf(d + "/kept.gif") & 07777, mode);
        ASSERT_EQ(record({"--frames", "2", "-o", "kept.gif"}, d).status, 0);
        EXPECT_EQ(modeOf(d + "/kept.gif") & 07777, kept) << std::oct << mode;
        EXPECT_TRUE(isGif(d + "/kept.gif"));
    }
    // So is the owner, where the process may give it (root may).
    if (geteuid() == 0) {
        ASSERT_EQ(chown((d + "/kept.gif").c_str(), 12345, 23456), 0);
        ASSERT_EQ(record({"--frames", "2", "-o", "kept.gif"}, d).status, 0);
        struct stat st;
        stat((d + "/kept.gif").c_str(), &st);
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 23456u);
    }
    unlink((d + "/kept.gif").c_str());

    // A symbolic link stays a link; its target is replaced where it is, or created.
    ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
    put(d + "/sub/real.gif", "old");
    ASSERT_EQ(symlink("sub/real.gif", (d + "/link.gif").c_str()), 0);
    ASSERT_EQ(symlink("sub/new.gif", (d + "/dangling.gif").c_str()), 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "link.gif"}, d).status, 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "dangling.gif"}, d).status, 0);
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/link.gif")));
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/dangling.gif")));
    EXPECT_TRUE(isGif(d + "/sub/real.gif"));
    EXPECT_TRUE(isGif(d + "/sub/new.gif"));
    EXPECT_EQ(snapshot(d + "/sub").size(), 2u);  // no temporary left there either

    // A relative link is read from the directory it lies in, not the current one, at every
    // step of a chain: out/chain.gif -> ../sub/step.gif -> final.gif is sub/final.gif.
    ASSERT_EQ(mkdir((d + "/out").c_str(), 0755), 0);
    put(d + "/out/real.gif", "old");
    ASSERT_EQ(symlink("real.gif", (d + "/out/link.gif").c_str()), 0);
    ASSERT_EQ(symlink("../sub/step.gif", (d + "/out/chain.gif").c_str()), 0);
    ASSERT_EQ(symlink("final.gif", (d + "/sub/step.gif").c_str()), 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "out/link.gif"}, d).status, 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "out/chain.gif"}, d).status, 0);
    EXPECT_TRUE(isGif(d + "/out/real.gif"));
    EXPECT_TRUE(isGif(d + "/sub/final.gif"));
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/out/link.gif")) && S_ISLNK(modeOf(d + "/out/chain.gif")));
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/sub/step.gif")));
    for (const char* stray : {"/real.gif", "/final.gif", "/out/final.gif", "/out/step.gif"})
        EXPECT_EQ(modeOf(d + stray), 0u) << stray;

    // A hard link: the name given gets the new file, the other name keeps the old one.
    put(d + "/a.gif", "old");
    ASSERT_EQ(link((d + "/a.gif").c_str(), (d + "/b.gif").c_str()), 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "a.gif"}, d).status, 0);
    EXPECT_TRUE(isGif(d + "/a.gif"));
    EXPECT_EQ(slurp(d + "/b.gif"), "old");

    // A FIFO is written into, not replaced; a reader that leaves early is a broken pipe.
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
    FifoReader all(d + "/fifo", SIZE_MAX);
    ToolRun r = record({"--frames", "3", "--format", "raw", "-o", "fifo"}, d);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string* received = all.wait();
    ASSERT_NE(received, nullptr) << "the FIFO's reader never got an end";
    EXPECT_EQ(received->size(), 3u * 64000);
    EXPECT_TRUE(S_ISFIFO(modeOf(d + "/fifo")));
    FifoReader leaver(d + "/fifo", 1000);
    r = record({"--frames", "50", "--format", "raw", "-o", "fifo"}, d);
    EXPECT_NE(leaver.wait(), nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write fifo: Broken pipe"), std::string::npos) << r.err;
    EXPECT_TRUE(S_ISFIFO(modeOf(d + "/fifo")));

    // A device is written into, not replaced: a null device of our own where we may
    // make one (root), the system's otherwise (which nobody else may replace anyway).
    const std::string null = geteuid() == 0 ? d + "/null" : "/dev/null";
    if (geteuid() == 0) {
        ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    r = record({"--frames", "3", "--format", "gif", "-o", null}, d);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(S_ISCHR(modeOf(null)));

    // The longest legal name.
    const std::string longest = std::string(251, 'n') + ".gif";
    r = record({"--frames", "1", "-o", longest}, d);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isGif(d + "/" + longest));

    for (const std::string& name : dir.files()) EXPECT_NE(name.rfind(".bbstro-record-", 0), 0u) << name;
}

// In a sticky directory anyone may write to (as /tmp), a link is followed when it is the
// user's own or the directory owner's, as the system itself does for programs that open
// through links; anybody else's is refused, since it could point at any file of ours.
// Root makes such a directory of another user here; anyone else has /tmp itself (root's),
// where a link of one's own must be followed.
TEST(RecordOutputFiles, ALinkInAStickyDirectoryIsFollowedWhenItsOwnerMayBeTrusted) {
    TempDir dir;
    const std::string& d = dir.path;
    const uid_t me = geteuid();
    constexpr uid_t OWNER = 4242, STRANGER = 12345;
    struct Case {
        const char* what;
        unsigned mode;  // of the directory, which OWNER owns
        uid_t link;     // the link's owner
        bool followed;
    };
    std::vector<Case> cases;
    std::string shared = d + "/shared";
    if (me == 0) {
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chown(shared.c_str(), OWNER, OWNER), 0);
        cases = {
            {"one's own link", 01777, me, true},
            {"the directory owner's link", 01777, OWNER, true},
            {"a stranger's link", 01777, STRANGER, false},
            {"a stranger's link where only the owner may write", 01755, STRANGER, true},
            {"a stranger's link in a directory that is not sticky", 0777, STRANGER, true},
        };
    } else {
        struct stat tmp;
        if (stat("/tmp", &tmp) != 0 || !(tmp.st_mode & S_ISVTX) || !(tmp.st_mode & S_IWOTH) || tmp.st_uid == me)
            GTEST_SKIP() << "no sticky directory of another user to try a link in";
        shared = "/tmp";
        cases = {{"one's own link in /tmp", tmp.st_mode & 07777, me, true}};
    }
    const std::string link = shared + "/bbstro-record-link-" + std::to_string(getpid()) + ".gif";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (me == 0) {
            ASSERT_EQ(chmod(shared.c_str(), c.mode), 0);
        }
        put(d + "/target.gif", "precious");
        ASSERT_EQ(symlink(me == 0 ? "../target.gif" : (d + "/target.gif").c_str(), link.c_str()), 0);
        if (me == 0) {
            ASSERT_EQ(lchown(link.c_str(), c.link, c.link), 0);
        }
        const ToolRun r = record({"--frames", "2", "-o", link}, d);
        if (c.followed) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(slurp(d + "/target.gif").compare(0, 4, "GIF8"), 0);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("a symbolic link of another user in a shared directory is not followed"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(slurp(d + "/target.gif"), "precious");
        }
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
        unlink(link.c_str());
    }
    const std::vector<std::string> left =
        me == 0 ? std::vector<std::string>{"shared", "target.gif"} : std::vector<std::string>{"target.gif"};
    EXPECT_EQ(dir.files(), left);  // no temporary
}

// A directory of frames is put in place as a whole: a second run replaces the first run's
// set (never a mixture of the two), keeping the directory's mode and a link to it; until
// then the set is private.
TEST(RecordOutputFiles, ASecondSetOfFramesReplacesTheFirstAsAWhole) {
    TempDir dir;
    const std::string& d = dir.path;
    const auto frames = [&](const std::string& sub) {
        std::vector<std::string> names;
        for (const auto& [name, what] : snapshot(d + "/" + sub)) names.push_back(name);
        return names;
    };
    ASSERT_EQ(record({"--frames", "5", "--format", "png", "-o", "frames"}, d).status, 0);
    EXPECT_EQ(modeOf(d + "/frames") & 07777, 0755u);  // a new directory: 0777 less the umask
    // Its mode is kept, the set-group-ID bit of a shared directory too.
    chmod((d + "/frames").c_str(), 02750);
    ASSERT_EQ(record({"--frames", "3", "--start", "10", "--format", "png", "-o", "frames/"}, d).status, 0);
    EXPECT_EQ(frames("frames"), (std::vector<std::string>{"/frame-0010.png", "/frame-0011.png", "/frame-0012.png"}));
    EXPECT_EQ(modeOf(d + "/frames") & 07777, 02750u);
    expectScaledFrame(readPng(d + "/frames/frame-0011.png").pixels.data(), 1, 1, 11);
    // A name that reaches the directory through "." or ".." is the directory itself.
    ASSERT_EQ(record({"--frames", "1", "--start", "20", "--format", "png", "-o", "frames/."}, d).status, 0);
    EXPECT_EQ(frames("frames"), std::vector<std::string>{"/frame-0020.png"});
    ASSERT_EQ(record({"--frames", "1", "--start", "21", "--format", "png", "-o", "frames/../frames"}, d).status, 0);
    EXPECT_EQ(frames("frames"), std::vector<std::string>{"/frame-0021.png"});
    EXPECT_EQ(modeOf(d + "/frames") & 07777, 02750u);

    // An empty directory is taken; a link to a directory stays a link.
    ASSERT_EQ(mkdir((d + "/empty").c_str(), 0700), 0);
    ASSERT_EQ(record({"--frames", "1", "--format", "png", "-o", "empty"}, d).status, 0);
    EXPECT_EQ(frames("empty"), std::vector<std::string>{"/frame-0001.png"});
    EXPECT_EQ(modeOf(d + "/empty") & 07777, 0700u);
    ASSERT_EQ(symlink("empty", (d + "/linked").c_str()), 0);
    ASSERT_EQ(record({"--frames", "1", "--start", "2", "--format", "png", "-o", "linked"}, d).status, 0);
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/linked")));
    EXPECT_EQ(frames("empty"), std::vector<std::string>{"/frame-0002.png"});
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"empty", "frames", "linked"}));

    // While it is being made, the set is in a 0700 directory, whatever the umask.
    const pid_t pid = startRecord({"--frames", "100000", "--format", "png", "-o", "frames"}, d);
    const std::string temporary = temporaryOf(dir, pid);
    const unsigned seenMode = temporary.empty() ? 0 : modeOf(d + "/" + temporary);
    kill(pid, SIGTERM);
    finishRecord(pid, d);
    EXPECT_TRUE(S_ISDIR(seenMode));
    EXPECT_EQ(seenMode & 07777, 0700u);
}

// A frame file that cannot be created is named in the message, and the earlier frames
// stay. Here its name is taken in the private directory by someone who may (the same
// user): it is not written through, since frame files are created exclusively.
TEST(RecordOutputFiles, AFrameFileThatCannotBeCreatedIsNamed) {
    TempDir dir;
    earlierOutput(dir.path);
    const auto before = snapshot(dir.path);
    const pid_t pid = startRecord({"--frames", "100000", "--format", "png", "-o", "frames"}, dir.path);
    const std::string temporary = temporaryOf(dir, pid);
    EXPECT_NE(temporary, "");
    put(dir.path + "/" + temporary + "/frame-1000.png", "taken");
    const ToolRun r = finishRecord(pid, dir.path);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write frames/frame-1000.png: File exists"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(dir.path), before);
}

// A file put into a directory of frames while a new set is being made is not lost: the
// new set takes the directory's place, and the earlier one, with that file, is kept aside.
TEST(RecordOutputFiles, AFileAddedDuringARecordingIsKept) {
    TempDir dir;
    const std::string& d = dir.path;
    ASSERT_EQ(record({"--frames", "2", "--format", "png", "-o", "frames"}, d).status, 0);
    const pid_t pid = startRecord({"--frames", "300", "--format", "png", "-o", "frames"}, d);
    EXPECT_NE(temporaryOf(dir, pid), "");
    kill(pid, SIGSTOP);  // so that the file comes before the set is put in place
    put(d + "/frames/notes.txt", "a sysop's notes");
    kill(pid, SIGCONT);
    const ToolRun r = finishRecord(pid, d);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the earlier frames' directory is left as"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(d + "/frames").size(), 300u);
    bool kept = false;
    for (const std::string& name : dir.files())
        if (name.rfind(".bbstro-record-", 0) == 0)
            kept |=
                snapshot(d + "/" + name) ==
                std::map<std::string, std::string>{{"/notes.txt", std::to_string(S_IFREG | 0644) + " a sysop's notes"}};
    EXPECT_TRUE(kept) << r.err;
}

// The seam's own promise, which no run of the program can show: a new file is created
// exclusively and never through a link, even in a directory someone else can write to.
TEST(FilesSeam, NewFilesAreExclusiveAndFollowNoLink) {
    TempDir dir;
    const std::string& d = dir.path;
    put(d + "/victim", "precious");
    ASSERT_EQ(symlink("victim", (d + "/frame-0001.png").c_str()), 0);
    put(d + "/frame-0002.png", "there before");
    std::string reason;
    for (const char* name : {"frame-0001.png", "frame-0002.png"}) {
        FILE* file = os::createFileIn(d, name, reason);
        EXPECT_EQ(file, nullptr) << name;
        if (file) (void)std::fclose(file);
    }
    EXPECT_EQ(slurp(d + "/victim"), "precious");
    EXPECT_EQ(slurp(d + "/frame-0002.png"), "there before");
    std::string first, second;
    FILE* a = os::createTemporaryFile(d, first, reason);
    FILE* b = os::createTemporaryFile(d, second, reason);
    ASSERT_NE(a, nullptr) << reason;
    ASSERT_NE(b, nullptr) << reason;
    EXPECT_NE(first, second);
    EXPECT_EQ(modeOf(first) & 07777, 0600u);
    EXPECT_LE(os::nameOf(first).size(), 21u);  // fits beside a name of any length
    (void)std::fclose(a);
    (void)std::fclose(b);
    os::removeFile(first);
    os::removeFile(second);
}

TEST(RecordOutputFiles, AFailedRunLosesNothing) {
    TempDir dir;
    {
        std::ofstream old(dir.path + "/show.gif");
        old << "the old show";
    }
    // The file system fills up half way (a file size limit of 200 KB, ~8 frames).
    ToolRun r = record({"--frames", "60", "-o", "show.gif"}, dir.path, "", 200000);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("show.gif"), std::string::npos) << r.err;
    EXPECT_TRUE(slurp(dir.path + "/show.gif") == "the old show");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"show.gif"});  // no temporary left

    // Directories of frames: an old frame stays as it was. The limit is per file: the
    // first frame (16 KB) fits, a later one does not.
    ASSERT_EQ(mkdir((dir.path + "/frames").c_str(), 0755), 0);
    {
        std::ofstream old(dir.path + "/frames/frame-0001.png");
        old << "old frame";
    }
    r = record({"--frames", "60", "--format", "png", "-o", "frames"}, dir.path, "", 20000);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(slurp(dir.path + "/frames/frame-0001.png") == "old frame");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"frames", "show.gif"}));

    // A full standard output, and a directory that is not there.
    r = record({"--frames", "3", "-o", "-"}, dir.path, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
    r = record({"-o", "missing/show.gif"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
}

}  // namespace
