/* Starts a program for the runner, tied to the runner thread that started it:
 *
 *     launcher PARENT_PID ERROR_FD PROGRAM [ARGUMENT...]
 *
 * The runner arms every program to be killed when the thread that started it ends
 * (however it ends, SIGKILL included). Armed from Python between fork and exec, that
 * makes Python copy the whole interpreter for each start; started through this, Python
 * takes its cheap path and the arming happens here.
 *
 * It arms the parent-death signal (SIGKILL), then, unless its parent is no longer
 * PARENT_PID (the runner died before the signal was armed: it exits at once), becomes
 * PROGRAM by execv with argv PROGRAM ARGUMENT..., keeping everything else as it got it:
 * environment, descriptors, session, process group, signal dispositions and mask.
 * execv, not execvp: no PATH search, and a file the kernel cannot start is not run as a
 * shell script.
 *
 * ERROR_FD is the write end of a pipe, closed by a successful exec. When the program
 * cannot be started, one line "STEP ERRNO\n" goes there (STEP: exec, or pdeathsig when
 * the signal could not be armed) and this exits with status 127; the runner reads the
 * pipe to its end, so a program that exits 127 itself is never taken for one that did
 * not start.
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

enum { NOT_STARTED = 127, PARENT_GONE = 125, USAGE = 2 };

static int number(const char *text, long low, long high, long *value) {
  char *end = NULL;
  errno = 0;
  long parsed = strtol(text, &end, 10);
  if (errno || end == text || *end || parsed < low || parsed > high) return 0;
  *value = parsed;
  return 1;
}

static void report(int fd, const char *step, int error) {
  char line[64];
  int length = snprintf(line, sizeof line, "%s %d\n", step, error);
  /* A pipe takes a line this short whole; nothing else to do if the runner is gone. */
  ssize_t written = write(fd, line, (size_t)length);
  (void)written;
}

int main(int argc, char **argv) {
  long parent = 0, fd = 0;
  if (argc < 4 || !number(argv[1], 1, INT_MAX, &parent) || !number(argv[2], 3, INT_MAX, &fd) ||
      fcntl((int)fd, F_SETFD, FD_CLOEXEC) != 0) {
    fputs("usage: launcher PARENT_PID ERROR_FD PROGRAM [ARGUMENT...] (ERROR_FD open, above 2)\n",
          stderr);
    return USAGE;
  }
  if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) {
    report((int)fd, "pdeathsig", errno);
    _exit(NOT_STARTED);
  }
  /* Armed only now: a parent that died before this went unnoticed by the kernel. */
  if (getppid() != (pid_t)parent) _exit(PARENT_GONE);
  execv(argv[3], argv + 3);
  report((int)fd, "exec", errno);
  _exit(NOT_STARTED);
}
