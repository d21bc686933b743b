// The glTF library's code, built once.
#define TINYGLTF_IMPLEMENTATION
#include "formats/gltf_library.h"
