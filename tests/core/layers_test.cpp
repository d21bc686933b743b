// The folders of src/ are layers in the order of the README's Layout table.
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
    const std::regex row(R"(^\| `src/([a-z_]+)` \|)");
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, row))
            order.push_back(m[1]);
    return order;
}

struct Include {
    std::string target;   // "mesh/view.h"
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

// "mesh/view.cpp" for each source the CMake lists give to the library.
std::set<std::string> LibrarySources(const std::string& library)
{
    std::set<std::string> sources;
    const std::regex block("target_sources\\(" + library + R"(\s+PRIVATE([^)]*)\))");
    for (const auto& dir : fs::directory_iterator(SourceRoot / "src")) {
        if (!dir.is_directory() || !fs::exists(dir.path() / "CMakeLists.txt"))
            continue;
        const std::string lists = ReadText(dir.path() / "CMakeLists.txt");
        for (std::sregex_iterator it(lists.begin(), lists.end(), block), end; it != end; ++it) {
            std::istringstream names((*it)[1].str());
            std::string name;
            while (names >> name)
                sources.insert(dir.path().filename().string() + "/" + name);
        }
    }
    return sources;
}

std::string Folder(const std::string& relative) { return relative.substr(0, relative.find('/')); }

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
        if (file.find('/') == std::string::npos)
            continue;
        ASSERT_TRUE(rank.count(own)) << "src/" << own << " has no row in the README's Layout table";
        for (const Include& inc : QuotedIncludes(SourceRoot / "src" / file)) {
            const std::string target = Folder(inc.target);
            if (inc.target.find('/') == std::string::npos)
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
    const std::set<std::string> core = LibrarySources("tavrin_core");
    const std::set<std::string> gui = LibrarySources("tavrin_gui");
    ASSERT_FALSE(core.empty());
    ASSERT_FALSE(gui.empty());
    // A header belongs to the window when its own source file does.
    auto IsWindowHeader = [&](const std::string& header) {
        const std::string source = header.substr(0, header.size() - 2) + ".cpp";
        return gui.count(source) > 0;
    };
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
