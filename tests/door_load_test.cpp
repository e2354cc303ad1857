// door_load_test.cpp -- a board with many nodes: 50 callers at once, each a door of
// bbstro-term on a socket and a scripted terminal here (answering device attributes
// and the cursor at 80x25). Counts, not times: every caller gets frames, one that drops
// its line ends only its own door, a key ends each of the others with its exact
// farewell, and no door is left running. What it cost is printed.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "driver/farewell.h"

namespace {

constexpr int CALLERS = 50;
constexpr const char* LEAVE = "\x1b[?1049l";

struct Caller {
    pid_t pid = -1;
    int fd = -1;
    std::string out;
    size_t scanned = 0;  // questions answered up to here
    int frames = 0;      // questions seen: one a frame
    bool ended = false;  // its stream ended
    int status = -1;
};

// Processor time the process has used, in seconds.
double processorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k)
        if (k == 14 || k == 15) ticks += std::stol(field);  // utime, stime
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Reads what came on every open line and answers the questions in it; until `done`
// says so or 60 seconds pass.
template <typename Done>
bool serve(std::vector<Caller>& callers, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::vector<pollfd> fds;
        std::vector<Caller*> whose;
        for (Caller& c : callers)
            if (c.fd >= 0 && !c.ended) {
                fds.push_back({c.fd, POLLIN, 0});
                whose.push_back(&c);
            }
        if (fds.empty()) return done();
        if (poll(fds.data(), fds.size(), 200) <= 0) continue;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP))) continue;
            Caller& c = *whose[k];
            char buffer[65536];
            const ssize_t n = read(c.fd, buffer, sizeof buffer);
            if (n <= 0) {
                c.ended = true;
                continue;
            }
            c.out.append(buffer, static_cast<size_t>(n));
            for (size_t at; (at = c.out.find("\x1b[", c.scanned)) != std::string::npos;) {
                if (at + 3 > c.out.size()) break;
                std::string answer;
                if (c.out.compare(at, 3, "\x1b[c") == 0) {
                    answer = "\x1b[?62;22c";
                    ++c.frames;
                } else if (c.out.compare(at, 4, "\x1b[6n") == 0) {
                    answer = "\x1b[25;80R";
                }
                c.scanned = at + 2;
                if (!answer.empty() && write(c.fd, answer.data(), answer.size()) < 0) c.ended = true;
            }
        }
    }
    return true;
}

TEST(DoorLoad, FiftyCallersAtOnce) {
    std::vector<Caller> callers(CALLERS);
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = std::chrono::steady_clock::now();
    for (Caller& c : callers) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        c.pid = fork();
        if (c.pid == 0) {
            dup2(pair[1], 0);
            dup2(pair[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (int fd = 3; fd < 1024; ++fd) close(fd);  // no other caller's line
            execl(BBSTRO_TERM, BBSTRO_TERM, "--colours", "256", static_cast<char*>(nullptr));
            _exit(98);
        }
        close(pair[1]);
        c.fd = pair[0];
    }
    // Every caller gets frames.
    ASSERT_TRUE(serve(callers, [&] {
        for (const Caller& c : callers)
            if (c.frames < 10) return false;
        return true;
    })) << "not every caller got 10 frames";
    // Three seconds of the show on every line, measured once the doors have started.
    double cpuBefore = 0;
    size_t bytesBefore = 0;
    for (const Caller& c : callers) cpuBefore += processorSeconds(c.pid), bytesBefore += c.out.size();
    const auto steadyStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(serve(callers, [&] {
        for (const Caller& c : callers)
            if (c.frames < 100) return false;
        return true;
    })) << "not every caller got 100 frames";
    const double steadySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - steadyStart).count();
    double cpuSteady = -cpuBefore;
    size_t bytesSteady = 0;
    long resident = 0;
    for (const Caller& c : callers) {
        cpuSteady += processorSeconds(c.pid);
        bytesSteady += c.out.size();
        resident += residentKilobytes(c.pid);
    }
    bytesSteady -= bytesBefore;

    // The first caller drops its line: its door ends, and only its.
    close(callers[0].fd);
    callers[0].fd = -1;
    int status = 0;
    ASSERT_EQ(waitpid(callers[0].pid, &status, 0), callers[0].pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    callers[0].ended = true;
    std::vector<int> framesThen(callers.size());
    for (size_t k = 0; k < callers.size(); ++k) framesThen[k] = callers[k].frames;
    ASSERT_TRUE(serve(callers, [&] {
        for (size_t k = 1; k < callers.size(); ++k)
            if (callers[k].frames < framesThen[k] + 5) return false;
        return true;
    })) << "the others stopped with the first";
    for (size_t k = 1; k < callers.size(); ++k) EXPECT_EQ(waitpid(callers[k].pid, &status, WNOHANG), 0) << k;

    // A key ends each of the others, with its farewell.
    std::vector<size_t> keyAt(callers.size());
    for (size_t k = 0; k < callers.size(); ++k) {
        Caller& c = callers[k];
        keyAt[k] = c.out.size();
        if (c.fd >= 0) {
            EXPECT_EQ(write(c.fd, "q", 1), 1);
        }
    }
    ASSERT_TRUE(serve(callers, [&] {
        for (const Caller& c : callers)
            if (!c.ended) return false;
        return true;
    })) << "not every door ended";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string farewell(farewellMessage.data(), std::strcspn(farewellMessage.data(), "$"));
    size_t bytes = 0;
    for (size_t k = 1; k < callers.size(); ++k) {
        Caller& c = callers[k];
        close(c.fd);
        ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << k << ": " << status;
        const size_t leave = c.out.rfind(LEAVE);
        ASSERT_NE(leave, std::string::npos) << k;
        EXPECT_GT(leave, keyAt[k]) << k;
        EXPECT_EQ(c.out.substr(leave + std::strlen(LEAVE)), farewell) << k;
        bytes += c.out.size();
    }
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a door still running";
    EXPECT_EQ(errno, ECHILD);

    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto time = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu = time(after.ru_utime) - time(before.ru_utime) + time(after.ru_stime) - time(before.ru_stime);
    std::printf(
        "%d doors, %.1f s in all: %.2f s of processor time; while showing (%.1f s): %.2f %% of a core "
        "each, %.0f bytes a second to each caller; %ld KB resident each\n",
        CALLERS, seconds, cpu, steadySeconds, 100 * cpuSteady / steadySeconds / CALLERS,
        static_cast<double>(bytesSteady) / CALLERS / steadySeconds, resident / CALLERS);
    EXPECT_GT(bytes, 0u);
}

}  // namespace
