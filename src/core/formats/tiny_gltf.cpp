// The glTF library's code, built once.
#define TINYGLTF_IMPLEMENTATION
#include "core/formats/gltf_library.h"
