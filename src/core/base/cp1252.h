// The 8-bit text of model files and of the window's font: Windows code page
// 1252, which is Latin-1 except for the printer's characters at 128..159.
#pragma once

#include <cstdint>

// Unicode of the cp1252 codes 128..159; 0 where cp1252 has no character.
inline constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,
    0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0, 0x017E, 0x0178,
};

// The Unicode character of a cp1252 code; 0 for the five codes it leaves out.
inline unsigned UnicodeOfCp1252(uint8_t code)
{
    return code >= 128 && code < 160 ? Cp1252High[code - 128] : code;   // Latin-1 elsewhere
}
