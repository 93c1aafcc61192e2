#include "lab_output/commit_journal.h"

#include "lab_output/drawing_process.h"
#include "lab_output/set_names.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace lab_output {

namespace {

constexpr std::string_view kind_words[] = {"place", "replace", "take-away"};

std::error_code last_system_error()
{
    return {errno, std::generic_category()};
}

std::string staged_directory(const std::string& parent)
{
    return parent.empty() ? std::string(new_set_name) : std::string(new_set_name) + "/" + parent;
}

// Step `i` done, or done already. A hard link keeps the file a rename is
// about to replace, so that the step can be undone; the rename alone
// replaces the name atomically. Where the file system has no hard links the
// earlier file is not kept, and undoing leaves the new one.
std::error_code do_change(const commit_directories& directories, std::size_t i, const change& step)
{
    const auto [parent, leaf] = split_name(step.name);
    const std::string kept = std::to_string(i);
    const int earlier = directories.earlier.get();
    const auto target = directories.targets.find(parent);
    if (step.kind == change::take_away) {
        if (entry_exists(earlier, kept) || target == directories.targets.end() || !entry_exists(target->second.get(), leaf))
            return {};
        return ::renameat(target->second.get(), leaf.c_str(), earlier, kept.c_str()) == 0 ? std::error_code{}
                                                                                           : last_system_error();
    }
    const auto staged = directories.staged.find(parent);
    if (staged == directories.staged.end() || !entry_exists(staged->second.get(), leaf))
        return {};
    if (target == directories.targets.end())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    if (step.kind == change::replace && !entry_exists(earlier, kept))
        ::linkat(target->second.get(), leaf.c_str(), earlier, kept.c_str(), 0);
    return ::renameat(staged->second.get(), leaf.c_str(), target->second.get(), leaf.c_str()) == 0
               ? std::error_code{}
               : last_system_error();
}

void undo_change(const commit_directories& directories, std::size_t i, const change& step)
{
    const auto [parent, leaf] = split_name(step.name);
    const std::string kept = std::to_string(i);
    const int earlier = directories.earlier.get();
    const auto target = directories.targets.find(parent);
    if (target == directories.targets.end())
        return;
    if (step.kind == change::take_away || step.kind == change::replace) {
        if (entry_exists(earlier, kept))
            ::renameat(earlier, kept.c_str(), target->second.get(), leaf.c_str());
        return;
    }
    const auto staged = directories.staged.find(parent);
    if (staged == directories.staged.end() || !entry_exists(staged->second.get(), leaf))
        ::unlinkat(target->second.get(), leaf.c_str(), 0);
}

// A journal names only files of the set it describes: what it places is
// what the staged manifest lists, what it takes away the earlier manifest
// lists and the new one does not, and the manifest is its last step, once.
// Where the staged manifest has been placed already every step before it is
// done, and the journal has nothing left to do.
bool names_only_its_set(const std::vector<change>& changes, const std::set<std::string>& new_names,
                        const std::set<std::string>& earlier_names)
{
    if (changes.empty() || changes.back().name != manifest_file_name || changes.back().kind == change::take_away)
        return false;
    for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
        const change& step = changes[i];
        const bool fits = step.kind == change::take_away
                              ? earlier_names.contains(step.name) && !new_names.contains(step.name)
                              : new_names.contains(step.name);
        if (!fits)
            return false;
    }
    return true;
}

// A staging directory holds its set, the earlier files it kept, its journal
// (or the part of one being written) and the record of its drawing.
bool holds_only_staging_names(int staging)
{
    std::vector<std::string> names;
    if (entries_of(staging, names))
        return false;
    const std::string journal_part = std::string(journal_name) + ".part";
    return std::ranges::all_of(names, [&](const std::string& name) {
        return name == new_set_name || name == earlier_set_name || name == journal_name || name == journal_part
               || name == drawing_record_name;
    });
}

} // namespace

std::string journal_text(const std::vector<change>& changes)
{
    std::string text;
    for (const change& step : changes)
        text += std::string(kind_words[step.kind]) + " " + step.name + "\n";
    return text;
}

std::vector<change> journal_changes(std::string_view text)
{
    std::vector<change> changes;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            break; // a line cut short was not written whole
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            break;
        const std::string_view word = line.substr(0, space);
        const std::string_view name = line.substr(space + 1);
        const auto kind = std::ranges::find(kind_words, word);
        if (kind == std::end(kind_words) || !(is_name_inside(name) || name == manifest_file_name))
            break;
        changes.push_back({static_cast<change::kind_t>(kind - std::begin(kind_words)), std::string(name)});
    }
    return changes;
}

opened_for_commit open_commit_directories(int directory, int staging, const std::vector<change>& changes)
{
    opened_for_commit opened;
    commit_directories& directories = opened.directories;
    const auto fail_in_staging = [&](opened_directory walk) {
        opened.failed = std::move(walk);
        opened.failed_in_staging = true;
        return std::move(opened);
    };
    opened_directory earlier = open_directory_below(staging, earlier_set_name, false);
    if (!earlier.fd.valid())
        return fail_in_staging(std::move(earlier));
    directories.earlier = std::move(earlier.fd);
    for (const change& step : changes) {
        const std::string parent = split_name(step.name).first;
        const bool places = step.kind != change::take_away;
        if (places && !directories.staged.contains(parent)) {
            opened_directory staged = open_directory_below(staging, staged_directory(parent), false);
            // A staged directory that is gone held files already placed.
            if (!staged.fd.valid() && staged.error != std::errc::no_such_file_or_directory)
                return fail_in_staging(std::move(staged));
            if (staged.fd.valid())
                directories.staged.emplace(parent, std::move(staged.fd));
        }
        if (!directories.targets.contains(parent)) {
            opened_directory target = open_directory_below(directory, parent, places);
            // Nothing to take away from a directory that is not there.
            if (!target.fd.valid() && (places || target.error != std::errc::no_such_file_or_directory)) {
                opened.failed = std::move(target);
                return opened;
            }
            if (target.fd.valid())
                directories.targets.emplace(parent, std::move(target.fd));
        }
    }
    return opened;
}

std::error_code do_changes(const commit_directories& directories, const std::vector<change>& changes,
                           std::string& failed_name)
{
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (const std::error_code failure = do_change(directories, i, changes[i])) {
            failed_name = changes[i].name;
            for (std::size_t j = i + 1; j-- > 0;)
                undo_change(directories, j, changes[j]);
            return failure;
        }
    }
    return {};
}

std::string repair_left_staging(int directory, const std::string& name,
                                const std::function<std::string(std::string_view)>& printed)
{
    struct stat status {};
    if (!entry_exists(directory, name, &status))
        return {};
    // Another user's directory, or a link or file at a staging name, is not
    // a commit of this user's to finish: nothing in it is read or done.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return {};
    const std::string stopped = "cannot finish the commit an earlier run was stopped in, in " + printed("");
    opened_directory staging = open_directory_below(directory, name, false);
    if (!staging.fd.valid()) {
        // Moved away or replaced by a link since it was looked at.
        if (staging.error == std::errc::no_such_file_or_directory || staging.symlink)
            return {};
        return stopped + ": " + staging.error.message();
    }
    // What was opened is judged, not what the name showed a moment before:
    // only this user's directory holding nothing but a staging's own names
    // is one. A directory of this user's that another user moved to a
    // staging name (a data/ of a set beside it) is left as it is.
    if (::fstat(staging.fd.get(), &status) != 0 || status.st_uid != ::geteuid() || !holds_only_staging_names(staging.fd.get()))
        return {};
    end_orphaned_drawing(staging.fd.get());

    const read_back journal = read_lab_file(staging.fd.get(), std::string(journal_name), lab_list_bytes);
    const std::string journal_path = printed(name + "/" + std::string(journal_name));
    if (journal.error && journal.error != std::errc::no_such_file_or_directory)
        return stopped + ": cannot read " + journal_path + ": "
               + (journal.fault.empty() ? journal.error.message() : journal.fault);
    // Staging without a journal was never committed and goes at once.
    if (!journal.error) {
        if (journal.owner != ::geteuid())
            return stopped + ": " + journal_path + " is not this user's";
        const std::vector<change> changes = journal_changes(journal.text);
        opened_directory set = open_directory_below(staging.fd.get(), new_set_name, false);
        if (!set.fd.valid())
            return stopped + ": cannot read " + printed(name + "/" + set.at) + ": "
                   + (set.symlink ? "it is a symbolic link" : set.error.message());
        const read_back staged_manifest = read_lab_file(set.fd.get(), std::string(manifest_file_name), lab_list_bytes);
        if (!staged_manifest.error) {
            const read_back earlier_manifest = read_lab_file(directory, std::string(manifest_file_name), lab_list_bytes);
            if (!names_only_its_set(changes, listed_names(staged_manifest.text), listed_names(earlier_manifest.text)))
                return stopped + ": its journal " + journal_path + " names files that are not of its set; remove "
                       + printed(name) + " if no run of this user's left it";
            opened_for_commit opened = open_commit_directories(directory, staging.fd.get(), changes);
            if (opened.failed.error) {
                const std::string at =
                    printed(opened.failed_in_staging ? name + "/" + opened.failed.at : opened.failed.at);
                return stopped + " at " + at + ": "
                       + (opened.failed.symlink ? "it is a symbolic link" : opened.failed.error.message());
            }
            std::string failed_name;
            if (const std::error_code failure = do_changes(opened.directories, changes, failed_name))
                return stopped + " at " + printed(failed_name) + ": " + failure.message();
        } else if (staged_manifest.error != std::errc::no_such_file_or_directory) {
            return stopped + ": cannot read " + printed(name + "/set/" + std::string(manifest_file_name)) + ": "
                   + (staged_manifest.fault.empty() ? staged_manifest.error.message() : staged_manifest.fault);
        }
    }
    if (const std::error_code failure = remove_directory(directory, name, staging.fd.get()))
        return stopped + ": cannot remove " + printed(name) + ": " + failure.message();
    return {};
}

} // namespace lab_output
