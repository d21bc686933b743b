/* The floor under a command of tavrin: read every input file whole, one read
 * each into one reused buffer, then write COUNT files of SIZE bytes with one
 * write each. No parsing, no temporary file, no rename.
 *   bench_plain_io OUTPUT COUNT SIZE INPUT...
 * OUTPUT is a printf pattern with one %d for the file's number (1 to COUNT),
 * or a plain name when COUNT is 1. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s OUTPUT COUNT SIZE INPUT...\n", argv[0]);
        return 2;
    }
    const int count = atoi(argv[2]);
    const size_t size = (size_t)atoll(argv[3]);
    size_t room = size;
    for (int i = 4; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) == 0 && (size_t)st.st_size > room) room = (size_t)st.st_size;
    }
    char* buffer = malloc(room ? room : 1);
    if (!buffer) return 1;
    for (int i = 4; i < argc; i++) {
        const int fd = open(argv[i], O_RDONLY);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || read(fd, buffer, (size_t)st.st_size) != st.st_size) {
            perror(argv[i]);
            return 1;
        }
        close(fd);
    }
    char name[4200];
    for (int k = 1; k <= count; k++) {
        snprintf(name, sizeof name, argv[1], k);
        const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 || write(fd, buffer, size) != (ssize_t)size || close(fd) != 0) {
            perror(name);
            return 1;
        }
    }
    return 0;
}
