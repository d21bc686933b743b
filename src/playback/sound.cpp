/*
 * Defines the sound track loader declared in playback/sound.h.
 */
#include "playback/sound.h"


void LoadSoundTrack() {}
