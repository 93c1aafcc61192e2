# What a run of advect_midpoint shows: the Courant number and END on the
# console, and this table.
# shellcheck shell=bash

expected_console=$' C = 0.001000\nEND\n'

check_table() {
    local table=$1
    expect_line "$table" 1 'Courant Number = 0.001000'
    expect_line "$table" 2 ',0.000000,0.200000,0.400000,0.600000,0.800000,'
    expect_line "$table" 3 '0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,'
    # The pulse edges after the march: leapfrog's dispersive ripples.
    expect_line "$table" 22 '0.190000,0.000000,-0.094729,-0.177646,-0.247267,-0.302500,'
    expect_line "$table" 23 '0.200000,1.000000,0.895395,0.782948,0.665025,0.544156,'
    expect_line "$table" 43 '0.400000,1.000000,1.094729,1.177646,1.247267,1.302500,'
    expect_line "$table" 44 '0.410000,0.000000,0.104605,0.217052,0.334975,0.455844,'
    # The ghost row, point 101, is not printed: point 100 is the last row.
    expect_line "$table" 103 '1.000000,0.000000,0.000000,0.000000,0.000000,0.000000,'
    expect_line_ends "$table" 103
    expect_plain_rows "$table" 100

    # Upstream, a sawtooth of tiny values: the odd points are negative after
    # level 0, and only points 1 to 15 are small enough to print as -0.000000.
    local expected_negative_zeros='' j t
    for ((j = 1; j <= 13; j += 2)); do
        for ((t = 1; t <= 4; t++)); do expected_negative_zeros+="$j:$t "; done
    done
    expected_negative_zeros+='15:1 '
    negative_zeros=$(value_cells_matching "$table" '^-0\.000000$')
    [ "$negative_zeros" = "$expected_negative_zeros" ] || fail "-0.000000 at (point:column) $negative_zeros"
    negatives=$(value_cells_matching "$table" '^-' | tr ' ' '\n' | cut -d: -f1 | sort -nu | tr '\n' ' ')
    [ "$negatives" = '1 3 5 7 9 11 13 15 17 19 ' ] || fail "negative cells at points $negatives"
    expect_line "$table" 17 '0.140000,0.000000,0.000000,0.000000,0.000001,0.000005,'
    expect_line "$table" 18 '0.150000,0.000000,-0.000000,-0.000003,-0.000019,-0.000078,'

    # Even points up to 12 and every point from 47 on print only zeros.
    zero_rows=$(awk -F, '{ sub(/\r$/, "") } NR > 2 && $2 $3 $4 $5 $6 == "0.0000000.0000000.0000000.0000000.000000" { printf "%d ", NR - 3 }' "$table")
    expected_zero_rows='0 2 4 6 8 10 12 '
    for ((j = 47; j <= 100; j++)); do expected_zero_rows+="$j "; done
    [ "$zero_rows" = "$expected_zero_rows" ] || fail "rows of zeros at points $zero_rows"

    expect_digest "$table" 2b3135836ec64fb764db457dd3e9268a3203c11f36353bc51f6b5000d68f237b
}
