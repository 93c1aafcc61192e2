# What a run of advect_centred shows: nothing on the console, and this table.
# shellcheck shell=bash

expected_console=''

check_table() {
    local table=$1
    expect_line "$table" 1 'Courant Number = 0.100000'
    expect_line "$table" 2 $'\t,0.000000,0.200000,0.400000,0.600000,0.800000,'
    expect_line "$table" 3 ' 0.000000,  0.000000,  0.000000,  0.000000,  0.000000,  0.000000,  '
    # Point 100 reads its right neighbour from the ghost row, which is not printed.
    expect_line "$table" 103 '  0.500000,  0.000000,  0.296722,  1.106935,  0.666422,  -0.775240,  '

    # 101 rows of a position and five values, each row's trailing space
    # opening the next line, and one space after the last CR LF.
    expect_line_ends "$table" 103
    [ "$(tail -c 3 "$table" | od -An -c | tr -d ' ')" = '\r\n' ] ||
        fail "the file does not end in CR LF and one space"
    awk -F, '{ sub(/\r$/, "") } NR > 2 && NR <= 103 && (NF != 7 || $7 != "  ") { exit 1 }' "$table" ||
        fail "a row is not six cells and a trailing two-space field"
    rows=$(awk -F, 'NR > 3 && NR <= 103 && $1 !~ /^  [0-9]\.[0-9][0-9][0-9][0-9][0-9][0-9]$/ { n++ } END { print n + 0 }' "$table")
    [ "$rows" -eq 0 ] || fail "$rows rows after the first do not start with two spaces"

    # Only the tiny alternating values upstream at t = 0.2 print as -0.000000.
    negative_zeros=$(value_cells_matching "$table" '^ *-0\\.000000$')
    [ "$negative_zeros" = '1:1 3:1 5:1 ' ] || fail "-0.000000 at (point:column) $negative_zeros"

    # FTCS grows: at t = 0.8 the extremes and the count of |u| > 1.
    summary=$(awk -F, 'NR > 2 && NR <= 103 {
            v = $6 + 0; j = NR - 3
            if (j == 0 || v > max) { max = v; at_max = j }
            if (j == 0 || v < min) { min = v; at_min = j }
            if (v > 1 || v < -1) big++
        } END { printf "%.6f@%d %.6f@%d %d", max, at_max, min, at_min, big }' "$table")
    [ "$summary" = '6.084591@82 -5.425891@58 68' ] || fail "t = 0.8 column: $summary"

    expect_digest "$table" cfcc68ef1842b5f996bf7c7fd24f8375d065c7a01438a2efe8266636bca5f5ad
}
