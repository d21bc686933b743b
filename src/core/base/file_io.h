// Files as the program reads and writes them: a whole regular file read in
// one go with its refusals, a file replaced through a temporary file and a
// rename, a folder path made, and the user's cache folder found.
//
// Every function says why it failed instead of printing anything; the caller
// decides whether the reason goes to the status line or to stderr.
#pragma once

#include <sys/stat.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Opens a file for reading and checks that it is a regular file (a named pipe
// cannot hang the open). Returns the descriptor with its stat in st, or -1
// with the reason: the system's text, or "not a regular file".
int OpenRegularFile(const char* fileName, struct stat* st, char* why, size_t whySize);

// Reads up to want bytes from fd into data, going on after short reads; a
// file that shrinks while it is read gives what is there. Returns the bytes
// read, or -1 with the system's reason.
int64_t ReadAll(int fd, uint8_t* data, size_t want, char* why, size_t whySize);

// Reads a whole regular file of at most maxSize bytes. Returns false with the
// reason otherwise ("file too large (N bytes)" past maxSize).
bool ReadWholeFile(const char* fileName, std::unique_ptr<uint8_t[]>& data, size_t& size, char* why,
                   size_t whySize, uint64_t maxSize = (uint64_t)1 << 31);

// Writes the parts, in order, as the file path: they go to a temporary file in
// the same folder (".NAME.tavrin-XXXXXX", NAME cut to fit, locked while it is
// written) that is then renamed over path, so path never holds a half-written
// file. As a plain write would, a link is followed to its file, and an
// existing file that this user may not write, or that nobody may write, is
// refused (EACCES). The new file keeps the mode of the file it replaces, and
// its owner and group as far as this user may set them; new files get mode
// 0666 less the umask. A named pipe or a character device (a terminal,
// /dev/null) is written into as a shell's redirect would, never replaced: a
// pipe with no reader gives ENXIO at once; a disk is refused (ENOTSUP). The
// first write into a folder removes what runs killed outright left there
// (see RemoveStaleTemporaries). Returns 0, or the errno of what failed
// (nothing is left behind then).
int WritePartsReplacing(const char* path, struct iovec* parts, int count);
int WriteFileReplacing(const char* path, const void* data, size_t size);
// The same for a file too large to hold twice in memory: write(fd, context)
// fills the temporary file (or the pipe, in order) and returns 0 or an errno.
typedef int (*FileWriter)(int fd, void* context);
int WriteStreamReplacing(const char* path, FileWriter write, void* context);
// The same for the file name inside the open folder folderFd, created with mode.
int WriteFileReplacingIn(int folderFd, const char* name, const void* data, size_t size, mode_t mode);

// Removes the temporary file of a write in progress. Safe in a signal
// handler: a run stopped by a signal leaves nothing behind.
void RemoveTemporaryInProgress();

// Removes from folder the temporary files of this program that no running
// program is writing (none holds its lock): what a run killed outright
// left. Returns how many were removed.
int RemoveStaleTemporaries(const char* folder);

// Whether one of outputs is the same file as one of inputs (same device and
// inode, so links and other spellings count), for names that exist. Returns
// true with the indices of the first such pair.
bool FindSameFile(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                  size_t* output, size_t* input);

// mkdir -p: makes every missing folder of path with the given mode (folders
// that exist are left as they are). Returns false with the reason otherwise.
bool MakeFolderPath(const char* path, mode_t mode, char* why, size_t whySize);

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else
// ~/.cache, with the home folder from $HOME or else the password database.
// Empty when there is no home folder to be found.
std::string UserCacheFolder();
// The user's settings folder the same way: $XDG_CONFIG_HOME, else ~/.config.
std::string UserConfigFolder();
