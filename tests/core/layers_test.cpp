// The folders of src/ are layers in the order of the README's Layout table:
// src/core/* (the computing core) below src/window/* (the window program).
// Every quoted include must point to its own folder or one below it, the
// computing core must reach no header of the window's code, directly or
// through another header, and every symbol an object file of a layer uses
// (its calls and the globals it reads or writes) must be defined in its own
// layer or below, or outside the project.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
const fs::path BinaryRoot = TAVRIN_BINARY_DIR;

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

// Rank of each layer of the table: 0 at the top.
std::map<std::string, int> LayerRanks()
{
    const std::vector<std::string> order = LayerOrder();
    std::map<std::string, int> rank;
    for (size_t i = 0; i < order.size(); i++)
        rank[order[i]] = (int)i;
    return rank;
}

// The object file of each source of the two libraries and the two programs,
// by source ("window/draw/menu.cpp"), where the build put it. Objects of
// sources that no longer exist are left out.
std::map<std::string, fs::path> ObjectFiles()
{
    const fs::path folders[] = {
        BinaryRoot / "CMakeFiles" / "tavrin_core.dir" / "src",
        BinaryRoot / "CMakeFiles" / "tavrin_gui.dir" / "src",
        BinaryRoot / "src" / "CMakeFiles" / "tavrin.dir",
        BinaryRoot / "src" / "CMakeFiles" / "tavrin-window.dir",
    };
    std::map<std::string, fs::path> objects;
    for (const fs::path& folder : folders) {
        if (!fs::exists(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.size() < 7 || name.substr(name.size() - 6) != ".cpp.o") continue;
            std::string source = fs::relative(entry.path(), folder).string();
            source.resize(source.size() - 2);
            if (fs::exists(SourceRoot / "src" / source)) objects[source] = entry.path();
        }
    }
    return objects;
}

struct Symbols {
    std::set<std::string> defined, used;
};

// The global symbols an object file defines and those it uses without
// defining them, as nm lists them (mangled).
Symbols SymbolsOf(const fs::path& object)
{
    Symbols symbols;
    const std::string command = "nm -P '" + object.string() + "' 2>/dev/null";
    FILE* nm = popen(command.c_str(), "r");
    if (!nm) return symbols;
    char line[8192];
    while (fgets(line, sizeof line, nm)) {
        std::istringstream fields(line);
        std::string name, type;
        if (!(fields >> name >> type) || type.size() != 1) continue;
        const char t = type[0];
        if (t == 'U' || t == 'w' || t == 'v')
            symbols.used.insert(name);
        else if ((t >= 'A' && t <= 'Z') || t == 'u')
            symbols.defined.insert(name);
    }
    pclose(nm);
    return symbols;
}

std::string Demangled(const std::string& name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    const std::string readable = status == 0 && text ? text : name;
    free(text);
    return readable;
}

}  // namespace

TEST(Layers, EveryIncludePointsToItsOwnLayerOrBelow)
{
    ASSERT_GE(LayerOrder().size(), 5u) << "README.md has no Layout table of src/ folders";
    std::map<std::string, int> rank = LayerRanks();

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

TEST(Layers, EverySymbolALayerUsesIsDefinedInItOrBelow)
{
    std::map<std::string, int> rank = LayerRanks();
    ASSERT_GE(rank.size(), 5u) << "README.md has no Layout table of src/ folders";
    const std::map<std::string, fs::path> objects = ObjectFiles();
    // Every source of the core has its object; so has every source of the
    // window where the window is built.
    const bool windowBuilt = fs::exists(BinaryRoot / "CMakeFiles" / "tavrin_gui.dir");
    for (const std::string& file : SourceFiles()) {
        const bool built = InCore(file) || windowBuilt;
        if (built && file.size() > 4 && file.substr(file.size() - 4) == ".cpp") {
            EXPECT_EQ(objects.count(file), 1u) << "no object file of src/" << file << " under " << BinaryRoot;
        }
    }

    std::map<std::string, Symbols> symbols;
    // Where each symbol is defined: the sources, by layer rank.
    std::map<std::string, std::map<int, std::string>> definedAt;
    for (const auto& [source, object] : objects) {
        const std::string layer = Folder(source);
        ASSERT_TRUE(rank.count(layer)) << "src/" << layer << " has no row in the README's Layout table";
        symbols[source] = SymbolsOf(object);
        EXPECT_FALSE(symbols[source].defined.empty() && symbols[source].used.empty())
            << "nm read nothing from " << object;
        for (const std::string& name : symbols[source].defined) definedAt[name].emplace(rank[layer], source);
    }
    for (const auto& [source, own] : symbols) {
        const int ownRank = rank[Folder(source)];
        for (const std::string& name : own.used) {
            const auto at = definedAt.find(name);
            if (at == definedAt.end()) continue;   // outside the project
            // The lowest layer that defines it (the largest rank).
            const auto& [definerRank, definer] = *at->second.rbegin();
            EXPECT_GE(definerRank, ownRank) << "src/" << source << " uses " << Demangled(name) << ", defined in src/"
                                            << definer << ": " << Folder(definer) << " is above " << Folder(source);
        }
    }
}
