/* A stand-in program for the child-process tests. It writes, to the file named by
 * KSTV_STUB_RECORD, its argument count after the program name, each argument in brackets on a
 * line of its own, then "fd N" for each descriptor it was started with. With KSTV_STUB_HOLD set
 * it first waits (up to 20 s) until that file exists. The record is renamed into place, so a
 * reader sees it whole. */
#define _GNU_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int fds[256];
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == NULL) return 2;
    for (struct dirent* e = readdir(dir); e != NULL; e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const int fd = atoi(e->d_name);
        if (fd != dirfd(dir) && count < 256) fds[count++] = fd;
    }
    closedir(dir);

    const char* hold = getenv("KSTV_STUB_HOLD");
    for (int i = 0; hold != NULL && access(hold, F_OK) != 0 && i < 4000; ++i) usleep(5000);

    const char* record = getenv("KSTV_STUB_RECORD");
    if (record == NULL) return 3;
    char part[4096];
    snprintf(part, sizeof part, "%s.part", record);
    FILE* out = fopen(part, "w");
    if (out == NULL) return 4;
    fprintf(out, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i) fprintf(out, "[%s]\n", argv[i]);
    for (int i = 0; i < count; ++i) fprintf(out, "fd %d\n", fds[i]);
    if (fclose(out) != 0) return 5;
    return rename(part, record) == 0 ? 0 : 6;
}
