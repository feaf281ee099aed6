/* The least work one invocation of drusk-control can do, for comparison: read the boot
 * environment file and the control file whole, find one key, and for a set replace files the
 * safe way (temporary file beside the target, write, keep owner and mode, fsync, rename,
 * directory fsync). Runs with the same fixed paths as drusk-control, so it is timed inside the
 * same root.
 *
 *   lower-bound get KEY                 print the value of KEY= from the boot environment file,
 *                                       else the first item under KEY: in the control file
 *   lower-bound set KEY VALUE [FILE...] set KEY=VALUE in the boot environment file and replace
 *                                       it, then replace each FILE with its own content, so that
 *                                       a set replaces as many files as the command it stands for
 *
 * A first argument "--root DIR" puts both paths under DIR, for tools that cannot follow the
 * program into a changed root (valgrind).
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char envPath[4096] = "/boot/druskEnv.txt";
static char controlPath[4096] = "/etc/drusk-control/drusk-control.yml";

struct file {
  char* data;
  size_t size;
  struct stat status;
};

static void die(const char* what, const char* path) {
  fprintf(stderr, "lower-bound: %s %s: %s\n", what, path, strerror(errno));
  exit(1);
}

static struct file readWhole(const char* path) {
  struct file file = {0};
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &file.status) != 0) die("open", path);
  size_t capacity = (size_t)file.status.st_size + 1;
  file.data = malloc(capacity);
  for (;;) {
    if (file.size == capacity) file.data = realloc(file.data, capacity *= 2);
    ssize_t count = read(fd, file.data + file.size, capacity - file.size);
    if (count < 0) die("read", path);
    if (count == 0) break;
    file.size += (size_t)count;
  }
  close(fd);
  return file;
}

/* The start of the line that begins with KEY and then `separator`, or NULL. */
static char* findLine(const struct file* file, const char* key, char separator) {
  size_t keyLength = strlen(key);
  char *line = file->data, *end = file->data + file->size;
  while (line < end) {
    char* feed = memchr(line, '\n', (size_t)(end - line));
    char* next = feed ? feed + 1 : end;
    if ((size_t)(next - line) > keyLength && memcmp(line, key, keyLength) == 0 &&
        line[keyLength] == separator)
      return line;
    line = next;
  }
  return NULL;
}

static size_t lineLength(const struct file* file, const char* line) {
  const char* end = file->data + file->size;
  const char* feed = memchr(line, '\n', (size_t)(end - line));
  return (size_t)((feed ? feed : end) - line);
}

static void replace(const char* path, const struct stat* status, const char* data, size_t size) {
  char temporary[4096];
  const char* slash = strrchr(path, '/');
  int directoryLength = (int)(slash - path);
  snprintf(temporary, sizeof temporary, "%.*s/.%s.tmp.XXXXXX", directoryLength, path, slash + 1);
  int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) die("create", temporary);
  for (size_t done = 0; done < size;) {
    ssize_t count = write(fd, data + done, size - done);
    if (count < 0) die("write", temporary);
    done += (size_t)count;
  }
  if (fchown(fd, status->st_uid, status->st_gid) != 0 && errno != EPERM) die("chown", temporary);
  if (fchmod(fd, status->st_mode & 07777) != 0) die("chmod", temporary);
  if (fsync(fd) != 0) die("fsync", temporary);
  if (close(fd) != 0) die("close", temporary);
  if (rename(temporary, path) != 0) die("rename", path);
  char directory[4096];
  snprintf(directory, sizeof directory, "%.*s", directoryLength > 0 ? directoryLength : 1, path);
  int directoryFd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd < 0 || fsync(directoryFd) != 0) die("fsync", directory);
  close(directoryFd);
}

static int get(const struct file* env, const struct file* control, const char* key) {
  const char* line = findLine(env, key, '=');
  if (line) {
    size_t skip = strlen(key) + 1;
    fwrite(line + skip, 1, lineLength(env, line) - skip, stdout);
  } else if ((line = findLine(control, key, ':'))) {
    const char* item = line + lineLength(control, line) + 1;
    const char* dash = item < control->data + control->size ? strstr(item, "- ") : NULL;
    if (!dash) return 1;
    fwrite(dash + 2, 1, lineLength(control, dash) - 2, stdout);
  } else {
    return 1;
  }
  fputc('\n', stdout);
  return 0;
}

static int set(const struct file* env, const char* key, const char* value, char** files,
               int count) {
  const char* line = findLine(env, key, '=');
  if (!line) return 1;
  size_t before = (size_t)(line - env->data);
  size_t after = before + lineLength(env, line);
  size_t keyLength = strlen(key), valueLength = strlen(value);
  size_t size = before + keyLength + 1 + valueLength + (env->size - after);
  char* text = malloc(size);
  memcpy(text, env->data, before);
  memcpy(text + before, key, keyLength);
  text[before + keyLength] = '=';
  memcpy(text + before + keyLength + 1, value, valueLength);
  memcpy(text + before + keyLength + 1 + valueLength, env->data + after, env->size - after);
  replace(envPath, &env->status, text, size);
  for (int i = 0; i < count; ++i) {
    struct file other = readWhole(files[i]);
    replace(files[i], &other.status, other.data, other.size);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 2 && strcmp(argv[1], "--root") == 0) {
    snprintf(envPath, sizeof envPath, "%s/boot/druskEnv.txt", argv[2]);
    snprintf(controlPath, sizeof controlPath, "%s/etc/drusk-control/drusk-control.yml", argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 3 || (strcmp(argv[1], "get") != 0 && (strcmp(argv[1], "set") != 0 || argc < 4))) {
    fputs("usage: lower-bound [--root DIR] get KEY | set KEY VALUE [FILE...]\n", stderr);
    return 2;
  }
  struct file env = readWhole(envPath);
  struct file control = readWhole(controlPath);
  if (argv[1][0] == 'g') return get(&env, &control, argv[2]);
  return set(&env, argv[2], argv[3], argv + 4, argc - 4);
}
