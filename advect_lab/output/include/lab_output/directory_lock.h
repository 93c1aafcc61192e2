#pragma once

// One run at a time in a results directory, and in every set around it. A
// run holds an exclusive flock on the directory's lock file for as long as
// it lasts, with its pid written in it so that a second run can name it; it
// also holds a shared lock of every enclosing directory that holds a lab
// set, so that a run into DIR/compare cannot write while a report writes
// DIR (nor the report while it does), and it refuses a directory that is a
// part of such a set. A directory the run made above its own is locked as
// one that holds a set, so that a run into it waits for this one too.

#include "lab_output/directory_walk.h"
#include "lab_output/set_names.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lab_output {

class directory_lock {
public:
    directory_lock() = default;
    // Blanks the pid and lets go.
    ~directory_lock();
    directory_lock(directory_lock&&) noexcept = default;
    directory_lock& operator=(directory_lock&& other) noexcept;

    // Takes the lock of the open directory `directory`, printed as
    // `printed`, making its lock file where `make` and it has none: empty
    // where it is held, otherwise the sentence to report. For the lock of an
    // enclosing set, `run_directory` is the run's own results directory, the
    // one the sentence says cannot be written; that lock is taken shared,
    // and names no holder.
    std::string take(int directory, const std::string& printed, bool make, const std::string& run_directory = {});
    bool held() const { return lock_.valid(); }
    void release();

private:
    unique_fd lock_;
    bool holder_written_ = false;
};

// The locks of the sets that enclose the open results directory `directory`
// (printed as `printed`), taken, and the refusal of a directory that one of
// them holds files in: empty where every one is held, otherwise the sentence
// to report. The `made_above` directories just above it, which the run
// made, are locked as sets' directories, their lock files made. A lock or
// manifest of another user's in a directory this user does not own is no
// set of this user's and is passed by.
std::string lock_enclosing_sets(int directory, const std::string& printed, std::size_t made_above,
                                std::vector<directory_lock>& locks);

// Whether the open directory `directory` holds a lab set of its own, or a
// lock a run holds: a report refuses such a section directory.
bool holds_lab_set(int directory);

} // namespace lab_output
