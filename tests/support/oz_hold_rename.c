/* Loaded before the C library (LD_PRELOAD) into a run of the game: holds
 * one save just before its temporary is renamed over its file, so that a
 * test can send signals while that save is under way, and lets it go on
 * when the test says. Only the first rename onto the name is held.
 *   OZ_HOLD_NAME=<name>      the file held: a rename onto <name> or onto a
 *                            name ending in "/<name>"
 *   OZ_HOLD_MARK=<file>      made once the save is held
 *   OZ_HOLD_RELEASE=<file>   the save goes on once this file stands (after
 *                            ten minutes at most, a guard against a hang)
 * Without OZ_HOLD_NAME nothing is held. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int held;

static int names_it(const char* to, const char* name) {
    const size_t length = strlen(to), wanted = strlen(name);
    if (length < wanted || strcmp(to + length - wanted, name) != 0) return 0;
    return length == wanted || to[length - wanted - 1] == '/';
}

static void hold(void) {
    const char* mark = getenv("OZ_HOLD_MARK");
    const char* release = getenv("OZ_HOLD_RELEASE");
    if (mark) {
        const int fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    if (!release) return;
    const struct timespec step = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 60 * 1000 && access(release, F_OK) != 0; ++i) nanosleep(&step, NULL);
}

int rename(const char* from, const char* to) {
    static int (*next)(const char*, const char*);
    if (!next) next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const char* name = getenv("OZ_HOLD_NAME");
    if (name && *name && to && names_it(to, name) && !__atomic_exchange_n(&held, 1, __ATOMIC_SEQ_CST)) hold();
    return next(from, to);
}
