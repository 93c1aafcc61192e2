#pragma once

// The names of a result set: the lab's own files beside it, which no set may
// hold, and the rule for the names a set, its manifest and its journal may
// hold.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace lab_output {

// In a results directory, beside the set: the lock a run holds (with its
// process id in it, blank while none holds it), the manifest of the set in
// place, and the staging directories, each named with this prefix and a
// unique ending.
inline constexpr std::string_view lock_file_name = ".advect_lab.lock";
inline constexpr std::string_view manifest_file_name = ".advect_lab-manifest";
inline constexpr std::string_view staging_prefix = ".advect_lab-new-";

// The most a manifest or journal the lab wrote can hold; anything longer was
// not written by it.
inline constexpr std::size_t lab_list_bytes = std::size_t{1} << 20;

// A name the set may hold: relative, single components (no "..", "." or
// empty one), no line break (the journal and the manifest are one name a
// line), and no component one of the lab's own names, so that a set never
// holds another set's lock, manifest or staging directory.
bool is_name_inside(std::string_view name);

// A manifest's first line, which makes it the lab's.
inline constexpr std::string_view manifest_header = "# the files of the advect_lab result set in this directory\n";

// The names a manifest lists, one a line after its header; a line that is
// not a name inside the set is left out, and a text that does not begin
// with the header lists none: it is no manifest the lab wrote, and its
// first line is never taken for a name.
std::set<std::string> listed_names(std::string_view text);

} // namespace lab_output
