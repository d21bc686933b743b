/*
 * Checks a command's outputs against its inputs and against each other before anything is written.
 * Output-over-input clashes are found by FindSameFile; repeats among outputs are found by giving
 * each output an Identity through IdentityOf and looking for that Identity in a map. The stat of
 * each folder is kept in a second map shared by all the outputs of one call.
 */
#include "core/base/output_rule.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "core/base/file_io.h"
#include "core/base/reasons.h"

namespace {

std::string FolderOf(const std::string& path)
{
    // Examples: "x" gives ".", "/x" gives "/", "a/b/c" gives "a/b".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

const char* OwnName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The result points into path's own characters, so it lives only as long as path does.
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// A file that exists is its device and inode (name empty); one that does
// not is the entry name in the folder of that device and inode.
struct Identity {
    dev_t device;
    ino_t inode;
    std::string name;
    bool operator<(const Identity& o) const
    {
        return std::tie(device, inode, name) < std::tie(o.device, o.inode, o.name);
    }
};

bool IdentityOf(const std::string& path, std::map<std::string, Identity>& folders, Identity& identity)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        identity = {st.st_dev, st.st_ino, ""};
        return true;
    }
    // Not there, or a link to nothing: a write creates the file the link
    // points at.
    std::string target = path;
    char link[PATH_MAX];
    ssize_t n;
    // Each hop resolves a relative link against the folder of the name that held it; the loop ends
    // at a name that is no link, or after 40 hops.
    for (int hops = 0; hops < 40 && (n = readlink(target.c_str(), link, sizeof link - 1)) > 0; hops++) {
        const std::string next(link, (size_t)n);
        target = next[0] == '/' ? next : FolderOf(target) + "/" + next;
    }
    const std::string folder = FolderOf(target);
    auto known = folders.find(folder);
    if (known == folders.end()) {
        // A folder that is not there takes no file: nothing to compare.
        if (stat(folder.c_str(), &st) != 0) return false;
        known = folders.insert({folder, {st.st_dev, st.st_ino, ""}}).first;
    }
    // Example: "out" and "./out", neither existing, both become the device and inode of "." with
    // name "out", so they count as one file.
    identity = {known->second.device, known->second.inode, OwnName(target)};
    return true;
}

}  // namespace

bool OutputsMayBeWritten(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs,
                         OutputNaming naming, char* why, size_t whySize)
{
    auto named = [&](const NamedFile& file) { return naming == OutputOwnName ? OwnName(file.path) : file.path.c_str(); };
    std::vector<std::string> outputPaths, inputPaths;
    for (const NamedFile& f : outputs) outputPaths.push_back(f.path);
    for (const NamedFile& f : inputs) inputPaths.push_back(f.path);
    size_t output = 0, input = 0;
    if (FindSameFile(outputPaths, inputPaths, &output, &input)) {
        SayWhy(why, whySize, "Can't save over %s: it is %s %s", named(outputs[output]), inputs[input].role.c_str(),
               named(inputs[input]));
        return false;
    }
    std::map<std::string, Identity> folders;
    std::map<Identity, size_t> seen;
    for (size_t o = 0; o < outputs.size(); o++) {
        Identity identity;
        // An output whose folder is missing has no identity and takes no part in this check.
        if (!IdentityOf(outputs[o].path, folders, identity)) continue;
        const auto [first, added] = seen.insert({identity, o});
        // On a repeat, insert keeps the earlier index, so the reason names the first output with
        // that identity.
        if (!added) {
            SayWhy(why, whySize, "Can't save %s twice: it is %s and %s", named(outputs[first->second]),
                   outputs[first->second].role.c_str(), outputs[o].role.c_str());
            return false;
        }
    }
    return true;
}
