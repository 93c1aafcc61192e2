"""Every number option at both ends of its range, on the command line and in
the module: the end itself and the double (or whole number) beside it on
either side, each taken or refused with the range's own words. The ranges a
user may give are stated in option_ranges.json, one line an option, as the
help states them; the options are the module's keywords, which its table
gives, so that an option added without its range there fails."""
import inspect
import json
import math
import os
import pathlib
import subprocess

import pytest

import advect_lab as al

LAB = os.environ["ADVECT_LAB"]

RUNS = (al.compare, al.convergence, al.stability)

# Each keyword's range as the help states it, "low <= V <= high",
# "low < V <= high" or "V > low"; null for a text. The page's test reads it
# too.
with open(pathlib.Path(__file__).with_name("option_ranges.json")) as stated:
    STATED = json.load(stated)

# Keywords of the module alone, which no command-line option has (the
# command line takes its threads from ADVECT_LAB_THREADS).
MODULE_ONLY = {"threads"}

# Refused as a whole, once every option's own value is taken: a value its
# setter takes then shows a fault that is not its range's.
TAKEN_WITNESS = dict(until=1e30)

# Keywords of the module alone, which no command-line option has (the
# command line takes its threads from ADVECT_LAB_THREADS).
MODULE_ONLY = {"threads"}


def keywords_of(run):
    return list(inspect.signature(run).parameters)


def ends_of(statement):
    """(end, included, outward) for each finite end of a stated range:
    outward -1 below the low end, +1 above the high one."""
    words = statement.split()
    if len(words) == 3:  # "T > 0"
        assert words[1] in (">", ">=")
        return [(float(words[2]), words[1] == ">=", -1)]
    low, below, _, above, high = words
    return [(float(low), below == "<=", -1), (float(high), above == "<=", +1)]


def probes(statement, whole):
    """(value, taken) at each end: the end and its neighbours on both sides."""
    cases = []
    for end, included, outward in ends_of(statement):
        if whole:
            inside, outside = int(end) - outward, int(end) + outward
            end = int(end)
        else:
            inside = math.nextafter(end, -outward * math.inf)
            outside = math.nextafter(end, outward * math.inf)
        cases += [(end, included), (inside, True), (outside, False)]
    return cases


def is_whole(run, keyword):
    default = inspect.signature(run).parameters[keyword].default
    return isinstance(default, int) or (default is None and keyword != "schemes")


def cases():
    for run in RUNS:
        for keyword in keywords_of(run):
            statement = STATED[keyword]
            if statement is None:
                continue
            for value, taken in probes(statement, is_whole(run, keyword)):
                yield pytest.param(run, keyword, value, taken, id=f"{run.__name__}-{keyword}={value!r}")


def text_of(value):
    """A number as the lab shows it: the shortest text that reads back as
    it, without Python's ".0" on a whole float."""
    return repr(value).removesuffix(".0")


def refusal(keyword, value, in_keyword_words=False):
    """The refusal's words: the command line names the value by the help's
    letter, the module by its keyword."""
    kind = "a whole number" if isinstance(value, int) else "a number"
    words = STATED[keyword].split()
    if in_keyword_words:
        words[0 if len(words) == 3 else 2] = keyword
    return f"'{text_of(value)}' is not {kind} with {' '.join(words)}"


def test_every_option_of_the_module_has_its_range_stated():
    known = set()
    for run in RUNS:
        known |= set(keywords_of(run))
    assert known == set(STATED)


@pytest.mark.parametrize("run, keyword, value, taken", cases())
def test_an_options_end_is_taken_or_refused_as_its_range_says_on_the_command_line_and_in_the_module(
        run, keyword, value, taken, tmp_path):
    witness = {} if (not taken or keyword in TAKEN_WITNESS) else TAKEN_WITNESS
    arguments = [f"--{keyword.replace('_', '-')}", text_of(value)]
    for other, other_value in witness.items():
        arguments += [f"--{other}", text_of(other_value)]
    typed = None
    if keyword not in MODULE_ONLY:
        typed = subprocess.run([LAB, run.__name__, *arguments, "--results-dir", str(tmp_path)],
                               capture_output=True, text=True)
    with pytest.raises(al.OptionError) as raised:
        run(**{keyword: value}, **witness)
    if taken:
        # Refused as a whole, by the witness or by the value's own run (a
        # T below half a step), never by the value's range.
        if typed is not None:
            assert typed.returncode == 2
            assert "is not a" not in typed.stderr, typed.stderr
        assert "is not a" not in raised.value.message
        return
    if typed is not None:
        assert typed.returncode == 2
        assert typed.stderr == f"advect_lab: --{keyword.replace('_', '-')}: {refusal(keyword, value)}; try --help\n"
    assert (raised.value.option, raised.value.message) == (keyword, refusal(keyword, value, in_keyword_words=True))
