#pragma once

// The text-mode layer of the result file, its safe replacement, and the
// plain writes that the console report shares.

#include <string>
#include <string_view>
#include <system_error>

namespace common {

// Every '\n' becomes CR LF, as a text-mode file on the original platform
// writes it; no other byte changes and nothing is added at the end.
std::string with_crlf_line_ends(std::string_view text);

// Replaces the file `name` by `bytes`, or leaves it exactly as it was, and
// keeps what writing it in place would have kept: a symbolic link named
// `name` leads to the new table (the end of its chain is replaced, or created
// for a dangling link), the new file takes the earlier file's permission bits
// where that file is the user's own (another user's gives it the umask's),
// and a file the user may not write is refused with EACCES. The bytes go to a
// new file beside the one replaced, without a name where the file system
// allows it, which takes that file's place only once it has been written in
// full. No new file is left behind, also when SIGINT, SIGTERM or SIGHUP ends
// the program meanwhile.
std::error_code replace_file(const std::string& name, std::string_view bytes);

// All of `bytes` to the open descriptor `fd`, through short and interrupted
// writes, or the reason it could not.
std::error_code write_all(int fd, std::string_view bytes);

// Opens `name` with open(2)'s `flags` and `mode`, writes all of `bytes` and
// closes it, or says why it could not.
std::error_code open_and_write(const std::string& name, int flags, unsigned mode, std::string_view bytes);

// The name of the attempt-th new file tried for `name` by this process.
std::string replacement_name(const std::string& name, int attempt);

} // namespace common
