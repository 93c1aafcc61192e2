# What a run of advect_rhombus shows: its Courant number on the console, and
# this table.
# shellcheck shell=bash

expected_console=$'Courant Number = 0.600000\n'

# point_range FIRST LAST COLUMN: `point:COLUMN ` for each point from FIRST to LAST.
point_range() {
    local j
    for ((j = $1; j <= $2; j++)); do printf '%d:%d ' "$j" "$3"; done
}

check_table() {
    local table=$1
    expect_line "$table" 1 'Courant Number = 0.600000'
    expect_line "$table" 2 ',0.000000,0.200000,0.400000,0.600000,0.800000,'
    expect_line "$table" 3 '0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,'
    # Every point is printed; from level 2 on the last equals point 149.
    expect_line "$table" 152 '0.993333,0.000000,0.000000,0.000000,0.792875,0.567440,'
    expect_line "$table" 153 '1.000000,0.000000,0.000000,0.000000,0.792875,0.567440,'
    expect_line_ends "$table" 153
    expect_plain_rows "$table" 150

    # The wake behind the left edge: 170 cells too small to show their sign.
    local expected_negative_zeros
    expected_negative_zeros="$(point_range 30 43 1)$(point_range 30 62 2)$(point_range 30 81 3)$(point_range 30 100 4)"
    negative_zeros=$(value_cells_matching "$table" '^-0\.000000$' | tr ' ' '\n' | sort -t: -k2n -k1n | tr '\n' ' ')
    [ "$negative_zeros" = "$expected_negative_zeros" ] || fail "-0.000000 at (point:column) $negative_zeros"

    # 1.000000 only where the first column holds the pulse and where the
    # t = 0.2 column crosses its plateau.
    ones=$(value_cells_matching "$table" '^1\.000000$' | tr ' ' '\n' | sort -t: -k2n -k1n | tr '\n' ' ')
    [ "$ones" = "$(point_range 30 60 0)$(point_range 65 74 1)" ] || fail "1.000000 at (point:column) $ones"

    # The ringing: each column's largest and smallest value and their rows.
    extremes=$(awk -F, '{ sub(/\r$/, "") } NR > 2 {
            for (i = 3; i <= 6; i++) {
                if (NR == 3 || $i + 0 > max[i]) { max[i] = $i + 0; top[i] = $i "@" NR - 3 }
                else if ($i + 0 == max[i]) top[i] = top[i] "," NR - 3
                if (NR == 3 || $i + 0 < min[i]) { min[i] = $i + 0; bottom[i] = $i "@" NR - 3 }
            }
        } END { for (i = 3; i <= 6; i++) printf "%s %s; ", top[i], bottom[i] }' "$table")
    [ "$extremes" = '1.272653@88 -0.272653@57; 1.271438@118 -0.271438@87; 1.255587@147 -0.255018@116; 0.567440@149,150 -0.247149@146; ' ] ||
        fail "column extremes $extremes"

    expect_digest "$table" 86dcfd6afba60f336f80c2d8108e96e39b17683e7262f85d305a586157aecaf8
}
