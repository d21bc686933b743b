// The template file: a byte copy of the current base model at a fixed,
// known per-user place, $XDG_CACHE_HOME/tavrin/template.lwo (or
// ~/.cache/tavrin/template.lwo when XDG_CACHE_HOME is unset or not absolute).
// Every pose, single model and frame is written by copying it (template_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The template file's path. Returns false (and says why) when no home folder
// can be found or the path does not fit in size bytes.
bool TemplateFilePath(char* path, size_t size, char* why, size_t whySize);

// Writes the bytes as the new template file: the folder is created with mode
// 0700 if missing, the bytes go to a temporary file in it that is renamed
// into place, and no symbolic link is followed (a folder or file that is a
// link is refused). On success the template's path is written into path.
// Returns false and says why otherwise.
bool WriteTemplateFile(const uint8_t* data, size_t size, char* path, size_t pathSize, char* why,
                       size_t whySize);
