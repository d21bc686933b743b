// The folders of src/ are layers in the order of the README's Layout table:
// src/core/* (the computing core) below src/window/* (the window program).
// Every quoted include must point to its own folder or one below it, and the
// computing core must reach no header of the window's code, directly or
// through another header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path SourceRoot = TAVRIN_SOURCE_DIR;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Folder names of the Layout table, top first.
std::vector<std::string> LayerOrder()
{
    const std::string readme = ReadText(SourceRoot / "README.md");
    const size_t layout = readme.find("## Layout");
    std::vector<std::string> order;
    if (layout == std::string::npos)
        return order;
    std::istringstream lines(readme.substr(layout));
    std::string line;
    const std::regex row(R"(^\| `src/((?:core|window)/[a-z_]+)` \|)");
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, row))
            order.push_back(m[1]);
    return order;
}

struct Include {
    std::string target;   // "window/view/view.h"
    int line;
};

std::vector<Include> QuotedIncludes(const fs::path& file, std::vector<std::string>* systemIncludes = nullptr)
{
    std::vector<Include> found;
    std::ifstream in(file);
    std::string line;
    const std::regex quoted(R"re(^\s*#\s*include\s+"([^"]+)")re");
    const std::regex angled(R"(^\s*#\s*include\s+<([^>]+)>)");
    std::smatch m;
    for (int n = 1; std::getline(in, line); n++) {
        if (std::regex_search(line, m, quoted))
            found.push_back({m[1], n});
        else if (systemIncludes && std::regex_search(line, m, angled))
            systemIncludes->push_back(m[1]);
    }
    return found;
}

// "core/mesh" for "core/mesh/mesh_store.h": the library and the layer.
std::string Folder(const std::string& relative)
{
    const size_t library = relative.find('/');
    if (library == std::string::npos) return relative;
    return relative.substr(0, relative.find('/', library + 1));
}

bool InCore(const std::string& relative) { return relative.rfind("core/", 0) == 0; }

std::vector<std::string> SourceFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot / "src")) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
            files.push_back(fs::relative(entry.path(), SourceRoot / "src").string());
    }
    return files;
}

}  // namespace

TEST(Layers, EveryIncludePointsToItsOwnLayerOrBelow)
{
    const std::vector<std::string> order = LayerOrder();
    ASSERT_GE(order.size(), 5u) << "README.md has no Layout table of src/ folders";
    std::map<std::string, int> rank;
    for (size_t i = 0; i < order.size(); i++)
        rank[order[i]] = (int)i;

    for (const std::string& file : SourceFiles()) {
        const std::string own = Folder(file);
        if (file.find('/') == std::string::npos || file.find('/') == file.rfind('/'))
            continue;
        ASSERT_TRUE(rank.count(own)) << "src/" << own << " has no row in the README's Layout table";
        for (const Include& inc : QuotedIncludes(SourceRoot / "src" / file)) {
            const std::string target = Folder(inc.target);
            if (inc.target.find('/') == inc.target.rfind('/'))
                continue;
            ASSERT_TRUE(rank.count(target)) << "src/" << file << ":" << inc.line << " includes \"" << inc.target
                                            << "\" from a folder the Layout table does not place";
            EXPECT_GE(rank[target], rank[own]) << "src/" << file << ":" << inc.line << " includes \"" << inc.target
                                               << "\": " << target << " is above " << own;
        }
    }
}

TEST(Layers, TheCoreReachesNoHeaderOfTheWindow)
{
    std::vector<std::string> core;
    for (const std::string& file : SourceFiles())
        if (InCore(file) && file.size() > 4 && file.substr(file.size() - 4) == ".cpp")
            core.push_back(file);
    ASSERT_FALSE(core.empty());
    auto IsWindowHeader = [](const std::string& header) { return header.rfind("window/", 0) == 0; };
    const std::regex windowSystemHeader(R"(^(GL/|SDL|ft2build|freetype/|fontconfig/))");

    for (const std::string& source : core) {
        // Walk every header the source reaches, remembering how.
        std::map<std::string, std::string> via = {{source, ""}};
        std::vector<std::string> pending = {source};
        while (!pending.empty()) {
            const std::string file = pending.back();
            pending.pop_back();
            std::vector<std::string> system;
            for (const Include& inc : QuotedIncludes(SourceRoot / "src" / file, &system)) {
                if (via.count(inc.target) || !fs::exists(SourceRoot / "src" / inc.target))
                    continue;
                via[inc.target] = file + ":" + std::to_string(inc.line);
                EXPECT_FALSE(IsWindowHeader(inc.target))
                    << "core source src/" << source << " reaches \"" << inc.target << "\" (src/" << via[inc.target]
                    << ")";
                pending.push_back(inc.target);
            }
            for (const std::string& header : system)
                EXPECT_FALSE(std::regex_search(header, windowSystemHeader))
                    << "core source src/" << source << " reaches <" << header << "> through src/" << file;
        }
    }
}
