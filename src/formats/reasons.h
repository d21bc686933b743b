// Why a read or write failed, written into a caller's buffer so that the
// caller decides where the reason is shown (status line or stderr).
#pragma once

#include <cstddef>

// Formats the reason into why (whySize bytes, cut to fit). Does nothing when
// the caller passed no buffer.
void SayWhy(char* why, size_t whySize, const char* format, ...) __attribute__((format(printf, 3, 4)));
