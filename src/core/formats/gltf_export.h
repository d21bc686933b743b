// The whole animation as one binary glTF 2.0 file (.glb): the neutral head,
// every pose that moves it as a morph target, and the weights of every frame
// of the range as one animation. Any current engine or viewer plays it.
//
// Space: LightWave's left-handed space becomes glTF's right-handed one by
// negating z, with every polygon's order reversed so that front faces stay
// front faces. Time: frame f is at f / FrameRate seconds, the sound's clock,
// so the animation lines up with the dialogue track from its first sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/vec3f.h"

enum GltfInterpolation {
    GltfLinear,   // weights blend between frames; at the frame times exactly the program's frames
    GltfStep,     // each frame held until the next, as playback shows it
};

struct GltfFigures {
    int32_t targets;         // poses written as morph targets
    int32_t sparseTargets;   // of those, the ones stored as the points they move
    int32_t frames;
    int32_t triangles;
    int32_t primitives;      // one per surface that has polygons
    uint64_t bytes;          // of the whole file
};

// Writes the loaded head and the animation of frames startFrame..endFrame
// (both included, like the model sequence) to fileName, through a temporary
// file so an existing file is replaced whole or not at all. The key lists
// must be current (RebuildKeyLists). Leaves the display slot and the current
// frame alone. Returns false with the reason otherwise, running out of
// memory included.
bool SaveGltfAnimation(const char* fileName, GltfInterpolation interpolation, GltfFigures* figures, char* why,
                       size_t whySize);

// The same file as bytes in memory (figures.bytes is their count); shownName
// stands for it in the reason.
bool GltfAnimationBytes(const char* shownName, GltfInterpolation interpolation, std::vector<uint8_t>& bytes,
                        GltfFigures* figures, char* why, size_t whySize);

// A name from a model file as the UTF-8 text a glTF file must hold. LWOB
// names are 8-bit text in no stated encoding: a name that is valid UTF-8 is
// kept as it is, any other is read as cp1252, as the window shows it, and a
// code cp1252 leaves out becomes U+FFFD. cutShort says the name may have
// been cut at its end; a character cut in two there is dropped.
std::string Utf8OfModelName(std::string_view name, bool cutShort = false);

// SaveGltfAnimation in three steps, for a caller that has each pose in turn
// rather than all of them in the pose bank (the command line reads every
// pose file into the same memory): the head, then each pose that moves it
// as a target, then the animation and the file. BeginGltfAnimation returns
// nullptr with the reason when the head can't be written. AddGltfTarget takes
// poses 1..LastPose in order, vertexCount points each; a pose that can't be a
// target is kept as the reason FinishGltfAnimation gives. FinishGltfAnimation
// (with the key lists current) writes the file or says why, and releases the
// draft; ReleaseGltfDraft gives up one that is not to be written.
struct GltfDraft;
GltfDraft* BeginGltfAnimation(const char* fileName, char* why, size_t whySize);
void AddGltfTarget(GltfDraft* draft, int pose, const Vec3f* points);
bool FinishGltfAnimation(GltfDraft* draft, GltfInterpolation interpolation, GltfFigures* figures, char* why,
                         size_t whySize);
void ReleaseGltfDraft(GltfDraft* draft);
