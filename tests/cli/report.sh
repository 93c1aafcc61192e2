#!/usr/bin/env bash
# report.sh SCENARIO ADVECT_LAB
#
# Runs the built advect_lab's report and its animations the way a user does,
# in a scratch directory, and checks the page, the figures it shows and the
# GIFs; and, in headless Chromium, that the page opens from disk with every
# image loaded and no console error.
set -u

scenario=$1
lab=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

scratch=$(mktemp -d)
trap 'cd /; rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

fail() {
    echo "FAIL (advect_lab report, $scenario): $*" >&2
    exit 1
}

skip() {
    echo "skipped: $*"
    exit 77
}

command -v gnuplot >/dev/null || skip "gnuplot is not installed"
command -v python3 >/dev/null || skip "python3 is not installed"

# "png", or "gif FRAMES", for a complete PNG or GIF; fails otherwise.
figure_kind() {
    python3 "$here/figure_kind.py" "$1"
}

run_report() {
    "$lab" report --results-dir "$1" >"$scratch/stdout" 2>"$scratch/stderr"
    local status=$?
    [ "$status" -eq 0 ] || fail "report exit status $status (stderr: $(head -c 2000 "$scratch/stderr"))"
}

# The src of every <img> in the page, one a line.
image_sources() {
    python3 - "$1" <<'PY'
import html.parser, sys
class Images(html.parser.HTMLParser):
    def handle_starttag(self, tag, attributes):
        if tag == 'img':
            print(dict(attributes)['src'])
Images().feed(open(sys.argv[1], encoding='utf-8').read())
PY
}

case $scenario in
report-writes-page)
    # One page that shows every figure each run drew, each a complete PNG or
    # GIF at a relative path, and each table cell as its CSV file holds it.
    results=$scratch/results
    # A file no run of this report wrote is not the data behind its page.
    mkdir -p "$results/compare/data"
    printf 'an earlier run\n' >"$results/compare/data/an_earlier_run.csv"
    run_report "$results"
    [ "$(tail -n 1 "$scratch/stdout")" = "report: $results/index.html" ] ||
        fail "the last line is '$(tail -n 1 "$scratch/stdout")', not the page's path"
    page=$results/index.html
    [ -f "$page" ] || fail "no index.html"
    [ -z "$(find "$results" -name '.advect_lab-new-*')" ] || fail "a staging directory was left"
    image_sources "$page" >"$scratch/sources"
    [ -s "$scratch/sources" ] || fail "the page shows no figure"
    while IFS= read -r source; do
        case $source in
        /* | *:* | *..*) fail "the page's figure $source is not a relative path inside the results" ;;
        esac
        [ -f "$results/$source" ] || fail "the page's figure $source does not exist"
        figure_kind "$results/$source" >/dev/null || fail "$source is not a complete PNG or GIF"
    done <"$scratch/sources"
    (cd "$results" && find . -path '*/figures/*' -type f | sed 's#^\./##' | sort) >"$scratch/drawn"
    sort "$scratch/sources" | cmp -s - "$scratch/drawn" ||
        fail "the page does not show exactly the figures drawn: $(sort "$scratch/sources" | diff - "$scratch/drawn" | head -5)"
    for figure in compare/figures/panels.png programs/figures/panels.png stability/figures/stability_diagram.png \
        convergence/figures/convergence.png; do
        grep -q -x -F "$figure" "$scratch/sources" || fail "the page does not show $figure"
    done
    [ "$(grep -c '\.gif$' "$scratch/sources")" -ge 4 ] || fail "the page shows fewer than four animations"
    grep -q an_earlier_run "$page" && fail "the page lists a file that no run of it wrote"
    grep -q -F 'compare/comparison.csv' "$page" || fail "the page does not list compare/comparison.csv"
    grep -q "$scratch" "$page" && fail "the page holds the absolute path $scratch"
    grep -q -E '(src|href)="(/|file:)' "$page" && fail "the page links to an absolute path"
    grep -q -i '<script' "$page" && fail "the page holds a script"
    grep -q -E '(src|href)="https?:' "$page" && fail "the page needs the network"
    # Every cell of each table, in its table's row, as the CSV file has it.
    python3 - "$results" <<'PY' || fail "a table is missing from the page or differs from its CSV file"
import csv, html.parser, os, sys
results = sys.argv[1]
class Tables(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.cell = [], None
    def handle_starttag(self, tag, attributes):
        if tag == 'tr':
            self.rows.append([])
        elif tag in ('td', 'th'):
            self.cell = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th'):
            self.rows[-1].append(self.cell)
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
page = Tables()
page.feed(open(os.path.join(results, 'index.html'), encoding='utf-8').read())
for name in ('compare/comparison.csv', 'programs/comparison.csv', 'stability/stability.csv',
             'convergence/convergence.csv'):
    path = os.path.join(results, name)
    rows = list(csv.reader(open(path, newline='')))
    at = page.rows.index(rows[0])
    assert page.rows[at:at + len(rows)] == rows, name
PY
    # A note per scheme of the comparison, which gives its largest value at
    # the final time as the table has it.
    python3 - "$results" <<'PY' || fail "a scheme's note is missing or does not give the table's numbers"
import csv, html, os, re, sys
results = sys.argv[1]
page = open(os.path.join(results, 'index.html'), encoding='utf-8').read()
section = page[page.index('<section id="compare">'):]
section = section[:section.index('</section>')]
notes = [html.unescape(note) for note in re.findall(r'<div class="scheme">\n<h3>[^<]*</h3>\n<p>([^<]*)</p>', section)]
final = {}
for row in csv.DictReader(open(os.path.join(results, 'compare/comparison.csv'), newline='')):
    if row['status'] != 'diverged' or row['scheme'] not in final:
        final[row['scheme']] = row
assert len(notes) == len(final), (len(notes), len(final))
for note, row in zip(notes, final.values()):
    largest = float(row['largest_value'])
    assert any(' %.*g ' % (digits, largest) in note for digits in range(3, 18)), (row['scheme'], note)
PY
    ;;
report-interrupted)
    # SIGTERM once the report's first section is done, at the write of the
    # second section's header: the run ends by the signal, and the earlier
    # report stays exactly as it was, its page beside its own figures, with
    # no staging directory behind.
    strace=$(command -v strace) || skip "strace is not installed"
    results=$scratch/results
    run_report "$results"
    tree() {
        (cd "$1" && find . ! -name .advect_lab.lock -printf '%y %p\n' | LC_ALL=C sort &&
            find . -type f ! -name .advect_lab.lock -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
    }
    tree "$results" >"$scratch/earlier"
    # The same run, traced once on a copy, gives the number of the write of
    # the second section's header among the writes to standard output alone,
    # which come in the same order on every run, however the threads that
    # write the files are scheduled; the signal comes with that write, so
    # nothing waits on the time the first section takes.
    cp -a "$results" "$scratch/dry"
    PATH=/nonexistent "$strace" -qq -s 64 -o "$scratch/write.trace" -P "$scratch/dry.stdout" -e trace=write \
        "$lab" report --results-dir "$scratch/dry" >"$scratch/dry.stdout" 2>/dev/null
    second=$(grep -n -m 1 -F '"\n== Fourier modes' "$scratch/write.trace" | cut -d: -f1)
    [ -n "$second" ] || fail "the traced report printed no second section"
    PATH=/nonexistent "$strace" -qq -o /dev/null -P "$scratch/stdout" -e trace=write \
        -e inject=write:signal=SIGTERM:when=$second \
        "$lab" report --results-dir "$results" >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    [ "$status" -eq 143 ] || fail "exit status $status after SIGTERM, expected 143"
    grep -q -F '== Every scheme' "$scratch/stdout" || fail "the report ended before its first section"
    tree "$results" >"$scratch/now"
    cmp -s "$scratch/earlier" "$scratch/now" ||
        fail "the earlier report changed: $(diff "$scratch/earlier" "$scratch/now" | head -8)"
    [ -z "$(find "$results" -name '.advect_lab-new-*')" ] || fail "a staging directory was left"
    ;;
report-escapes)
    # A results directory whose name is markup appears as text.
    results="$scratch/<b>&\"'"
    run_report "$results"
    page=$results/index.html
    grep -q "&lt;b&gt;&amp;&quot;&#39;" "$page" || fail "the directory's name is not escaped in the page"
    grep -q -F "<b>&\"'" "$page" && fail "the directory's name stands unescaped in the page"
    [ "$(tail -n 1 "$scratch/stdout")" = "report: $results/index.html" ] || fail "the last line is not the page's path"
    ;;
report-without-gnuplot)
    # Without gnuplot the page says that no figure was drawn, and names no
    # animation among the comparison's settings.
    PATH=/nonexistent run_report "$scratch/results"
    page=$scratch/results/index.html
    grep -q "No figures: gnuplot was not there to draw them." "$page" || fail "the page does not say that no figure was drawn"
    grep -q -i "levels per scheme" "$page" && fail "the page lists animations that were never drawn"
    ;;
animate)
    # One GIF per scheme, 50 to 100 frames whatever the number of steps,
    # under 2 MB, drawn on axes fixed for the whole animation.
    # The schemes that grow without bound at the runs' c are those the
    # stability analysis calls unstable there.
    "$lab" stability --results-dir "$scratch/stability" >/dev/null 2>"$scratch/stderr" ||
        fail "stability failed: $(head -c 2000 "$scratch/stderr")"
    unstable=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "verdict") v = i; next }
                        $v == "unstable" { print $1 }' "$scratch/stability/stability.csv" | paste -s -d,)
    [ -n "$unstable" ] || fail "the stability analysis calls no scheme unstable at c = 0.8"
    for case in "default:" "short:--schemes upwind,ftcs --until 0.05" "long:--schemes upwind,ftcs --points 400 --until 2"; do
        name=${case%%:*}
        results=$scratch/$name
        # shellcheck disable=SC2086
        "$lab" compare --animate ${case#*:} --results-dir "$results" >"$scratch/stdout" 2>"$scratch/stderr" ||
            fail "$name: compare --animate failed: $(head -c 2000 "$scratch/stderr")"
        schemes=$(tail -n +2 "$results/comparison.csv" | cut -d, -f1 | sort -u | wc -l)
        [ "$(find "$results/figures" -name '*.gif' | wc -l)" -eq "$schemes" ] || fail "$name: not one GIF per scheme"
        for gif in "$results"/figures/*.gif; do
            scheme=$(basename "$gif" .gif)
            kind=$(figure_kind "$gif") || fail "$name: $gif is not a complete GIF"
            frames=${kind#gif }
            [ "$frames" -ge 50 ] && [ "$frames" -le 100 ] || fail "$name: $scheme's GIF has $frames frames"
            [ "$(stat -c %s "$gif")" -lt 2000000 ] || fail "$name: $scheme's GIF is 2 MB or more"
            [ -s "$results/data/${scheme}_frames.csv" ] || fail "$name: no frame data for $scheme"
        done
        # gnuplot breaks a title's line at \n only within double quotes.
        ! grep -q "^set title '.*\\\\n" "$results/figures.gp" || fail "$name: a title shows a literal \\n"
        # Each animation's axes are set once, before its first frame: fixed
        # for a scheme that stays bounded, rescaled each frame, as every
        # frame's title says, for one that grows without bound.
        python3 - "$results/figures.gp" "$name" "$unstable" <<'PY' || fail "$name: an animation's axes are neither fixed nor said to be rescaled"
import re, sys
script = open(sys.argv[1]).read()
animations = script.split('set terminal gif')[1:]
assert animations
assert re.search(r"^set xrange \[0:1\]$", script.split('set terminal gif')[0].rsplit('reset', 1)[1], re.M)
for text in animations:
    head, frames = text.split('\nset title', 1)
    growing = re.search(r"^set autoscale y$", head, re.M) is not None
    # An unstable scheme (FTCS reaches 2e12 by t = 1 on the defaults) grows
    # past the axes; by t = 0.05 none has grown.
    unstable = any("figures/%s.gif" % scheme in head for scheme in sys.argv[3].split(","))
    assert growing == (sys.argv[2] != "short" and unstable), head
    if growing:
        assert frames.count('u axis rescaled each frame') == frames.count('\nplot '), 'a frame title does not say so'
    else:
        assert re.search(r"^set yrange \[[-0-9.e+]+:[-0-9.e+]+\]$", head, re.M), head
        assert 'rescaled' not in frames
    assert 'range' not in frames and 'autoscale' not in frames
PY
    done
    ;;
animation-cut)
    # A GIF that gnuplot leaves cut short fails the run, naming it, and the
    # earlier set stays as it was.
    real_gnuplot=$(command -v gnuplot)
    mkdir "$scratch/bin"
    cat >"$scratch/bin/gnuplot" <<SH
#!/bin/sh
"$real_gnuplot" "\$@" || exit
for gif in figures/*.gif; do truncate -s -1 "\$gif"; done
SH
    chmod +x "$scratch/bin/gnuplot"
    results=$scratch/results
    mkdir -p "$results"
    printf 'an earlier table\n' >"$results/comparison.csv"
    PATH=$scratch/bin:$PATH "$lab" compare --animate --schemes upwind --results-dir "$results" \
        >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    [ "$status" -eq 1 ] || fail "exit status $status with a cut GIF, expected 1"
    grep -q "did not draw $results/figures/upwind.gif completely: it ends before its trailer" "$scratch/stderr" ||
        fail "stderr does not name the cut GIF: $(cat "$scratch/stderr")"
    [ "$(cat "$results/comparison.csv")" = "an earlier table" ] || fail "the earlier table was replaced"
    # Nothing but the directory's lock, which every run takes.
    [ -z "$(find "$results" ! -type d ! -name comparison.csv ! -name .advect_lab.lock)" ] ||
        fail "files were left: $(find "$results" ! -type d)"
    ;;
report-in-browser)
    # The page opened from disk in headless Chromium: every image and
    # animation loads, nothing is logged on its console, and a screenshot
    # shows the figures. The check runs on a copy beside the page with a
    # small script of its own; the page itself has none.
    browser=$(command -v chromium || command -v chromium-browser)
    if [ -z "$browser" ]; then
        [ "${CI:-}" = true ] && fail "chromium is not installed, and CI needs the browser test"
        skip "chromium is not installed (Debian: apt-get install chromium)"
    fi
    results=$scratch/results
    run_report "$results"
    python3 - "$results/index.html" "$results/browser_check.html" <<'PY'
import sys
page = open(sys.argv[1], encoding='utf-8').read()
check = '''<script>
var checkErrors = [];
window.addEventListener('error', function (e) { checkErrors.push((e.target && e.target.src) || e.message); }, true);
['error', 'warn'].forEach(function (level) {
  var original = console[level];
  console[level] = function () { checkErrors.push(level + ': ' + Array.prototype.join.call(arguments, ' ')); original.apply(console, arguments); };
});
window.addEventListener('load', function () {
  var lines = [];
  document.querySelectorAll('img').forEach(function (img) { lines.push('image ' + img.naturalWidth + ' ' + img.getAttribute('src')); });
  checkErrors.forEach(function (e) { lines.push('error ' + e); });
  var out = document.createElement('pre');
  out.id = 'browser-check';
  out.textContent = lines.join('\\n');
  document.body.appendChild(out);
});
</script>'''
open(sys.argv[2], 'w', encoding='utf-8').write(page.replace('<head>', '<head>\n' + check, 1))
PY
    flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
        --disable-sync --disable-extensions --disable-dev-shm-usage --enable-logging=stderr --v=0)
    # Chromium's sandbox cannot run as root.
    [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
    browse() {
        timeout 120 "$browser" "${flags[@]}" --user-data-dir="$(mktemp -d "$scratch/profile.XXXXXX")" "$@"
    }
    browse --dump-dom "file://$results/browser_check.html" >"$scratch/dom.html" 2>"$scratch/dump.log" ||
        fail "chromium failed: $(grep -v dbus "$scratch/dump.log" | tail -5)"
    python3 - "$scratch/dom.html" "$results/index.html" <<'PY' || fail "the page did not load whole in chromium"
import html, re, sys
dom = open(sys.argv[1], encoding='utf-8').read()
found = re.search(r'<pre id="browser-check">(.*?)</pre>', dom, re.S)
assert found, 'the check did not run'
lines = html.unescape(found.group(1)).splitlines()
images = [line.split(' ', 2) for line in lines if line.startswith('image ')]
errors = [line for line in lines if line.startswith('error ')]
for line in errors:
    print(line, file=sys.stderr)
assert not errors
expected = len(re.findall(r'<img ', open(sys.argv[2], encoding='utf-8').read()))
assert len(images) == expected > 0, (len(images), expected)
for _, width, source in images:
    if int(width) <= 0:
        print('not loaded:', source, file=sys.stderr)
    assert int(width) > 0
PY
    browse --screenshot="$scratch/page.png" --window-size=1200,2400 --hide-scrollbars \
        "file://$results/index.html" >/dev/null 2>"$scratch/shot.log" ||
        fail "chromium's screenshot failed: $(grep -v dbus "$scratch/shot.log" | tail -5)"
    ! grep -h "CONSOLE" "$scratch/dump.log" "$scratch/shot.log" || fail "the page logged on the console"
    # The figures' curves are the page's colourful pixels: its text, tables
    # and links alone give about 5,000 in this window, the figures 30,000.
    python3 - "$scratch/page.png" <<'PY' || fail "the screenshot shows no figures"
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
at, idat = 8, b''
while at < len(data):
    length, = struct.unpack('>I', data[at:at + 4])
    kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    at += 12 + length
assert depth == 8 and colour in (2, 6)
channels = 3 if colour == 2 else 4
stride = width * channels
raw = zlib.decompress(idat)
previous = bytearray(stride)
colourful = 0
for row in range(height):
    kind = raw[row * (stride + 1)]
    line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b = previous[i]
        c = previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + a) & 0xff
        elif kind == 2:
            line[i] = (line[i] + b) & 0xff
        elif kind == 3:
            line[i] = (line[i] + (a + b) // 2) & 0xff
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xff
    for i in range(0, stride, channels):
        r, g, b = line[i], line[i + 1], line[i + 2]
        if max(r, g, b) - min(r, g, b) > 80:
            colourful += 1
    previous = line
print(colourful, 'colourful pixels of', width * height)
assert colourful > 15000
PY
    ;;
*)
    fail "unknown scenario"
    ;;
esac
exit 0
