/* peak-rss PROGRAM [ARGS...]: runs PROGRAM and prints its peak resident memory in KiB and the
 * page faults it took on standard error. A process's peak counts the memory of the process it was
 * forked from and of the program it replaced, and a child of a large parent (Python) takes faults
 * on that parent's memory until it runs the program, so such a parent would hide both figures;
 * this small static program forks a child of almost no memory instead. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: peak-rss PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  fprintf(stderr, "%ld %ld\n", usage.ru_maxrss, usage.ru_minflt);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
