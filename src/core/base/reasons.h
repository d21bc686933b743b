// Why a read or write failed, written into a caller's buffer so that the
// caller decides where the reason is shown (status line or stderr).
#pragma once

#include <cstddef>

// Formats the reason into why (whySize bytes, cut to fit). Does nothing when
// the caller passed no buffer.
void SayWhy(char* why, size_t whySize, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Room for a reason that names a file: a whole path and the text around it,
// so no reason is ever cut off by a long name.
enum { ReasonSize = 4096 + 512 };
