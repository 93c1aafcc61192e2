"""Runs each command block of the README and the guide that a checked marker
heads, and checks each number the marker lists: the command must print it,
and the page must quote it outside the block, so that a figure the guide
states beside its command cannot go stale. A block of the lab's commands
without a marker fails too, so that none goes unrun. A checked block is

    <!-- checked: 0.154902 0.0233624 8.25e153@8.25·10¹⁵³ -->
    ```sh
    advect_lab compare ...
    ```

where an entry NUMBER@TEXT is a number the page writes as TEXT, and an
empty list checks only that the commands succeed. It runs with bash in a
scratch directory of its own, with the lab first on PATH.

Usage: checked_commands.py SOURCE_DIR LAB_DIR WORK_DIR
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

MARKER = re.compile(r"^<!-- checked:([^\n]*?) -->\n```sh\n(.*?)\n```", re.M | re.S)
# A block of the lab's commands, not a synopsis with its [options].
BLOCK = re.compile(r"^(<!-- checked:[^\n]*-->\n)?```sh\n(advect_lab [^\[]*?)\n```", re.M | re.S)
FENCE = re.compile(r"^```.*?^```", re.M | re.S)


NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def quoted(number, text):
    """A number stands in a text as a whole token, not inside a longer one."""
    return re.search(r"(?<![\d.])" + re.escape(number) + r"(?![\d])", text) is not None


def printed(number, output):
    """The output holds a value that rounds to the quoted number at the digits
    it is quoted with: 4.98 is the 4.98123 a table prints, and 1.002000 the
    CSV's 1.0019999999999998; a shorter token must be the value itself (the
    CSV's shortest form 1.001 for 1.001000)."""
    mantissa = re.sub(r"[eE].*", "", number).lstrip("+-").replace(".", "").lstrip("0")
    digits = max(len(mantissa), 1)
    wanted = float(number)
    for token in NUMBER.findall(output):
        given = re.sub(r"[eE].*", "", token).lstrip("+-").replace(".", "").lstrip("0")
        if float(token) == wanted or (len(given) >= digits and float(f"{float(token):.{digits - 1}e}") == wanted):
            return True
    return False


def main():
    source, lab_dir, work = map(pathlib.Path, sys.argv[1:4])
    pages = [source / "README.md"] + sorted((source / "docs").glob("*.md"))
    environment = dict(os.environ, PATH=f"{lab_dir}{os.pathsep}{os.environ['PATH']}")
    failures, blocks = [], 0
    for page in pages:
        text = page.read_text(encoding="utf-8")
        prose = FENCE.sub("", re.sub(r"<!--.*?-->", "", text, flags=re.S))
        for block in BLOCK.finditer(text):
            if not block.group(1):
                failures.append(f"{page.relative_to(source)}: a block of the lab's commands has no checked marker:\n"
                                + block.group(2))
        for index, match in enumerate(MARKER.finditer(text)):
            blocks += 1
            numbers, commands = match.group(1).split(), match.group(2)
            where = f"{page.relative_to(source)}, block {index + 1}"
            scratch = work / f"{page.stem}_{index + 1}"
            shutil.rmtree(scratch, ignore_errors=True)
            scratch.mkdir(parents=True)
            run = subprocess.run(["bash", "-euo", "pipefail", "-c", commands], cwd=scratch,
                                 env=environment, capture_output=True, text=True)
            output = run.stdout + run.stderr
            if run.returncode != 0:
                failures.append(f"{where}: exit status {run.returncode}:\n{commands}\n{output}")
                continue
            for entry in numbers:
                # NUMBER@TEXT: the page writes the number as TEXT (8.25·10¹⁵³).
                number, _, written = entry.partition("@")
                if not printed(number, output):
                    failures.append(f"{where}: the command does not print {number}:\n{commands}")
                if not quoted(written or number, prose):
                    failures.append(f"{where}: the page does not quote {written or number} beside its command")
    print(f"{blocks} checked command blocks")
    if blocks == 0:
        failures.append("no checked command block found")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
