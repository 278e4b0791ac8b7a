// mapwatch: starts a program under an X server and measures the time from
// the process start until its first window is mapped (the X MapNotify event,
// not a poll), and its peak resident memory at that point.
//
//   mapwatch PROGRAM [ARGS...]      prints: <milliseconds> <peak KiB>
//
// With MAPWATCH_MAPPINGS=FILE it also writes, at the same moment, the
// process's resident memory by mapping (from /proc/PID/smaps), one
// "<KiB> <name>" line each: a file's name (a library, a font), "[heap]",
// "[anonymous]", and "[program]" for the program's own file (under Wine, the
// .exe it was given), so that two programs can be compared part by part.

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

static double now()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long peakKiB(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE *status = std::fopen(path, "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return kib;
}

static void writeMappings(pid_t pid, const char *into, const std::string &exe)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/smaps", int(pid));
    FILE *smaps = std::fopen(path, "r");
    if (!smaps)
        return;
    std::snprintf(path, sizeof path, "/proc/%d/exe", int(pid));
    char program[4096] = {};
    if (readlink(path, program, sizeof program - 1) < 0)
        program[0] = '\0';
    std::map<std::string, long> rss;
    std::string name;
    char line[4352];
    while (std::fgets(line, sizeof line, smaps)) {
        line[std::strcspn(line, "\n")] = '\0';
        unsigned long start = 0, end = 0;
        char permissions[8];
        if (std::sscanf(line, "%lx-%lx %7s", &start, &end, permissions) == 3) {
            // "start-end perms offset dev inode   name": the name is the sixth field.
            const char *at = line;
            for (int field = 0; field < 5 && at; ++field) {
                at = std::strchr(at, ' ');
                while (at && *at == ' ')
                    ++at;
            }
            name = at && *at ? at : "[anonymous]";
            if (name[0] == '/')
                name = name == program ? "[program]" : name.substr(name.rfind('/') + 1);
            if (!exe.empty() && name == exe)
                name = "[program]";
        } else if (std::strncmp(line, "Rss:", 4) == 0) {
            rss[name] += std::strtol(line + 4, nullptr, 10);
        }
    }
    std::fclose(smaps);
    if (FILE *out = std::fopen(into, "w")) {
        for (const auto &[mapping, kib] : rss)
            std::fprintf(out, "%ld %s\n", kib, mapping.c_str());
        std::fclose(out);
    }
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mapwatch PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "mapwatch: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const double start = now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    double mapped = -1;
    struct pollfd fd = {xcb_get_file_descriptor(connection), POLLIN, 0};
    while (mapped < 0 && now() - start < 30000) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && mapped < 0)
                mapped = now();
            free(event);
        }
        if (mapped < 0)
            poll(&fd, 1, 100);
    }
    // Let it settle, as an operator would see it, then read its peak memory.
    usleep(300 * 1000);
    const long peak = peakKiB(child);
    if (const char *mappings = std::getenv("MAPWATCH_MAPPINGS")) {
        // A Windows program under Wine: the file's name as it is mapped.
        std::string exe;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument.size() > 4 && argument.compare(argument.size() - 4, 4, ".exe") == 0)
                exe = argument.substr(argument.find_last_of("/\\") + 1);
        }
        writeMappings(child, mappings, exe);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(connection);
    if (mapped < 0) {
        std::fprintf(stderr, "mapwatch: no window was mapped\n");
        return 1;
    }
    std::printf("%.1f %ld\n", mapped - start, peak);
    return 0;
}
