// record_run.h -- bbstro-record run as a program for the tests of its newer formats: its
// status, standard output and standard error, in a scratch directory of its own.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace recordrun {

struct Run {
    int status = -1;  // the exit status; -N for a death by signal N
    std::string out, err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Scratch {
    std::string path;
    Scratch() {
        char name[] = "/tmp/bbstro-record-run-XXXXXX";
        path = mkdtemp(name);
    }
    ~Scratch() { std::system(("rm -rf '" + path + "'").c_str()); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs `program` with `args` in `dir`, its standard output and error kept (stdin empty).
inline Run run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
    const std::string outFile = dir + "/.run-stdout", errFile = dir + "/.run-stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string here = dir;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(nullptr);
    // The child starts in `dir`: relative output names land there.
    char cwd[4096];
    const bool back = getcwd(cwd, sizeof cwd) != nullptr;
    Run r;
    if (chdir(here.c_str()) != 0) return r;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    if (back && chdir(cwd) != 0) r.status = -1000;
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    unlink(outFile.c_str());
    unlink(errFile.c_str());
    return r;
}

inline Run record(const std::vector<std::string>& args, const std::string& dir) {
    return run(BBSTRO_RECORD, args, dir);
}

}  // namespace recordrun
