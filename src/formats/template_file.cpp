#include "formats/template_file.h"

bool TemplateFilePath(char*, size_t, char*, size_t) { return false; }
bool WriteTemplateFile(const uint8_t*, size_t, char*, size_t, char*, size_t) { return false; }
