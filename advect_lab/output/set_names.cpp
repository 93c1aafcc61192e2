#include "lab_output/set_names.h"

#include <algorithm>

namespace lab_output {

bool is_name_inside(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.find('\n') != std::string_view::npos)
        return false;
    for (;;) {
        const std::size_t slash = name.find('/');
        const std::string_view component = name.substr(0, slash);
        if (component.empty() || component == "." || component == ".." || component.starts_with(".advect_lab"))
            return false;
        if (slash == std::string_view::npos)
            return true;
        name.remove_prefix(slash + 1);
    }
}

std::set<std::string> listed_names(std::string_view text)
{
    std::set<std::string> names;
    if (!text.starts_with(manifest_header))
        return names;
    text.remove_prefix(manifest_header.size());
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        if (is_name_inside(line))
            names.emplace(line);
        text.remove_prefix(std::min(text.size(), end + 1));
    }
    return names;
}

} // namespace lab_output
