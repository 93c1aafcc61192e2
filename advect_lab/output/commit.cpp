// The commit of a staged result set: the journal of every step, then the
// steps, each through a directory opened before the first of them.

#include "lab_output/commit_journal.h"
#include "lab_output/console.h"
#include "lab_output/interruption.h"
#include "lab_output/result_set.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lab_output {

namespace {

std::string system_message(int error)
{
    return std::generic_category().message(error);
}

bool noted_interrupt(std::string& why)
{
    if (interrupting_signal() == 0)
        return false;
    why = "interrupted by signal " + std::to_string(interrupting_signal());
    return true;
}

} // namespace

commit_outcome result_set::commit()
{
    commit_outcome outcome = stage();
    if (outcome == commit_outcome::written)
        outcome = put_in_place();
    // However it went, the staging directory goes at once: what it holds
    // may be the very room a report on a full disk needs.
    remove_staging();
    return outcome;
}

bool commit_or_report(result_set& set)
{
    switch (set.commit()) {
    case commit_outcome::written:
        return true;
    case commit_outcome::failed:
        report(set.why());
        return false;
    case commit_outcome::interrupted:
        end_by_interrupting_signal();
    }
    return false;
}

commit_outcome result_set::put_in_place()
{
    const auto interrupted = [this] { return noted_interrupt(why_); };

    // The set's files: every one added, and every drawn one that is there
    // (none where gnuplot is missing, so that no earlier figure stays
    // beside new data).
    std::vector<std::string> placed;
    for (const auto& [name, bytes] : files_)
        placed.push_back(name);
    for (const std::string& name : drawn_) {
        const auto [parent, leaf] = split_name(name);
        const unique_fd staged = staged_directory(parent);
        if (!staged.valid())
            return commit_outcome::failed;
        if (entry_exists(staged.get(), leaf))
            placed.push_back(name);
    }

    // The set's files, then the earlier set's that it does not have, then
    // the manifest that says what the set now is.
    std::string manifest{manifest_header};
    std::vector<change> changes;
    for (const std::string& name : placed) {
        manifest += name + "\n";
        const auto [parent, leaf] = split_name(name);
        const auto earlier = earlier_modes_.find(name);
        if (earlier != earlier_modes_.end()) {
            const unique_fd staged = staged_directory(parent);
            if (!staged.valid())
                return commit_outcome::failed;
            if (::fchmodat(staged.get(), leaf.c_str(), earlier->second, 0) != 0) {
                why_ = "cannot write " + printed_path(name) + ": " + system_message(errno);
                return commit_outcome::failed;
            }
        }
        const opened_directory target = open_directory_below(root_.get(), parent, false);
        const bool replaces = target.fd.valid() && entry_exists(target.fd.get(), leaf);
        changes.push_back({replaces ? change::replace : change::place, name});
    }

    // The earlier set is what its manifest lists, where the manifest is a
    // plain file the lab could have written. Another user's manifest in a
    // shared directory takes away only that user's files: it can never make
    // this run remove a file of its own user's, nor one reached through a
    // link.
    const read_back earlier = read_lab_file(root_.get(), std::string(manifest_file_name), lab_list_bytes);
    if (earlier.error && earlier.error != std::errc::no_such_file_or_directory) {
        why_ = "cannot read " + printed_path(manifest_file_name) + ": "
               + (earlier.fault.empty() ? earlier.error.message() : earlier.fault);
        return commit_outcome::failed;
    }
    std::set<std::string> gone = listed_names(earlier.text);
    for (const std::string& name : placed)
        gone.erase(name);
    for (const std::string& name : gone) {
        const auto [parent, leaf] = split_name(name);
        const opened_directory target = open_directory_below(root_.get(), parent, false);
        if (!target.fd.valid()) {
            if (target.error == std::errc::no_such_file_or_directory)
                continue;
            why_ = walk_fault(target);
            return commit_outcome::failed;
        }
        struct stat status {};
        if (entry_exists(target.fd.get(), leaf, &status) && !S_ISDIR(status.st_mode) && status.st_uid == earlier.owner)
            changes.push_back({change::take_away, name});
    }
    {
        const unique_fd set = staged_directory("");
        if (!set.valid())
            return commit_outcome::failed;
        if (const std::error_code failure = write_new_file(set.get(), std::string(manifest_file_name), manifest)) {
            why_ = "cannot write " + printed_path(manifest_file_name) + ": " + failure.message();
            return commit_outcome::failed;
        }
    }
    changes.push_back({entry_exists(root_.get(), std::string(manifest_file_name)) ? change::replace : change::place,
                       std::string(manifest_file_name)});

    if (interrupted())
        return commit_outcome::interrupted;
    opened_for_commit opened = open_commit_directories(root_.get(), staging_fd_.get(), changes);
    if (opened.failed.error) {
        why_ = walk_fault(opened.failed, opened.failed_in_staging ? staging_ + "/" : std::string{});
        return commit_outcome::failed;
    }
    // Complete before the first rename, so that a run killed among the
    // renames leaves the next run a whole list of what to finish.
    const std::string journal{journal_name};
    const std::string journal_part = journal + ".part";
    if (std::error_code failure = write_new_file(staging_fd_.get(), journal_part, journal_text(changes));
        failure || ::renameat(staging_fd_.get(), journal_part.c_str(), staging_fd_.get(), journal.c_str()) != 0) {
        if (!failure)
            failure = {errno, std::generic_category()};
        why_ = "cannot write in " + printed_path() + ": " + failure.message();
        return commit_outcome::failed;
    }

    // A signal that arrives from here on is acted on once the set is whole.
    std::string failed_name;
    const std::error_code failure = do_changes(opened.directories, changes, failed_name);
    ::unlinkat(staging_fd_.get(), journal.c_str(), 0);
    if (failure) {
        why_ = "cannot write " + printed_path(failed_name) + ": " + failure.message();
        return commit_outcome::failed;
    }
    if (interrupted())
        return commit_outcome::interrupted;
    return commit_outcome::written;
}

} // namespace lab_output
