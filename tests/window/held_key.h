// Holds or lets go a key on the X server's real keyboard (XTest), for code
// that polls the key state instead of reading messages. False without XTest
// or a display.
#pragma once

bool SetRealKey(const char* keysymName, bool down);
