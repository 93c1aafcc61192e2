#!/usr/bin/env bash
# page_test.sh SCENARIO | digest CASE SHA256: a browser scenario of the page
# (page_test.cjs), or the lab's digest case run by node on the WebAssembly
# build. Skips (77) with the reason where the page could not be built or
# Chromium is missing, and fails there in CI, which must run them.
# PAGE_DIR, PAGE_MISSING (why the page was not built), CHROMIUM, ADVECT_LAB
# and NODE_PATH come from the test's environment.
set -euo pipefail

skip_or_fail() {
    if [ "${CI:-}" = true ]; then
        echo "FAILED: $1, and CI runs the page's tests" >&2
        exit 1
    fi
    echo "skipped: $1" >&2
    exit 77
}

[ -z "${PAGE_MISSING:-}" ] || skip_or_fail "$PAGE_MISSING"
command -v node >/dev/null || skip_or_fail "node is not installed (Debian: apt-get install nodejs)"
WORK_DIR=$(mktemp -d)
export WORK_DIR
trap 'rm -rf "$WORK_DIR"' EXIT

if [ "$1" = digest ]; then
    [ -f "$PAGE_DIR/web/lab_dump.js" ] || skip_or_fail "the WebAssembly build has no lab_dump.js"
    node "$PAGE_DIR/web/lab_dump.js" "$2" "$WORK_DIR/dump"
    digest=$(sha256sum "$WORK_DIR/dump" | cut -d' ' -f1)
    [ "$digest" = "$3" ] || { echo "$2 in WebAssembly has digest $digest, natively $3" >&2; exit 1; }
    exit 0
fi

[ -n "${CHROMIUM:-}" ] && [ -x "$CHROMIUM" ] || skip_or_fail "chromium is not installed (Debian: apt-get install chromium)"
[ -f "$PAGE_DIR/advect_lab.html" ] || skip_or_fail "the page was not built in $PAGE_DIR"
if [ "$1" = screenshot-comparison ]; then
    exec node "$(dirname "$0")/screenshot_plants.cjs"
fi
status=0
node "$(dirname "$0")/page_test.cjs" "$1" || status=$?
if [ "$status" = 0 ] && [ "$1" = screenshot ] && [ -n "${SCREENSHOT_COPY:-}" ]; then
    cp "$WORK_DIR/page.png" "$SCREENSHOT_COPY"
fi
exit "$status"
