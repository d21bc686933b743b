// The glTF library as every file here includes it: the head carries no
// pictures, so its image code is left out, the same way in every file
// (the library's inline parts differ with these switches).
#pragma once

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
