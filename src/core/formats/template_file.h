// The template file: a byte copy of the current base model in a per-user
// folder, normally $XDG_CACHE_HOME/tavrin/template.lwo (or
// ~/.cache/tavrin/template.lwo when XDG_CACHE_HOME is unset or not absolute).
// The window's pose, single-model and sequence writes copy it (template_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The folder the window keeps its template file in: the user's cache folder
// and "tavrin". Empty when there is no home folder to be found.
std::string DefaultTemplateFolder();

// Writes the bytes as folder/template.lwo: the folder's parents are created
// if missing, the folder itself with mode 0700; the bytes go to a temporary
// file in it that is renamed into place, and no symbolic link is followed (a
// folder or file that is a link is refused). On success the template's path
// is written into path. Returns false and says why otherwise.
bool WriteTemplateFile(const char* folder, const uint8_t* data, size_t size, char* path, size_t pathSize,
                       char* why, size_t whySize);
