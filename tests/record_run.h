// record_run.h -- bbstro-record run as a program for the tests of its newer formats: its
// status, standard output and standard error, in a scratch directory of its own.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Runs `program` with `args` in `dir`, its standard output and error kept (stdin empty);
// `fileSizeLimit` (bytes, 0: none) makes its writes past that size fail, as a full disk does.
inline Run run(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               long fileSizeLimit = 0) {
    const std::string outFile = dir + "/.run-stdout", errFile = dir + "/.run-stderr";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(99);
        if (fileSizeLimit) {
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        }
        execv(program.c_str(), argv.data());
        _exit(98);
    }
    Run r;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    unlink(outFile.c_str());
    unlink(errFile.c_str());
    return r;
}

inline Run record(const std::vector<std::string>& args, const std::string& dir, long fileSizeLimit = 0) {
    return run(BBSTRO_RECORD, args, dir, fileSizeLimit);
}

}  // namespace recordrun
