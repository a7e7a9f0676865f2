// SPDX-License-Identifier: Apache-2.0
// timed-run REPORT PROGRAM [ARGS...]: runs PROGRAM and writes "WALL_SECONDS PEAK_KB STATUS"
// into REPORT. bench/scale-bench.py starts its commands through this small program, because
// a child forked from the Python interpreter carries the interpreter's resident size into its
// peak memory (the kernel keeps the largest size seen before exec), and /usr/bin/time rounds
// the wall time to 10 ms. STATUS is the exit code, or 128 + the signal that ended it.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: timed-run REPORT PROGRAM [ARGS...]\n");
        return 2;
    }
    const double start = now();
    const pid_t child = fork();
    if (child < 0) {
        perror("timed-run: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        fprintf(stderr, "timed-run: %s: %s\n", argv[2], strerror(errno));
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            perror("timed-run: wait4");
            return 2;
        }
    }
    const double wall = now() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE *report = fopen(argv[1], "w");
    if (!report || fprintf(report, "%.6f %ld %d\n", wall, usage.ru_maxrss, code) < 0
        || fclose(report) != 0) {
        perror("timed-run: report");
        return 2;
    }
    return 0;
}
