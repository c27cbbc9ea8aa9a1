// korvane-convert at a million lines, whole processes timed against
// GeographicLib's GeoConvert and PROJ's cs2cs on the same files in the same
// run, and against the in-process floor: read, split, parse, convert and
// format every line and write the lines out, with no table.
//
// Every point of both lists lies in UTM zone 19, so that cs2cs, which knows
// one zone per run, does the same work as the others. The UTM list carries
// its zone last as "19n": Korvane reads the number, GeoConvert the
// hemisphere letter, and cs2cs passes it through.
//
// Usage: bench_convert [runs]   (3 runs of each by default; the median counts)
#include "ListFloor.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int kLines = 1'000'000;

struct Measure {
    double seconds = 0;     // median wall time
    double cpuSeconds = 0;  // median user + system time
    double maxRssKb = 0;    // largest resident set of any run
    double baseRssKb = 0;   // the same for a list of its header alone
};

struct Times {
    double wall = 0;
    double cpu = 0;
};

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void appendFixed(std::string &out, double value, int decimals)
{
    char buffer[64];
    out.append(buffer, std::size_t(std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value)));
}

void writeFile(const QString &path, const std::string &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        std::exit((std::fprintf(stderr, "cannot write %s\n", qPrintable(path)), 2));
}

// Points spread over zone 19 (72 to 66 degrees west) from 79.5 south to 83.5
// north, with the six decimals of a surveyed list.
std::string geographicList()
{
    std::string text = "Longitude\tLatitude\n";
    text.reserve(std::size_t(kLines) * 24);
    for (int i = 0; i < kLines; ++i) {
        appendFixed(text, -71.9 + (i % 5779) * 0.001 + (i % 7) * 1e-6, 6);
        text += '\t';
        appendFixed(text, -79.5 + (i % 163001) * 0.001 + (i % 11) * 1e-6, 6);
        text += '\n';
    }
    return text;
}

// Eastings and northings of zone 19 north, in millimetres.
std::string utmList()
{
    std::string text = "Eastings\tNorthings\tZone\n";
    text.reserve(std::size_t(kLines) * 28);
    for (int i = 0; i < kLines; ++i) {
        appendFixed(text, 200000.125 + (i % 600001) * 1.0 + (i % 7) * 0.001, 3);
        text += '\t';
        appendFixed(text, 10000.5 + (i % 9300001) * 1.0 + (i % 11) * 0.001, 3);
        text += "\t19n\n";
    }
    return text;
}

// Runs `argv` with `input` as standard input and `output` as standard
// output; wall and CPU seconds, or a negative wall time when it did not run.
Times runProcess(const std::vector<std::string> &argv, const QString &input, const QString &output,
                  double &maxRssKb)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, QFile::encodeName(input).constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, QFile::encodeName(output).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {-1, 0};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    maxRssKb = std::max(maxRssKb, double(usage.ru_maxrss));
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    // GeoConvert and cs2cs report the header line as a bad point and may
    // say so in their status; only a signal means the run did not count.
    return {WIFEXITED(status) ? seconds : -1, cpu};
}

// Runs `work` in a child process and returns what it wrote. A spawned
// program's peak memory counts the peak of the process that spawned it, so
// the big buffers of generating and reading the lists stay out of this one.
template <typename Work>
std::string inChild(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string result = work();
        const bool ok = write(fds[1], result.data(), result.size()) == ssize_t(result.size());
        _exit(ok ? 0 : 2);
    }
    close(fds[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit((std::fprintf(stderr, "a child process failed\n"), 2));
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool onPath(const char *program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    Korvane::selectDatum(0);  // the floor converts on WGS 84, as korvane-convert does by default
    QTemporaryDir dir;
    const QString geographic = dir.filePath(QStringLiteral("geographic.txt"));
    const QString utm = dir.filePath(QStringLiteral("utm.txt"));
    const QString headerOnly = dir.filePath(QStringLiteral("header.txt"));
    const QString floorOutput = dir.filePath(QStringLiteral("floor-output.txt"));
    const QString output = dir.filePath(QStringLiteral("out.txt"));
    inChild([&] {
        writeFile(geographic, geographicList());
        writeFile(utm, utmList());
        return std::string();
    });

    struct Tool {
        std::string name;
        std::vector<std::string> geographicArgs;  // geographic list to UTM
        std::vector<std::string> utmArgs;         // UTM list to geographic
    };
    const std::string wgs84 = "+datum=WGS84";
    const std::vector<Tool> tools = {
        {"korvane-convert", {KORVANE_CONVERT}, {KORVANE_CONVERT}},
        {"GeoConvert", {"GeoConvert", "-w", "-u", "-p", "6"}, {"GeoConvert", "-w", "-g", "-p", "5"}},
        {"cs2cs",
         {"cs2cs", "-f", "%.6f", "+proj=longlat", wgs84, "+to", "+proj=utm", "+zone=19", wgs84},
         {"cs2cs", "-f", "%.10f", "+proj=utm", "+zone=19", wgs84, "+to", "+proj=longlat", wgs84}},
    };

    std::map<std::string, Measure> results;  // "tool/list"
    for (const bool isUtm : {false, true}) {
        const QString &input = isUtm ? utm : geographic;
        const std::string list = isUtm ? "utm" : "geographic";

        writeFile(headerOnly, isUtm ? "Eastings\tNorthings\tZone\n" : "Longitude\tLatitude\n");

        // The floor first: it also brings the file into the page cache.
        const std::string floorTimes = inChild([&] {
            std::string times;
            for (int run = 0; run < runs; ++run) {
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = cpuNow();
                if (listFloor(input, floorOutput) == 0)
                    std::abort();
                const double cpu = cpuNow() - cpuStart;
                const double wall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                times += std::to_string(wall) + ' ' + std::to_string(cpu) + '\n';
            }
            return times;
        });
        std::vector<double> times, cpuTimes;
        for (std::size_t at = 0; at < floorTimes.size();) {
            std::size_t used = 0;
            times.push_back(std::stod(floorTimes.substr(at), &used));
            at += used;
            cpuTimes.push_back(std::stod(floorTimes.substr(at), &used));
            at += used + 1;
        }
        results["floor/" + list] = {median(times), median(cpuTimes), 0, 0};

        for (const Tool &tool : tools) {
            if (tool.name != "korvane-convert" && !onPath(tool.name.c_str())) {
                std::printf("%s is not installed: skipped (make bench installs it)\n", tool.name.c_str());
                continue;
            }
            Measure m;
            runProcess(isUtm ? tool.utmArgs : tool.geographicArgs, headerOnly, output, m.baseRssKb);
            times.clear();
            cpuTimes.clear();
            for (int run = 0; run < runs; ++run) {
                const Times t = runProcess(isUtm ? tool.utmArgs : tool.geographicArgs, input, output,
                                           m.maxRssKb);
                if (t.wall < 0)
                    break;
                times.push_back(t.wall);
                cpuTimes.push_back(t.cpu);
            }
            if (times.size() == std::size_t(runs)) {
                m.seconds = median(times);
                m.cpuSeconds = median(cpuTimes);
                results[tool.name + "/" + list] = m;
            } else {
                std::printf("%s failed on the %s list\n", tool.name.c_str(), list.c_str());
            }
        }
    }

    std::printf("\n%d lines per list, median of %d runs, whole processes with their output to a file;\n"
                "memory: peak resident set less that of a list of its header alone;\n"
                "korvane-convert's ratios in wall time, and in CPU time for a machine under load\n\n",
                kLines, runs);
    std::printf("%-18s %-11s %9s %9s %10s %14s\n", "", "list", "seconds", "CPU s", "ns/line",
                "memory B/line");
    for (const auto &[key, m] : results) {
        const std::size_t slash = key.find('/');
        std::printf("%-18s %-11s %9.3f %9.3f %10.0f", key.substr(0, slash).c_str(),
                    key.substr(slash + 1).c_str(), m.seconds, m.cpuSeconds, m.seconds * 1e9 / kLines);
        if (m.maxRssKb > 0)
            std::printf(" %14.0f", (m.maxRssKb - m.baseRssKb) * 1024 / kLines);
        std::printf("\n");
    }

    std::printf("\n");
    for (const std::string list : {"geographic", "utm"}) {
        const auto korvane = results.find("korvane-convert/" + list);
        if (korvane == results.end())
            continue;
        const auto ratio = [&](const std::string &reference, const char *goal, bool faster) {
            const auto other = results.find(reference + "/" + list);
            if (other == results.end())
                return;
            const Measure &k = korvane->second, &o = other->second;
            if (faster) {
                std::printf("%-11s %6.1fx faster than %-10s (CPU %5.1fx; goal %s)\n", list.c_str(),
                            o.seconds / k.seconds, reference.c_str(), o.cpuSeconds / k.cpuSeconds, goal);
            } else {
                std::printf("%-11s %6.2fx the in-process floor  (CPU %5.2fx; goal %s)\n", list.c_str(),
                            k.seconds / o.seconds, k.cpuSeconds / o.cpuSeconds, goal);
            }
        };
        ratio("GeoConvert", ">= 12x", true);
        ratio("cs2cs", ">= 7x", true);
        ratio("floor", "<= 1.3x", false);
    }
    return 0;
}
