#include "advect_lab/option_mistakes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace advect_lab {
namespace {

// Insertions, deletions, substitutions and swaps of two neighbouring letters
// (the optimal string alignment distance): a swap, the commonest slip at a
// keyboard, counts once, so that --cournat is one edit from --courant.
std::size_t typing_distance(std::string_view typed, std::string_view name)
{
    std::vector<std::vector<std::size_t>> edits(typed.size() + 1, std::vector<std::size_t>(name.size() + 1));
    for (std::size_t i = 0; i <= typed.size(); ++i)
        edits[i][0] = i;
    for (std::size_t j = 0; j <= name.size(); ++j)
        edits[0][j] = j;
    for (std::size_t i = 1; i <= typed.size(); ++i)
        for (std::size_t j = 1; j <= name.size(); ++j) {
            const std::size_t substitution = edits[i - 1][j - 1] + (typed[i - 1] == name[j - 1] ? 0 : 1);
            edits[i][j] = std::min({edits[i - 1][j] + 1, edits[i][j - 1] + 1, substitution});
            if (i > 1 && j > 1 && typed[i - 1] == name[j - 2] && typed[i - 2] == name[j - 1])
                edits[i][j] = std::min(edits[i][j], edits[i - 2][j - 2] + 1);
        }
    return edits[typed.size()][name.size()];
}

// Near enough to be a slip rather than another word: one edit in three
// letters of the name typed after its "--" at most.
bool near(std::string_view typed, std::string_view name)
{
    return 3 * typing_distance(typed, name) <= typed.size() - 2;
}

std::vector<std::string> long_names(const CLI::App& command)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options())
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    return names;
}

bool takes(const CLI::App& command, std::string_view name)
{
    return std::ranges::count(long_names(command), name) != 0;
}

// The name of those the command takes nearest to the word, if near.
std::optional<std::string> nearest_name(const CLI::App& command, std::string_view typed)
{
    std::optional<std::string> nearest;
    for (const std::string& name : long_names(command))
        if (near(typed, name) && (!nearest || typing_distance(typed, name) < typing_distance(typed, *nearest)))
            nearest = name;
    return nearest;
}

// "compare takes", "compare and convergence take", "compare, stability and
// convergence take", in the order of the help; empty where none takes it.
std::string subcommands_taking(const CLI::App& lab, std::string_view name)
{
    const std::vector<const CLI::App*> taking =
        lab.get_subcommands([name](const CLI::App* command) { return takes(*command, name); });
    std::string list;
    for (std::size_t i = 0; i < taking.size(); ++i)
        list += (i == 0 ? "" : i + 1 == taking.size() ? " and " : ", ") + taking[i]->get_name();
    return taking.empty() ? list : list + (taking.size() == 1 ? " takes" : " take");
}

// The option of another subcommand nearest to the word, if near.
std::optional<std::string> nearest_elsewhere(const CLI::App& lab, std::string_view typed)
{
    std::optional<std::string> nearest;
    for (const CLI::App* command : lab.get_subcommands([](const CLI::App*) { return true; }))
        if (const std::optional<std::string> name = nearest_name(*command, typed);
            name && (!nearest || typing_distance(typed, *name) < typing_distance(typed, *nearest)))
            nearest = name;
    return nearest;
}

} // namespace

std::optional<lab::fault> option_mistake(const CLI::App& lab, const CLI::App& command, std::string_view word)
{
    if (!word.starts_with("--"))
        return std::nullopt;
    const std::string typed(word.substr(0, word.find('=')));
    const std::string taken_by_none = command.get_name() + " takes no " + typed + "; ";
    // An option of another subcommand, exactly as typed, is no slip: it is
    // said first, before any near name of this one.
    if (const std::string others = subcommands_taking(lab, typed); !others.empty())
        return lab::fault{.option = typed, .message = taken_by_none + others + " it"};
    if (&command != &lab && takes(lab, typed))
        return lab::fault{.option = typed, .message = taken_by_none + "it comes before the subcommand: " +
                                                      lab.get_name() + " " + typed};
    if (const std::optional<std::string> name = nearest_name(command, typed))
        return lab::fault{.option = typed, .message = taken_by_none + "did you mean " + *name + "?"};
    if (const std::optional<std::string> name = nearest_elsewhere(lab, typed))
        return lab::fault{.option = typed, .message = taken_by_none + "did you mean " + *name + ", which " +
                                                      subcommands_taking(lab, *name) + "?"};
    return std::nullopt;
}

} // namespace advect_lab
