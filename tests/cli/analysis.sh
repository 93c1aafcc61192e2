#!/usr/bin/env bash
# analysis.sh SCENARIO ADVECT_LAB
#
# Runs the built advect_lab's stability and convergence commands, and the
# warning before a run, the way a user does, in a scratch directory, and
# checks their console, files and exit status against the mathematics.
set -u

scenario=$1
lab=$2

scratch=$(mktemp -d)
trap 'cd /; rm -rf "$scratch"' EXIT
results=$scratch/results
cd "$scratch" || exit 1

source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"

# The field of a CSV row by the header's name; the verdict of a limited
# scheme is quoted, since it holds a comma.
csv_field() { # file key-column key column
    python3 - "$@" <<'PY'
import csv, sys
path, key_column, key, column = sys.argv[1:]
for row in csv.DictReader(open(path)):
    if row[key_column] == key:
        print(row[column])
        break
PY
}

# |value - expected| <= tolerance
expect_near() { # what value expected tolerance
    python3 -c "import sys; v, e, t = map(float, sys.argv[1:]); sys.exit(0 if abs(v - e) <= t else 1)" "$2" "$3" "$4" ||
        fail "$1 is $2, expected $3 within $4"
}

# value >= least
expect_at_least() { # what value least
    python3 -c "import sys; v, l = map(float, sys.argv[1:]); sys.exit(0 if v >= l else 1)" "$2" "$3" ||
        fail "$1 is $2, expected at least $3"
}

expect_header() { # file header
    [ "$(head -1 "$1")" = "$2" ] || fail "$(basename "$1") header: $(head -1 "$1")"
}

# The table's schemes, in its order: the catalogue's, each once.
expect_catalogue_schemes() { # file
    [ "$(csv_awk '{ print $col["scheme"] }' "$1" | uniq | paste -s -d ' ')" = "$(catalogue_schemes)" ] ||
        fail "$(basename "$1") does not hold the catalogue's schemes, $(catalogue_schemes), in its order"
}

case $scenario in
stability-defaults)
    command -v gnuplot >/dev/null || { echo "gnuplot is not installed; skipped"; exit 77; }
    run_lab stability --results-dir "$results"
    expect_status $? 0
    csv=$results/stability.csv
    expect_header "$csv" scheme,courant_number,largest_amplification,at_theta,verdict,stable_courant_max,stable_range,mu2,mu3,mu4
    expect_catalogue_schemes "$csv"
    # FTCS: sqrt(1 + c^2) at theta = pi/2, and unstable at every c.
    expect_near "FTCS's largest |G|" "$(csv_field "$csv" scheme ftcs largest_amplification)" 1.2806248474865698 1e-15
    expect_near "FTCS's theta" "$(csv_field "$csv" scheme ftcs at_theta)" 1.5707963267948966 1e-15
    [ "$(csv_field "$csv" scheme ftcs verdict)" = unstable ] || fail "FTCS is not unstable"
    [ "$(csv_field "$csv" scheme ftcs stable_courant_max)" = 0 ] || fail "FTCS has a stable range"
    for scheme in leapfrog rhombus; do
        [ "$(csv_field "$csv" scheme $scheme verdict)" = neutral ] || fail "$scheme is not neutral at c = 0.8"
    done
    [ "$(csv_field "$csv" scheme upwind verdict)" = stable ] || fail "upwind is not stable at c = 0.8"
    for row in "leapfrog:0 < c < 1" "upwind:0 < c <= 1" "rhombus:0 < c < 1" "lax-friedrichs:0 < c <= 1" \
        "lax-wendroff:0 < c <= 1" "maccormack:0 < c <= 1" "fromm:0 < c <= 1"; do
        scheme=${row%%:*}
        [ "$(csv_field "$csv" scheme $scheme stable_courant_max)" = 1 ] || fail "$scheme's stable range does not end at c = 1"
        [ "$(csv_field "$csv" scheme $scheme stable_range)" = "${row#*:}" ] || fail "$scheme is not stable for ${row#*:}"
    done
    # The modified equation at c = 0.8, dx = 0.01, a = 1: upwind's mu2 = a dx (1 - c) / 2,
    # Lax-Wendroff's mu3 = -a dx^2 (1 - c^2) / 6, FTCS's mu2 = -a c dx / 2.
    expect_near "upwind's mu2" "$(csv_field "$csv" scheme upwind mu2)" 0.001 1e-15
    expect_near "FTCS's mu2" "$(csv_field "$csv" scheme ftcs mu2)" -0.004 1e-15
    [ "$(csv_field "$csv" scheme lax-wendroff mu2)" = 0 ] || fail "Lax-Wendroff's mu2 is not 0"
    expect_near "Lax-Wendroff's mu3" "$(csv_field "$csv" scheme lax-wendroff mu3)" -6e-6 1e-18
    [ -z "$(csv_field "$csv" scheme minmod mu2)" ] || fail "a limited scheme has a modified equation"
    # The sine of m = 20 points after 125 steps: a two-level scheme's run is
    # |G|^N and N arg G to rounding; the packet moves at about the group velocity.
    dispersion=$results/dispersion.csv
    expect_header "$dispersion" scheme,courant_number,points,wavelength_points,theta,steps,end_time,amplitude_exact,amplitude_modified,amplitude_measured,phase_exact,phase_modified,phase_measured,group_velocity_exact,group_velocity_modified,group_velocity_measured
    expect_near "upwind's measured amplitude" "$(csv_field "$dispersion" scheme upwind amplitude_measured)" \
        "$(csv_field "$dispersion" scheme upwind amplitude_exact)" 1e-12
    expect_near "upwind's measured phase" "$(csv_field "$dispersion" scheme upwind phase_measured)" \
        "$(csv_field "$dispersion" scheme upwind phase_exact)" 1e-12
    expect_near "leapfrog's packet speed" "$(csv_field "$dispersion" scheme leapfrog group_velocity_measured)" \
        "$(csv_field "$dispersion" scheme leapfrog group_velocity_exact)" 1e-3
    [ "$(awk -F, 'NR > 1' "$dispersion" | wc -l)" -eq "$(awk -F, 'NR > 1 && $3 != ""' "$csv" | wc -l)" ] ||
        fail "dispersion.csv has no row for each linear scheme"
    # m = 4, 5, 10, 20, 25, 50 and 100 divide J = 100.
    [ "$(cut -d, -f1 "$results/data/dispersion_measured.csv" | tr '\n' ' ')" = "wavelength_points 4 5 10 20 25 50 100 " ] ||
        fail "the measured wavelengths are not the divisors of J"
    [ "$(csv_field "$csv" scheme beam-warming stable_courant_max)" = 2 ] || fail "Beam-Warming is not stable up to c = 2"
    for scheme in minmod superbee mc van-leer; do
        [ "$(csv_field "$csv" scheme $scheme verdict)" = "nonlinear, total-variation diminishing for 0 <= c <= 1" ] ||
            fail "$scheme is not reported as nonlinear"
        [ -z "$(csv_field "$csv" scheme $scheme largest_amplification)" ] || fail "$scheme has a |G|"
    done
    # The schemes of several stages state their own behaviour and range.
    while IFS='|' read -r scheme verdict; do
        [ "$(csv_field "$csv" scheme $scheme verdict)" = "$verdict" ] || fail "$scheme's verdict: $(csv_field "$csv" scheme $scheme verdict)"
        [ "$(csv_field "$csv" scheme $scheme stable_courant_max)" = 1 ] || fail "$scheme is not stated stable up to c = 1"
        [ -z "$(csv_field "$csv" scheme $scheme largest_amplification)" ] || fail "$scheme has a |G|"
    done <<'TABLE'
mpdata|nonlinear, positive for 0 <= c <= 1
weno5|nonlinear, stable for c up to about 1
TABLE
    # theta on 2048 points, c on 3000, with 1 and 2 among them.
    [ "$(wc -l <"$results/amplification.csv")" -eq 2049 ] || fail "amplification.csv has no 2048 thetas"
    [ "$(wc -l <"$results/data/stability_diagram.csv")" -eq 3001 ] || fail "the stability diagram has no 3000 c"
    grep -q '^1,' "$results/data/stability_diagram.csv" && grep -q '^2,' "$results/data/stability_diagram.csv" ||
        fail "c = 1 and c = 2 are not on the diagram's grid"
    for figure in amplification phase_speed stability_diagram dispersion; do
        expect_complete_png "$results/figures/$figure.png"
    done
    grep -q -x -F "wrote $results/stability.csv" "$scratch/stdout" || fail "stdout does not say where the table went"
    grep -q -E '^FTCS +unstable +1\.28062 +0\.5 +none$' "$scratch/stdout" || fail "the console's FTCS line: $(grep FTCS "$scratch/stdout")"
    grep -q -F "mu2 > 0 damps" "$scratch/stdout" && grep -q -F "(dispersion)" "$scratch/stdout" ||
        fail "the console does not say what mu2 and mu3 mean"
    grep -q -E '^upwind +0\.001 +2e-06 ' "$scratch/stdout" || fail "the console's upwind mu line: $(grep '^upwind' "$scratch/stdout")"
    [ ! -s "$scratch/stderr" ] || fail "stderr: $(cat "$scratch/stderr")"
    # For a linear flux MacCormack's predictor and corrector sum to
    # Lax-Wendroff's update: one G, whose curve, drawn after, hides
    # Lax-Wendroff's in the growth, the phase speed and the diagram; the key
    # says so, and of no other pair.
    [ "$(grep -c -F "title 'Lax-Wendroff: G as MacCormack'" "$results/figures.gp")" -eq 3 ] ||
        fail "Lax-Wendroff's keys: $(grep -o "title 'Lax-Wendroff[^']*'" "$results/figures.gp" | sort | uniq -c)"
    [ "$(grep -c -F ": G as " "$results/figures.gp")" -eq 3 ] || fail "keys with the same G: $(grep -o "title '[^']*: G as [^']*'" "$results/figures.gp")"
    ;;
stability-double-root)
    # At c = 1 leapfrog has G = -i twice at theta = pi/2 and the rhombus
    # scheme -1 twice at pi: no |G| > 1, yet a mode grows like n G^n.
    run_lab stability --schemes leapfrog,rhombus,upwind --courant 1 --results-dir "$results"
    expect_status $? 0
    for scheme in leapfrog rhombus; do
        [ "$(csv_field "$results/stability.csv" scheme $scheme verdict)" = "weakly unstable" ] ||
            fail "$scheme is $(csv_field "$results/stability.csv" scheme $scheme verdict) at c = 1"
    done
    [ "$(csv_field "$results/stability.csv" scheme upwind verdict)" = neutral ] || fail "upwind is not neutral at c = 1"
    grep -q -E '^leapfrog +weakly unstable +1 ' "$scratch/stdout" || fail "the console's leapfrog line: $(grep '^leapfrog' "$scratch/stdout")"
    ;;
stability-above-one)
    # Past c = 1: upwind |1 - 2c| and leapfrog c + sqrt(c^2 - 1). The sine of
    # m = 10 points grows by upwind's |G(2 pi / m)| = sqrt(1 - 2c(1 - c)(1 - cos 2 pi / m))
    # a step.
    run_lab stability --schemes upwind,leapfrog --courant 1.5 --wavelength-points 10 --results-dir "$results"
    expect_status $? 0
    dispersion=$results/dispersion.csv
    [ "$(csv_field "$dispersion" scheme upwind wavelength_points)" = 10 ] || fail "the sine is not of m = 10 points"
    steps=$(csv_field "$dispersion" scheme upwind steps)
    grown=$(python3 -c "import math, sys; c = 1.5; n = int(sys.argv[1]); g = math.sqrt(1 - 2 * c * (1 - c) * (1 - math.cos(2 * math.pi / 10))); print(repr(g ** n))" "$steps")
    expect_near "upwind's theta" "$(csv_field "$dispersion" scheme upwind theta)" 0.6283185307179586 1e-15
    for column in amplitude_exact amplitude_measured; do
        expect_near "upwind's $column after $steps steps" "$(csv_field "$dispersion" scheme upwind $column)" "$grown" \
            "$(python3 -c "import sys; print(1e-9 * float(sys.argv[1]))" "$grown")"
    done
    expect_near "upwind's largest |G|" "$(csv_field "$results/stability.csv" scheme upwind largest_amplification)" 2 1e-14
    expect_near "leapfrog's largest |G|" "$(csv_field "$results/stability.csv" scheme leapfrog largest_amplification)" \
        2.618033988749895 1e-14
    [ "$(awk -F, 'NR > 1' "$results/stability.csv" | wc -l)" -eq 2 ] || fail "not just the two schemes asked for"
    ;;
warning)
    # Once per unstable scheme, on stderr, and the run goes on.
    run_lab compare --schemes ftcs,upwind,ftcs --courant 0.8 --points 40 --until 0.2 --results-dir "$results"
    expect_status $? 0
    [ "$(cat "$scratch/stderr")" = "advect_lab: warning: ftcs is unstable at c = 0.8: a mode grows by up to 1.280625 per step" ] ||
        fail "compare's stderr: $(cat "$scratch/stderr")"
    [ -s "$results/comparison.csv" ] || fail "compare did not go on"
    run_lab programs --results-dir "$results/programs"
    expect_status $? 0
    [ "$(grep -c warning "$scratch/stderr")" -eq 1 ] || fail "programs warns other than once: $(cat "$scratch/stderr")"
    grep -q -x -F "advect_lab: warning: ftcs is unstable at c = 0.1: a mode grows by up to 1.004988 per step" "$scratch/stderr" ||
        fail "programs' stderr: $(cat "$scratch/stderr")"
    # A stable run is not warned about.
    run_lab compare --schemes upwind,leapfrog --courant 1 --points 40 --until 0.2 --results-dir "$results"
    expect_status $? 0
    ! grep -q warning "$scratch/stderr" || fail "a stable run is warned about: $(cat "$scratch/stderr")"
    ;;
convergence-orders)
    # The default study: sine, periodic, c = 0.8, T = 1, J = 40 .. 2560.
    command -v gnuplot >/dev/null || { echo "gnuplot is not installed; skipped"; exit 77; }
    run_lab convergence --results-dir "$results"
    expect_status $? 0
    csv=$results/convergence.csv
    expect_header "$csv" scheme,points,grid_spacing,courant_number,steps,end_time,status,l1_error,l2_error,largest_error,l1_order,l2_order,largest_order
    expect_catalogue_schemes "$csv"
    # Every grid reaches T = 1 in N = 1.25 J steps.
    csv_awk '$col["steps"] != $col["points"] * 5 / 4 { exit 1 }' "$csv" || fail "a grid does not take 1.25 J steps"
    finest_order() { csv_awk -v s="$1" '$col["scheme"] == s && $col["points"] == 2560 { print $col["l2_order"] }' "$csv"; }
    for row in upwind:1 lax-friedrichs:1 leapfrog:2 rhombus:2 lax-wendroff:2 maccormack:2 beam-warming:2 fromm:2; do
        scheme=${row%:*}
        expect_near "$scheme's L2 order on the finest pair" "$(finest_order "$scheme")" "${row#*:}" 0.05
    done
    # WENO5's fifth-order space error is bounded by its Runge-Kutta step's
    # third-order time error at a fixed c. MPDATA's correction fails near the
    # sine's zeros, where the variable-sign form divides by a sum near 0: there
    # it is first order.
    expect_at_least "WENO5's L2 order on the finest pair" "$(finest_order weno5)" 2.9
    expect_near "MPDATA's L2 order on the sine" "$(finest_order mpdata)" 1 0.1
    # FTCS's round-off grows by 1.28 per step: its finest runs diverge and
    # have no orders.
    csv_awk '$col["scheme"] == "ftcs" && $col["points"] == 2560 && $col["status"] == "diverged" && $col["l2_error"] == "" &&
        $col["l2_order"] == "" { found = 1 } END { exit !found }' "$csv" ||
        fail "FTCS on J = 2560 is not reported as diverged with empty cells"
    grep -q -E '^FTCS .*diverged on J = .*2560$' "$scratch/stdout" || fail "the console does not say FTCS diverged"
    ! grep -q -i -E '(^|,)-?(nan|inf)' "$csv" || fail "convergence.csv holds NaN or inf"
    expect_complete_png "$results/figures/convergence.png"
    grep -q "slope 1" "$results/figures.gp" && grep -q "slope 2" "$results/figures.gp" || fail "no reference slopes"
    # Each grid on which a scheme's error lies above the figure's top is
    # named in its title, so that no curve leaves it unsaid.
    top=$(sed -n 's/^set yrange \[\*:\(.*\)\]$/\1/p' "$results/figures.gp")
    above=$(csv_awk -v top="$top" '$col["l2_error"] != "" && $col["l2_error"] + 0 > top + 0 {
        grids[$col["scheme"]] = grids[$col["scheme"]] (grids[$col["scheme"]] == "" ? "" : ", ") $col["points"] }
        END { for (s in grids) print s ":" grids[s] }' "$csv")
    [ "$above" = "ftcs:160, 320, 640, 1280" ] || fail "the errors above the top ($top) are $above, expected FTCS's from J = 160"
    grep -q -F "'above the top: FTCS on J = 160, 320, 640, 1280'" "$results/figures.gp" ||
        fail "the title does not say where FTCS leaves the top: $(grep 'set title' "$results/figures.gp")"
    ;;
convergence-orders-away-from-the-time-error)
    # MPDATA on a profile that keeps away from 0 is second order.
    run_lab convergence --schemes mpdata --profile '2+sin(2*_pi*x)' --results-dir "$results/positive"
    expect_status $? 0
    order=$(csv_awk '$col["points"] == 2560 { print $col["l2_order"] }' "$results/positive/convergence.csv")
    expect_near "MPDATA's L2 order on 2 + sine" "$order" 2 0.05
    # A third pass corrects the second pass's own diffusion: the error falls,
    # the order stays, and the tables say how many passes ran.
    two=$(csv_awk '$col["points"] == 2560 { print $col["l2_error"] }' "$results/positive/convergence.csv")
    run_lab convergence --schemes mpdata --mpdata-passes 3 --profile '2+sin(2*_pi*x)' --results-dir "$results/three"
    expect_status $? 0
    three=$(csv_awk '$col["points"] == 2560 { print $col["l2_error"] }' "$results/three/convergence.csv")
    python3 -c "import sys; sys.exit(0 if float(sys.argv[2]) < 0.8 * float(sys.argv[1]) else 1)" "$two" "$three" ||
        fail "MPDATA's L2 error with three passes, $three, is not below two passes', $two"
    grep -q '^MPDATA, 3 passes  *2\.0' "$scratch/stdout" || fail "the console does not name the three passes: $(cat "$scratch/stdout")"
    # At c = 0.1 the time error, of order c^3 dx^3, stays below WENO5's space
    # error, of order dx^5, on J = 40 to 160; past that it takes over.
    run_lab convergence --schemes weno5 --courant 0.1 --points 40 --refinements 3 --results-dir "$results/small-c"
    expect_status $? 0
    csv=$results/small-c/convergence.csv
    for points in 80 160; do
        order=$(csv_awk -v j=$points '$col["points"] == j { print $col["l2_order"] }' "$csv")
        expect_at_least "WENO5's L2 order from J = $((points / 2)) to $points at c = 0.1" "$order" 4.5
    done
    ;;
convergence-threads)
    # The same bytes on one thread as on all cores.
    # The default study: every scheme on seven grids, all marching at once.
    mkdir -p "$results/one" "$results/all"
    (cd "$results/one" && ADVECT_LAB_THREADS=1 run_lab convergence --results-dir .)
    expect_status $? 0
    cp "$scratch/stdout" "$scratch/one_stdout"
    (cd "$results/all" && run_lab convergence --results-dir .)
    expect_status $? 0
    cmp -s "$scratch/one_stdout" "$scratch/stdout" || fail "the console differs between one thread and all"
    for file in convergence.csv data/convergence_l2.csv figures.gp; do
        cmp -s "$results/one/$file" "$results/all/$file" || fail "$file differs between one thread and all"
    done
    ;;
stability-threads)
    # The diagram's c and the dispersion figure's runs go in parallel: the
    # same bytes on one thread as on all cores.
    mkdir -p "$results/one" "$results/all"
    (cd "$results/one" && ADVECT_LAB_THREADS=1 run_lab stability --schemes upwind,leapfrog,lax-wendroff --results-dir .)
    expect_status $? 0
    cp "$scratch/stdout" "$scratch/one_stdout"
    (cd "$results/all" && run_lab stability --schemes upwind,leapfrog,lax-wendroff --results-dir .)
    expect_status $? 0
    cmp -s "$scratch/one_stdout" "$scratch/stdout" || fail "the console differs between one thread and all"
    for file in stability.csv dispersion.csv data/stability_diagram.csv data/dispersion_measured.csv; do
        cmp -s "$results/one/$file" "$results/all/$file" || fail "$file differs between one thread and all"
    done
    ;;
convergence-whole-steps)
    # At c = 0.7, T = 1 is no whole number of steps on J = 40: the user is told.
    run_lab convergence --courant 0.7 --refinements 2 --schemes upwind --results-dir "$results"
    expect_status $? 0
    grep -q -F "advect_lab: note: on J = 40, T = 1 is not a whole number of steps" "$scratch/stderr" ||
        fail "no note of the end time: $(cat "$scratch/stderr")"
    ;;
bad-input)
    while IFS='|' read -r variable arguments message; do
        [ -z "$arguments" ] && continue
        # shellcheck disable=SC2086
        (cd "$scratch" && env $variable "$lab" $arguments) >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
        [ $status -eq 2 ] || fail "'$variable $arguments' exits $status, expected 2 ($(cat "$scratch/stderr"))"
        grep -q -F -- "$message" "$scratch/stderr" || fail "'$arguments' says '$(cat "$scratch/stderr")', expected '$message'"
        [ ! -s "$scratch/stdout" ] || fail "'$arguments' printed on stdout"
        [ -z "$(find "$scratch" -name '*.csv' -o -name '.advect_lab*')" ] || fail "'$arguments' wrote files"
    done <<'TABLE'
X=1|stability --courant 0|--courant
X=1|stability --courant 11|--courant
X=1|stability --schemes upwind,nonsense|unknown scheme 'nonsense'
X=1|convergence --mpdata-passes 1|--mpdata-passes
X=1|stability --wavelength-points 30|--wavelength-points: m = 30 does not divide J = 100
X=1|stability --wavelength-points 2|--wavelength-points
X=1|stability --points 3|--points
X=1|stability --until 1e300|--until
X=1|stability --speed 0|--speed
X=1|convergence --refinements 1|--refinements
X=1|convergence --refinements 13|--refinements
X=1|convergence --points 3|--points
X=1|convergence --points 100000000 --refinements 2|--refinements: the finest grid
X=1|convergence --outputs 4|--outputs
X=1|convergence --until 0|--until
X=1|convergence --refinements 13|--refinements: '13' is not a whole number with 2 <= K <= 12
X=1|stability --wavelength-points 2.5|--wavelength-points: '2.5' is not a whole number with 3 <= M <= 100000000
X=1|stability --time-integrator rk5|--time-integrator: unknown time integrator 'rk5'; the integrators are ssp-rk3 or rk4
X=1|convergence --weno-epsilon 0|--weno-epsilon
X=1|convergence --time-step-exponent 0|--time-step-exponent
X=1|convergence --time-step-exponent 0.2|--time-step-exponent: on the finest grid, J = 2560
X=1|convergence --inflow sin(t)|--inflow: 'sin(t)' cannot enter: the periodic boundary has no inflow edge
X=1|convergence --boundary inflow --inflow sin(x)|--inflow: unknown name "x" at position 4 in 'sin(x)': an inflow is an expression in t
X=1|convergence --boundary inflow --inflow 1/(t-0.5)|--inflow: the integral of '1/(t-0.5)' up to t = 1 cannot be brought within 1e-10
ADVECT_LAB_THREADS=0|convergence|ADVECT_LAB_THREADS
ADVECT_LAB_THREADS=1e9|compare --schemes upwind|ADVECT_LAB_THREADS: '1e9' is not a whole number with 1 <= N <= 1024
ADVECT_LAB_THREADS=two|stability|ADVECT_LAB_THREADS: 'two' is not a number written in decimal
ADVECT_LAB_GNUPLOT_TIMEOUT=abc|stability|ADVECT_LAB_GNUPLOT_TIMEOUT: 'abc' is not a number written in decimal
ADVECT_LAB_PROGRESS_AFTER=-1|convergence|ADVECT_LAB_PROGRESS_AFTER: '-1' is not a number with S >= 0
ADVECT_LAB_ISA=sse5|stability|ADVECT_LAB_ISA: 'sse5' names no instruction set
TABLE
    ;;
help)
    run_lab stability --help
    expect_status $? 0
    for word in stability.csv amplification.csv stability_diagram.png 1e-12 dispersion.csv dispersion.png mu2 \
        --wavelength-points "weakly unstable"; do
        grep -q -F -- "$word" "$scratch/stdout" || fail "stability --help does not mention $word"
    done
    run_lab convergence --help
    expect_status $? 0
    for word in convergence.csv convergence.png --refinements ADVECT_LAB_THREADS "J0 = 40"; do
        grep -q -F -- "$word" "$scratch/stdout" || fail "convergence --help does not mention $word"
    done
    ! grep -q -F -- "--outputs" "$scratch/stdout" || fail "convergence --help offers --outputs"
    ;;
*)
    fail "unknown scenario"
    ;;
esac
exit 0
