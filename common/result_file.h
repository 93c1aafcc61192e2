#pragma once

// The text-mode layer of the result file, its safe replacement, and the
// plain writes that the console report shares.

#include <string>
#include <string_view>
#include <system_error>

// Every '\n' becomes CR LF, as a text-mode file on the original platform
// writes it; no other byte changes and nothing is added at the end.
std::string with_crlf_line_ends(std::string_view text);

// Replaces the file `name` by `bytes`, or leaves it exactly as it was. The
// bytes go to a new file beside it, created exclusively so that no existing
// name or link is written through, which is renamed over `name` only once it
// has been written in full and closed. No new file is left behind either way.
std::error_code replace_file(const std::string& name, std::string_view bytes);

// All of `bytes` to the open descriptor `fd`, through short and interrupted
// writes, or the reason it could not.
std::error_code write_all(int fd, std::string_view bytes);

// The name of the attempt-th new file tried for `name` by this process.
std::string replacement_name(const std::string& name, int attempt);
