// A fuzzed template through the template writer. Whatever it is given, the
// writer either refuses (and leaves no output) or writes a file of the
// template's exact length that differs from it only in the PNTS data.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/base/file_io.h"
#include "core/base/reasons.h"
#include "core/formats/lwob_reader.h"
#include "core/formats/template_writer.h"
#include "fuzz_support.h"

static std::string outputPath;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    outputPath = std::string(FuzzSetUp()) + "/out.lwo";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFile file("template");
    // The point count: the template's own when it parses, else one the input picks.
    int32_t count = size >= 2 ? ((data[0] << 8) | data[1]) % 3000 : 0;
    char why[200];
    if (LwobObject* object = LwobParse(data, size, why, sizeof why)) {
        count = LwobPointCount(object);
        LwobRelease(object);
    }
    std::vector<Vec3f> points((size_t)count + 1);
    for (int32_t i = 0; i < count; i++) points[i] = {(float)i, -(float)i, 0.5f};

    unlink(outputPath.c_str());
    char reason[ReasonSize];
    const int32_t written =
        WriteLwobFromTemplate(file.Fill(data, size), outputPath.c_str(), count, points.data(), reason, sizeof reason);
    struct stat st;
    const bool exists = stat(outputPath.c_str(), &st) == 0;
    if (written == 0) {
        if (exists || !reason[0]) abort();   // a refusal leaves nothing behind and says why
        return 0;
    }
    if (written != count || !exists || (size_t)st.st_size != size) abort();
    std::unique_ptr<uint8_t[]> out;
    size_t outSize = 0;
    if (!ReadWholeFile(outputPath.c_str(), out, outSize, why, sizeof why) || outSize != size) abort();
    // Only 12 x count bytes may differ, all in one run (the PNTS data).
    size_t first = size, last = 0;
    for (size_t i = 0; i < size; i++)
        if (out[i] != data[i]) { if (first == size) first = i; last = i; }
    if (first != size && last - first + 1 > (size_t)count * 12) abort();
    return 0;
}
