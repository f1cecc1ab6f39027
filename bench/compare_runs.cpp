// compare_runs: times whole runs of two programs against each other.
//
//   compare_runs [--pairs N] [--warmup N] BASELINE SUBJECT
//
// Both run in the current directory with the current environment, standard
// input and output on /dev/null, standard error into BASELINE.stderr and
// SUBJECT.stderr (named after the programs' file names). After N warm-up
// pairs, which are not counted (they fill caches such as a compiler's on-disk
// kernel cache), N pairs are run, alternating which of the two goes first so
// that neither always profits from the other's leftovers. For each run it
// takes the wall time from just before the process is started to its end and
// the peak resident set size and the CPU time (user and system, all threads)
// that the kernel reports for it, then prints the medians, the median of the
// per-pair wall-time ratios SUBJECT / BASELINE and the difference of the
// median peak sizes. A run that fails ends the
// comparison with its standard error shown and status 1.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
    std::string path;
    std::string name;  // file name, for the table and the stderr log
    std::vector<double> wallSeconds;
    std::vector<double> peakKib;
    std::vector<double> cpuSeconds;  // user + system, all threads
};

struct Options {
    int pairs = 15;
    int warmupPairs = 2;
    std::string baseline;
    std::string subject;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: compare_runs [--pairs N] [--warmup N] BASELINE SUBJECT\n");
    std::exit(2);
}

// A whole number of runs, 1..10000 (0..10000 where zero is allowed).
int countArgument(const char* text, bool zeroAllowed) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < (zeroAllowed ? 0 : 1) || value > 10000) usage();
    return static_cast<int>(value);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pairs" && i + 1 < argc) {
            options.pairs = countArgument(argv[++i], false);
        } else if (arg == "--warmup" && i + 1 < argc) {
            options.warmupPairs = countArgument(argv[++i], true);
        } else if (!arg.empty() && arg[0] == '-') {
            usage();
        } else {
            programs.push_back(arg);
        }
    }
    if (programs.size() != 2) usage();
    options.baseline = programs[0];
    options.subject = programs[1];
    return options;
}

std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void showLog(const std::string& logPath) {
    std::FILE* log = std::fopen(logPath.c_str(), "r");
    if (log == nullptr) return;
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, log)) > 0)
        std::fwrite(chunk, 1, count, stderr);
    std::fclose(log);
}

// Runs the program once; returns false (after saying why) if it did not exit
// with status 0.
bool runOnce(const Program& program, double& wallSeconds, double& peakKib, double& cpuSeconds) {
    const std::string logPath = program.name + ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    char* const args[] = {const_cast<char*>(program.path.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, program.path.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        std::fprintf(stderr, "compare_runs: cannot start %s: %s\n", program.path.c_str(), std::strerror(spawnError));
        return false;
    }

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("compare_runs: wait4");
            return false;
        }
    }
    const auto end = std::chrono::steady_clock::now();

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "compare_runs: %s failed (%s %d); its standard error:\n", program.name.c_str(),
                     WIFEXITED(status) ? "exit status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        showLog(logPath);
        return false;
    }
    wallSeconds = std::chrono::duration<double>(end - start).count();
    peakKib = static_cast<double>(usage.ru_maxrss);  // kibibytes on Linux
    cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return true;
}

bool runPair(Program& first, Program& second, bool record) {
    for (Program* program : {&first, &second}) {
        double wall = 0.0;
        double peak = 0.0;
        double cpu = 0.0;
        if (!runOnce(*program, wall, peak, cpu)) return false;
        if (record) {
            program->wallSeconds.push_back(wall);
            program->peakKib.push_back(peak);
            program->cpuSeconds.push_back(cpu);
        }
    }
    return true;
}

// The q-quantile (0 <= q <= 1) with linear interpolation between ranks.
double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double rank = q * static_cast<double>(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(rank);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (rank - static_cast<double>(below)) * (values[above] - values[below]);
}

double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
}

void printProgram(const Program& program) {
    const auto [lowest, highest] = std::minmax_element(program.wallSeconds.begin(), program.wallSeconds.end());
    std::printf("  %-12s wall median %7.1f ms (min %.1f, max %.1f), CPU median %7.1f ms, peak RSS median %.2f MiB\n",
                program.name.c_str(), median(program.wallSeconds) * 1e3, *lowest * 1e3, *highest * 1e3,
                median(program.cpuSeconds) * 1e3, median(program.peakKib) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    Program baseline{options.baseline, fileName(options.baseline), {}, {}, {}};
    Program subject{options.subject, fileName(options.subject), {}, {}, {}};

    for (int pair = 0; pair < options.warmupPairs; ++pair) {
        if (!runPair(baseline, subject, false)) return 1;
    }
    for (int pair = 0; pair < options.pairs; ++pair) {
        const bool ok = pair % 2 == 0 ? runPair(baseline, subject, true) : runPair(subject, baseline, true);
        if (!ok) return 1;
    }

    std::vector<double> ratios;
    for (std::size_t i = 0; i < subject.wallSeconds.size(); ++i) {
        ratios.push_back(subject.wallSeconds[i] / baseline.wallSeconds[i]);
    }
    const double peakDifferenceKib = median(subject.peakKib) - median(baseline.peakKib);

    std::printf("Whole runs: %d pairs, alternating order, after %d warm-up pairs\n", options.pairs,
                options.warmupPairs);
    printProgram(baseline);
    printProgram(subject);
    std::printf("  wall time %s / %s: median of per-pair ratios %.3f (middle half %.3f to %.3f)\n",
                subject.name.c_str(), baseline.name.c_str(), median(ratios), quantile(ratios, 0.25),
                quantile(ratios, 0.75));
    std::printf("  peak RSS %s - %s: %+.2f MiB (%+.0f KiB)\n", subject.name.c_str(), baseline.name.c_str(),
                peakDifferenceKib / 1024.0, peakDifferenceKib);
    return 0;
}
