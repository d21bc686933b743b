// Shared set-up of the fuzz harnesses: a private folder for the template file
// and outputs, and a file name that holds the current input (the loaders
// take file names, as the menu commands do).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Returns the private folder.
inline const char* FuzzSetUp()
{
    static char folder[] = "/tmp/tavrin-fuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    return folder;
}

// A memory file reachable by name, rewritten for every input.
struct FuzzFile {
    int fd = -1;
    std::string path;

    explicit FuzzFile(const char* name)
    {
        fd = memfd_create(name, 0);
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    const char* Fill(const uint8_t* data, size_t size)
    {
        if (ftruncate(fd, 0) != 0) abort();
        if (size && pwrite(fd, data, size, 0) != (ssize_t)size) abort();
        return path.c_str();
    }
};
