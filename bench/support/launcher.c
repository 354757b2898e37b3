/* Runs one program and writes its own figures to file descriptor 3: the wall nanoseconds from
 * its start to its exit, its user and system microseconds and its resident peak in KiB, as
 * "wall_ns user_us system_us peak_KiB\n". Exits with the program's status (127 where it could
 * not start, 128 + the signal that ended it).
 *
 * Why a program of its own: at exec the kernel carries the resident peak of the memory the new
 * program replaces into the process's peak, and a child spawned by a benchmark replaces a copy
 * of (or, spawned with vfork, the very) memory of the benchmark, so the peak the benchmark reads
 * for its child is at least its own. Started from this small program, the child's peak is its
 * own but for this program's few hundred KiB. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { kReportFd = 3 };

static long long nanoseconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long long microseconds(struct timeval t) { return (long long)t.tv_sec * 1000000LL + t.tv_usec; }

int main(int argc, char **argv)
{
    if (argc < 2) {
        fputs("usage: tarmin-bench-launcher PROGRAM [ARGUMENT...] (figures to descriptor 3)\n", stderr);
        return 2;
    }
    /* The program does not see the report's descriptor. */
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, kReportFd);
    const long long start = nanoseconds();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[1], &actions, NULL, argv + 1, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return 127;
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return 127;
    const long long wall = nanoseconds() - start;
    dprintf(kReportFd, "%lld %lld %lld %ld\n", wall, microseconds(usage.ru_utime), microseconds(usage.ru_stime), usage.ru_maxrss);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
