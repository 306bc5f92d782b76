/* A terminal that a player closes: starts an interactive bash on a new
 * pseudo-terminal, types the command line there (the program and its
 * arguments, each quoted), waits until the ready command succeeds (run by
 * /bin/sh in the current folder, as a test waits for what the game
 * recorded), then closes the terminal, as its window is closed: the kernel
 * hangs the terminal up, the shell hands SIGHUP on to its job and ends.
 * The program, left to this one (a subreaper), is waited for.
 *   oz_pty_close <ready command> <program> [argument ...]
 * The exit code is the program's: its own, 128 + the signal that killed
 * it, 124 when it did not end within ten minutes of the close (it is then
 * killed), 125 when the run could not be set up or the program ended
 * before it was ready (what the terminal showed follows on stderr). */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The ten minutes of each wait: a guard against a hang only. */
enum { kBoundSeconds = 600 };
static const char kPrompt[] = "oz-pty$ ";

static int master = -1;
static char shown[8192];
static size_t shown_length;

static double now_seconds(void) {
    struct timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    return (double)at.tv_sec + (double)at.tv_nsec / 1e9;
}

/* Reads what the terminal shows for up to `ms` milliseconds, keeping the
 * last of it. */
static void drain(int ms) {
    struct pollfd wanted = {master, POLLIN, 0};
    if (poll(&wanted, 1, ms) <= 0) return;
    char buffer[4096];
    ssize_t got;
    /* The buffer is smaller than what is kept: the oldest bytes make room. */
    while ((got = read(master, buffer, sizeof buffer)) > 0) {
        if (shown_length + (size_t)got >= sizeof shown) {
            const size_t drop = shown_length + (size_t)got - (sizeof shown - 1);
            memmove(shown, shown + drop, shown_length - drop);
            shown_length -= drop;
        }
        memcpy(shown + shown_length, buffer, (size_t)got);
        shown_length += (size_t)got;
        shown[shown_length] = 0;
    }
}

static int setup_failed(const char* why) {
    fprintf(stderr, "oz_pty_close: %s\n--- the terminal showed:\n%s\n", why, shown);
    return 125;
}

/* The argument in single quotes, for the shell. */
static void append_quoted(char* line, size_t size, const char* word) {
    size_t at = strlen(line);
    if (at + 1 < size) line[at++] = '\'';
    for (const char* c = word; *c && at + 5 < size; ++c) {
        if (*c == '\'') {
            memcpy(line + at, "'\\''", 4);
            at += 4;
        } else {
            line[at++] = *c;
        }
    }
    if (at + 2 < size) {
        line[at++] = '\'';
        line[at++] = ' ';
    }
    line[at] = 0;
}

static int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        fprintf(stderr, "oz_pty_close: the program was killed by signal %d\n", WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return 125;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: oz_pty_close <ready command> <program> [argument ...]\n");
        return 125;
    }
    const char* ready = argv[1];
    char line[4096] = "";
    for (int i = 2; i < argc; ++i) append_quoted(line, sizeof line - 1, argv[i]);
    strcat(line, "\n");

    /* The program outlives its shell: it is then this one's to wait for. */
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return setup_failed("no subreaper");
    setenv("PS1", kPrompt, 1);
    setenv("TERM", "dumb", 1);
    unsetenv("PROMPT_COMMAND");
    const pid_t shell = forkpty(&master, NULL, NULL, NULL);
    if (shell < 0) return setup_failed("no pseudo-terminal");
    if (shell == 0) {
        execlp("bash", "bash", "--norc", "--noprofile", "-i", (char*)NULL);
        _exit(127);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    /* The shell's prompt, then the command typed. */
    double until = now_seconds() + kBoundSeconds;
    while (!strstr(shown, kPrompt)) {
        if (now_seconds() > until || waitpid(shell, NULL, WNOHANG) != 0) return setup_failed("no prompt");
        drain(100);
    }
    if (write(master, line, strlen(line)) != (ssize_t)strlen(line)) return setup_failed("the command was not typed");

    /* The program runs as the terminal's foreground job until it is ready. */
    pid_t program = 0;
    until = now_seconds() + kBoundSeconds;
    for (;;) {
        drain(100);
        const pid_t foreground = tcgetpgrp(master);
        if (foreground > 0 && foreground != shell) program = foreground;
        else if (program != 0) return setup_failed("the program ended before it was ready");
        if (program != 0 && system(ready) == 0) break;
        if (now_seconds() > until) {
            if (program != 0) kill(program, SIGKILL);
            return setup_failed("not ready within ten minutes");
        }
        if (waitpid(shell, NULL, WNOHANG) != 0) return setup_failed("the shell ended");
    }

    /* The terminal closed. */
    close(master);
    int code = 0, seen = 0, hung = 0;
    until = now_seconds() + kBoundSeconds;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended < 0 && errno == ECHILD) break;
        if (ended == program) {
            code = exit_code_of(status);
            seen = 1;
        }
        if (ended > 0) continue;
        if (!hung && now_seconds() > until) {
            fprintf(stderr, "oz_pty_close: the program did not end within ten minutes of the close\n");
            hung = 1;
            kill(program, SIGKILL);
            kill(shell, SIGKILL);
        }
        const struct timespec step = {0, 20 * 1000 * 1000};
        nanosleep(&step, NULL);
    }
    if (hung) return 124;
    if (!seen) {
        fprintf(stderr, "oz_pty_close: the program was not seen to end\n");
        return 125;
    }
    return code;
}
