#!/usr/bin/env bash
# Builds GMP, MPFR, muparser and GSL for WebAssembly from Debian's source
# packages into PREFIX, with WORK for the sources and the build trees. The
# source packages are fetched with a private apt state under WORK, from this
# machine's own Debian mirrors taken as deb-src, so nothing system-wide
# changes and no root is needed. Each library built leaves a stamp in PREFIX
# naming its source version, and is not built again; the stamp .built-from
# lists them all once every one is there. A SOURCE=VERSION argument asks for
# that version of a source package; where the archive no longer has it, its
# newest is built, and the stamp says which.
#
# usage: build_wasm_libraries.sh WORK PREFIX [SOURCE=VERSION...]
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 WORK PREFIX [SOURCE=VERSION...]" >&2
    exit 2
fi
mkdir -p "$1" "$2"
work=$(cd "$1" && pwd)
prefix=$(cd "$2" && pwd)
shift 2
declare -A asked_version=()
for source in "$@"; do
    asked_version[${source%%=*}]=${source#*=}
done
stamp="$prefix/.built-from"
all_packages=(gmp mpfr4 muparser gsl)
packages=()
for package in "${all_packages[@]}"; do
    [[ -f "$prefix/.built-$package" ]] || packages+=("$package")
done
if ((${#packages[@]} == 0)); then
    cat "$prefix"/.built-gmp "$prefix"/.built-mpfr4 "$prefix"/.built-muparser "$prefix"/.built-gsl >"$stamp"
    exit 0
fi
rm -f "$stamp"
wanted() {
    [[ " ${packages[*]} " == *" $1 "* ]]
}
built() {
    basename "$(ls "$sources/$1"_*.dsc)" .dsc >"$prefix/.built-$1"
}
for tool in emconfigure emmake emcmake apt-get dpkg-source make; do
    command -v "$tool" >/dev/null || { echo "$0: $tool not found (Debian: emscripten, dpkg-dev, make)" >&2; exit 1; }
done
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
# emcc's JavaScript passes need Debian's node modules (acorn).
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# deb-src twins of the machine's deb entries, in both of apt's formats.
apt_dir="$work/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/archives/partial"
for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] && sed 's/^Types:.*$/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done
if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/sources.list.d/sources.list.list"
fi
apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir" -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=$(id -un)")
apt-get "${apt_options[@]}" -qq update
sources="$work/sources"
rm -rf "$sources"
mkdir -p "$sources"
for package in "${packages[@]}"; do
    version=${asked_version[$package]:-}
    if [[ -n $version ]] && (cd "$sources" && apt-get "${apt_options[@]}" -qq source --download-only "$package=$version" 2>/dev/null); then
        continue
    fi
    [[ -n $version ]] && echo "$0: the archive no longer has $package $version: building its newest" >&2
    (cd "$sources" && apt-get "${apt_options[@]}" -qq source --download-only "$package")
done

unpack() {
    local dsc
    dsc=$(ls "$sources/$1"_*.dsc)
    rm -rf "$sources/$1"
    dpkg-source --no-check -x "$dsc" "$sources/$1" >/dev/null
    echo "$sources/$1"
}

# Integer and correctly rounded arithmetic has no floating-point rounding of
# its own to keep, but the flags are the lab's all the same; muparser reports
# a bad expression by an exception, which the lab catches.
export CFLAGS="-O2 -ffp-contract=off"
export CXXFLAGS="-O2 -ffp-contract=off -fexceptions"

# Each step's output goes to its log beside the sources, shown on failure.
logged() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { tail -n 30 "$log" >&2; echo "$0: failed: $* (log: $log)" >&2; return 1; }
}

if wanted gmp; then
    gmp=$(unpack gmp)
    # Debian's source leaves out the manual, which configure still lists.
    if [[ ! -f "$gmp/doc/Makefile.in" ]]; then
        mkdir -p "$gmp/doc"
        printf 'all:\ninstall:\nclean:\ndistclean:\ncheck:\n.PHONY: all install clean distclean check\n' >"$gmp/doc/Makefile.in"
    fi
    (cd "$gmp" && logged configure.log emconfigure ./configure --host=none --disable-assembly --disable-shared \
        --enable-static --prefix="$prefix" && logged make.log emmake make -j"$jobs" \
        && logged install.log emmake make install)
    built gmp
fi

if wanted mpfr4; then
    mpfr=$(unpack mpfr4)
    (cd "$mpfr" && logged configure.log emconfigure ./configure --host=none --disable-shared --enable-static \
        --prefix="$prefix" --with-gmp="$prefix" && logged make.log emmake make -C src -j"$jobs" \
        && logged install.log emmake make -C src install)
    built mpfr4
fi

if wanted muparser; then
    muparser=$(unpack muparser)
    (cd "$muparser" && logged configure.log emcmake cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_SHARED_LIBS=OFF -DENABLE_OPENMP=OFF -DENABLE_SAMPLES=OFF -DENABLE_WIDE_CHAR=OFF \
        -DCMAKE_INSTALL_PREFIX="$prefix" && logged make.log cmake --build build -j"$jobs" \
        && logged install.log cmake --install build)
    built muparser
fi

# GSL: the library and its CBLAS.
if wanted gsl; then
    gsl=$(unpack gsl)
    # Debian's source leaves out the manual's sources, which the build still
    # lists: the manual's directory is left with a Makefile that does nothing.
    (cd "$gsl" && logged configure.log emconfigure ./configure --host=none --disable-shared --enable-static \
        --prefix="$prefix" \
        && printf 'all:\ninstall:\nclean:\ndistclean:\ncheck:\n.PHONY: all install clean distclean check\n' >doc/Makefile \
        && logged make.log emmake make -j"$jobs" && logged install.log emmake make install)
    built gsl
fi

cat "$prefix"/.built-gmp "$prefix"/.built-mpfr4 "$prefix"/.built-muparser "$prefix"/.built-gsl >"$stamp"
# The sources and the build trees are not needed once the libraries are in
# the prefix, which is all the lab's build reads.
rm -rf "$sources"
