// The manifest and the journal of a result set, as a run meets them when
// it claims its results directory: a manifest in place, and a staging
// directory that a killed run left with its journal, its staged set and its
// staged manifest. The texts are the fuzzer's, and so is the tree around
// them: links to a directory outside the results in place of a subdirectory,
// of the staged set or of its earlier files. Then a run claims the
// directory and commits a set of its own.
//
// The contract, with the manifests read here as plain lines: nothing outside
// the results directory changes, to the byte; every file in it that is taken
// away or changed is one that the manifest in place or the staged one lists,
// every file made is one the staged manifest lists, and the new run's own,
// whether the claim is refused or not; a claim that succeeds leaves no
// staging directory; a subdirectory the run writes in that is a link refuses
// the claim; and the commit leaves exactly the new set, its manifest naming
// its files alone.
//
// The input: one byte of the tree's choices, then the manifest in place, the
// journal and the staged manifest, each ended by a NUL; a text left out is a
// file that is not there.

#include "lab_output/result_set.h"

#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum choice : std::uint8_t {
    sub_is_link = 1 << 0,          // results/sub -> the outside directory
    has_staging = 1 << 1,          // a staging directory left behind
    set_is_link = 1 << 2,          // its set/
    earlier_is_link = 1 << 3,      // its earlier/
    figures_is_link = 1 << 4,      // results/figures, a directory the run writes in
    staged_sub_is_link = 1 << 5,   // set/sub
    earlier_holds_files = 1 << 6,  // earlier/0 and earlier/1, kept by replaces
};

constexpr std::string_view staging_name = ".advect_lab-new-left";
const std::string new_comparison = "the new comparison\n";
const std::string new_data = "the new data\n";

struct entry {
    fs::file_type type;
    fs::perms perms;
    std::string content; // a file's bytes, a link's target
    bool operator==(const entry&) const = default;
};

using snapshot = std::map<std::string, entry>;

std::string file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below `root`, by its name relative to it, no link followed;
// the lab's own names (its lock, manifest and staging directories) left out
// where `lab_own_too` is false.
snapshot snapshot_of(const fs::path& root, bool lab_own_too)
{
    snapshot entries;
    std::error_code failure;
    for (auto walk = fs::recursive_directory_iterator(root, failure); !failure && walk != fs::end(walk);
         walk.increment(failure)) {
        const std::string name = walk->path().lexically_relative(root).string();
        if (!lab_own_too && name.starts_with(".advect_lab")) {
            if (walk->is_directory() && !walk->is_symlink())
                walk.disable_recursion_pending();
            continue;
        }
        const fs::file_status status = fs::symlink_status(walk->path());
        entry seen{.type = status.type(), .perms = status.permissions(), .content = {}};
        if (status.type() == fs::file_type::regular)
            seen.content = file_bytes(walk->path());
        else if (status.type() == fs::file_type::symlink)
            seen.content = fs::read_symlink(walk->path()).string();
        entries.emplace(name, seen);
    }
    require(!failure, "the harness reads its own tree", failure.message());
    return entries;
}

void write_file(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The input's texts: a piece ended by a NUL is there, the rest is not.
std::vector<std::optional<std::string>> texts_of(std::string_view input, std::size_t count)
{
    std::vector<std::optional<std::string>> texts(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = input.find('\0');
        if (end == std::string_view::npos)
            break;
        texts[i] = std::string(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    return texts;
}

// A manifest's lines after its header, each a name as it stands; none where
// its first line is not the header, since then it is no manifest the lab
// wrote.
std::set<std::string> lines_after_header(const std::optional<std::string>& text)
{
    std::set<std::string> lines;
    if (!text)
        return lines;
    std::istringstream in(*text);
    std::string line;
    std::getline(in, line);
    if (line + "\n" != lab_output::manifest_header)
        return lines;
    while (std::getline(in, line))
        lines.insert(line);
    return lines;
}

void build_tree(const fs::path& tree, std::uint8_t choices, const std::vector<std::optional<std::string>>& texts)
{
    const fs::path outside = tree / "outside";
    write_file(outside / "secret.txt", "the victim's secret\n");
    write_file(outside / "file.txt", "the victim's file\n");
    write_file(outside / "inner" / "deep.txt", "deeper\n");
    write_file(outside / "0", "the victim's 0\n");

    const fs::path results = tree / "results";
    write_file(results / "comparison.csv", "the earlier comparison\n");
    write_file(results / "keep.txt", "of no set\n");
    write_file(results / "data" / "x.csv", "the earlier data\n");
    if (choices & figures_is_link)
        fs::create_directory_symlink("../outside", results / "figures");
    else
        write_file(results / "figures" / "a.png", "the earlier figure\n");
    if (choices & sub_is_link)
        fs::create_directory_symlink("../outside", results / "sub");
    else
        write_file(results / "sub" / "file.txt", "the earlier sub file\n");
    fs::create_symlink("../outside/secret.txt", results / "link.txt");
    if (texts[0])
        write_file(results / ".advect_lab-manifest", *texts[0]);

    if ((choices & has_staging) == 0)
        return;
    const fs::path staging = results / staging_name;
    fs::create_directory(staging);
    if (texts[1])
        write_file(staging / "journal", *texts[1]);
    if (choices & set_is_link) {
        fs::create_directory_symlink("../../outside", staging / "set");
    } else {
        write_file(staging / "set" / "comparison.csv", "the staged comparison\n");
        write_file(staging / "set" / "figures" / "a.png", "the staged figure\n");
        write_file(staging / "set" / "data" / "y.csv", "the staged data\n");
        write_file(staging / "set" / "link.txt", "the staged link's file\n");
        if (choices & staged_sub_is_link)
            fs::create_directory_symlink("../../../outside", staging / "set" / "sub");
        else
            write_file(staging / "set" / "sub" / "file.txt", "the staged sub file\n");
        if (texts[2])
            write_file(staging / "set" / ".advect_lab-manifest", *texts[2]);
    }
    if (choices & earlier_is_link) {
        fs::create_directory_symlink("../../outside", staging / "earlier");
    } else {
        fs::create_directory(staging / "earlier");
        if (choices & earlier_holds_files) {
            write_file(staging / "earlier" / "0", "kept by a replace 0\n");
            write_file(staging / "earlier" / "1", "kept by a replace 1\n");
        }
    }
}

// The names of a file and of every directory above it.
void add_with_parents(std::set<std::string>& names, const std::string& name)
{
    // "/" is its own parent.
    for (fs::path path = name; path.has_relative_path(); path = path.parent_path())
        names.insert(path.string());
}

void check_changes(const snapshot& before, const snapshot& after, const std::set<std::string>& may_go,
                   const std::set<std::string>& may_change, const std::string& input)
{
    for (const auto& [name, was] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            require(may_go.contains(name), "only a file a manifest lists is taken away: " + name, input);
        else if (now->second != was)
            require(may_change.contains(name), "only a file of a set changes: " + name, input);
    }
    for (const auto& [name, now] : after)
        require(before.contains(name) || may_change.contains(name), "only a file of a set is made: " + name, input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t choices = data[0];
    const std::vector<std::optional<std::string>> texts = texts_of(std::string_view(input).substr(1), 3);

    // run_harness.sh says where (a directory in memory); else here.
    const char* const trees = std::getenv("ADVECT_FUZZ_TREES");
    const fs::path tree = (trees != nullptr ? fs::path(trees) : fs::current_path()) / "result_set_tree";
    fs::remove_all(tree);
    build_tree(tree, choices, texts);
    const fs::path results = tree / "results";
    const snapshot outside_before = snapshot_of(tree / "outside", true);
    const snapshot before = snapshot_of(results, false);

    bool claimed = false;
    lab_output::commit_outcome outcome = lab_output::commit_outcome::failed;
    {
        lab_output::result_set set(results);
        const std::vector<std::string> subdirectories{"figures", "data"};
        claimed = set.claim(subdirectories);
        if (claimed) {
            set.add_file("comparison.csv", new_comparison);
            set.add_file("data/new.csv", new_data);
            outcome = set.commit();
        }
    }

    require(snapshot_of(tree / "outside", true) == outside_before, "nothing outside the results directory changes",
            input);
    const snapshot after = snapshot_of(results, false);

    // What the repair may take away and place, then what the commit may. A
    // repair refused part way is undone as its journal says, and a journal
    // of this user's may say that a file of the set was not there.
    const std::set<std::string> earlier_listed = lines_after_header(texts[0]);
    const std::set<std::string> staged_listed = (choices & has_staging) ? lines_after_header(texts[2])
                                                                        : std::set<std::string>{};
    std::set<std::string> may_go = earlier_listed;
    may_go.insert(staged_listed.begin(), staged_listed.end());
    std::set<std::string> may_change = may_go;
    for (const std::string& name : staged_listed)
        add_with_parents(may_change, name);
    if (claimed) {
        add_with_parents(may_change, "comparison.csv");
        add_with_parents(may_change, "data/new.csv");
    }
    check_changes(before, after, may_go, may_change, input);
    if (!claimed) {
        fs::remove_all(tree);
        return 0;
    }
    require((choices & figures_is_link) == 0, "a subdirectory the run writes in that is a link refuses the claim",
            input);
    require(!fs::exists(fs::symlink_status(results / staging_name)), "a claimed directory keeps no staging directory",
            input);

    if (outcome == lab_output::commit_outcome::written) {
        require(file_bytes(results / "comparison.csv") == new_comparison && file_bytes(results / "data/new.csv") == new_data,
                "the commit puts the new files in place", input);
        const std::string manifest = file_bytes(results / ".advect_lab-manifest");
        const std::size_t header_end = manifest.find('\n');
        require(header_end != std::string::npos && manifest.substr(header_end + 1) == "comparison.csv\ndata/new.csv\n",
                "the manifest names the new set's files alone", input);
    }
    fs::remove_all(tree);
    return 0;
}
