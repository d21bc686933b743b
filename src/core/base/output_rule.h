// The rule every writer follows, in the window and on the command line: no
// output is one of the files the program has read and stands for (the loaded
// model, pose files and sound; on the command line every input), and no two
// outputs of one command are the same file.
//
// Files are compared by what they are, not by how they are spelt: a link,
// "..", a doubled slash or a hard link name the same file (same device and
// inode); a file that is not there yet is the entry a write would make, its
// folder and its own name, with links followed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct NamedFile {
    std::string path;   // as it is opened
    std::string role;   // what it is to the user: "the loaded model", "the input", "frame 3 of x.lwo"
};

// How files are named in the reason: as given, or by their own names (the
// window, whose status line has no room for two whole paths).
enum OutputNaming { OutputAsGiven, OutputOwnName };

// True when every output may be written. Otherwise false with the reason:
// "Can't save over NAME: it is ROLE PATH" for an output that is an input,
// "Can't save NAME twice: it is ROLE and ROLE" for two outputs that are one.
bool OutputsMayBeWritten(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs,
                         OutputNaming naming, char* why, size_t whySize);
