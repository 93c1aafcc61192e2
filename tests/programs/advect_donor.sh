# What a run of advect_donor shows: its Courant number on the console, and
# this table.
# shellcheck shell=bash

expected_console=$'1.000000\n'

check_table() {
    local table=$1
    expect_line "$table" 1 'Courant Number = 1.000000'
    expect_line "$table" 2 ', 0.000000,0.200000,0.400000,0.600000,0.800000,'
    expect_line "$table" 3 '0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,'
    # Every point is printed, the last one included.
    expect_line "$table" 1003 '1.000000,0.000000,0.000000,0.000000,0.000000,0.000000,'
    expect_line_ends "$table" 1003
    expect_plain_rows "$table" 1000

    # At c = 1 the pulse moves one point per step, intact: at time column k
    # (level 20 k) the ones are at points 200 + 20 k to 400 + 20 k, and every
    # other cell is an exact 0 without a sign.
    others=$(value_cells_matching "$table" '^(0|1)\.000000$' | wc -w)
    [ "$others" -eq 5005 ] || fail "$((5005 - others)) value cells are neither 0.000000 nor 1.000000"
    local expected_ones='' j k
    for ((j = 200; j <= 480; j++)); do
        for ((k = 0; k <= 4; k++)); do
            if ((j >= 200 + 20 * k && j <= 400 + 20 * k)); then expected_ones+="$j:$k "; fi
        done
    done
    ones=$(value_cells_matching "$table" '^1\.000000$')
    [ "$ones" = "$expected_ones" ] || fail "1.000000 at (point:column) $ones"

    expect_digest "$table" a821a2043de902ec59cac7f59877855aeea12f994ea2c124e2a673f67d2b15d8
}
