#pragma once

// The window class, the window title and `--version` all use this literal.
#define TavrinTitle "TAVRIN 1.206"
