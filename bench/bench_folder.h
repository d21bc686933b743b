// Scratch space for the benchmarks that write files: one folder, made on
// first use and removed with everything in it when the program ends, and the
// plain write the writing benchmarks are measured against.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& BenchFolder()
{
    static struct Folder {
        std::string path;
        Folder()
        {
            char name[] = "/tmp/tavrin-bench-XXXXXX";
            if (!mkdtemp(name)) {
                perror("mkdtemp");
                exit(1);
            }
            path = name;
        }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.path;
}

// The fastest plain way to put bytes in a file: one write, no temporary file.
inline void WritePlain(const std::string& path, const void* data, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || write(fd, data, size) != (ssize_t)size) perror(path.c_str());
    if (fd >= 0) close(fd);
}
