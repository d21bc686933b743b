// What the user would lose by quitting now: the keys, the channels, the
// neutral (sculpting) and the poses as they differ from what was last opened
// or saved. Each part remembers a fingerprint of itself when it is saved or
// opened; a change that is undone again counts as no change.
#pragma once

#include <cstddef>

enum UnsavedPart {
    UnsavedKeys = 1,       // either phoneme track, frames 1..9999
    UnsavedChannels = 2,   // the enabled performance channels and their samples
    UnsavedHead = 4,       // the neutral
    UnsavedPoses = 8,      // poses 1..50
};

// The tracks and channels as they are now count as saved (a scene was
// written or read, or the program started).
void MarkSceneSaved();
// The neutral and the poses as they are now count as saved (a model or a
// pose set was loaded or written).
void MarkHeadSaved();
void MarkPosesSaved();

// The parts changed since they were last marked, as UnsavedPart bits.
int UnsavedChanges();

// The changed parts in words: "keys, channels, sculpting, poses".
void DescribeUnsavedChanges(int parts, char* text, size_t size);
