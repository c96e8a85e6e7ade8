# shellcheck shell=bash
# Debian packages each make target and build tree needs, and helpers to find the missing ones.
# Sourced by scripts/check.sh, scripts/demo.sh, scripts/bench.sh, scripts/bench_calc.sh,
# scripts/bench_windows.sh, scripts/dist.sh, scripts/fuzz.sh and scripts/powercheck.sh; each asks
# packages_for for what its target needs and nothing more (make powercheck, say, installs no
# office, and make dist no Wine).

# What every tree builds with: CMake (3.25 or later, as Debian 12 has), g++, Debian's Python 3,
# which writes the packages' READMEs and runs the checks of the VBA modules and the release
# packages, and GoogleTest's sources, which the tests build with.
packages_build="cmake make g++ python3"
packages_common="$packages_build googletest"
# The power's check against MPFR (power_mpfr_test, make powercheck), and mpmath, with which
# scripts/power_bounds.py re-derives the power's stated error bounds.
packages_mpfr="libmpfr-dev python3-mpmath"
# The build trees make check tests, in this order (CMake presets of the same names): the three
# deliverable trees, then the native libraries under AddressSanitizer with UndefinedBehaviorSanitizer,
# under ThreadSanitizer, and fuzzed with libFuzzer; wasm32 is the Excel add-in over the WebAssembly
# module, tested in Node and Chromium.
# shellcheck disable=SC2034 # read by the scripts that source this file
check_targets="native win32 win64 wasm32 native-asan native-tsan native-fuzz"
# The trees make check only compiles: the AVX-512 kernels, natively and for 32-bit Windows (the
# presets of the same names build the solve library alone), so that they stay buildable on a
# build machine without AVX-512, whose own trees leave them out.
# shellcheck disable=SC2034 # read by the scripts that source this file
compile_targets="native-avx512 win32-avx512"
# The format check.
packages_format="clang-format"
# The linters of what is not C++: the Python, the shell scripts, the CMake files.
packages_lint="pyflakes3 shellcheck cmake-format"
# The benchmarks only: Google Benchmark, and LAPACKE on OpenBLAS as the reference solver.
packages_bench="libbenchmark-dev liblapacke-dev libopenblas-dev"
# The Calc extension and its test in a real headless Calc (native only): the SDK that compiles
# the extension's C++ component, expat, which reads the parts of a saved workbook (the office
# itself runs on it), the office, and Python-UNO, which only the tests need (they drive the
# office over a pipe), with msoffcrypto-tool, with which the Calc test decrypts a workbook the
# extension saved encrypted; the extension itself needs no Python. The VBA modules' run test
# also needs the office's Python script provider, through which its Basic calls the libraries.
packages_calc="libreoffice-calc-nogui python3-uno python3-msoffcrypto-tool libreoffice-dev"
packages_calc="$packages_calc libreoffice-script-provider-python libexpat1-dev"
# QEMU's user-mode emulator, under which the native tree's solve tests run on processor models
# without the wider vector units (native only).
packages_emulator="qemu-user"
# The fuzzing tree: clang, with libFuzzer and the sanitizer run-times (GCC's own sanitizer
# run-times come with g++).
packages_fuzz="clang libclang-rt-dev"
# Each Windows tree also builds a DLL with the other bitness's compiler (what the loader must
# refuse) and reads PE files (version resources, the release zip) with python3-pefile.
packages_win32="g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 python3-pefile"
packages_win64="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 python3-pefile"

# The WebAssembly module (Clang 14, wasm-ld, the WASI C and C++ libraries and compiler-rt's
# builtins for wasm32) and the Excel add-in's tests and benchmark: Node with npm, which installs
# the pinned packages, and Chromium.
packages_wasm32_build="clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32"
packages_wasm32="$packages_wasm32_build nodejs npm chromium"

# make dist builds its own trees without tests or benchmarks: the compilers, the SDK of the
# Calc extension (which brings the office's type libraries) and the WebAssembly tool chain; no
# Wine, no GoogleTest, no Node or Chromium.
packages_dist="$packages_build libreoffice-dev g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix $packages_wasm32_build"

# make screenshot (never make check): a virtual X display, the keystrokes into the dialog and the
# grabbing of its window, besides the native tree and its Calc extension.
packages_screenshot="xvfb xdotool python3-pil"

# packages_for TARGET: every package TARGET needs: a build tree (a check or compile target), or
# demo, dist, screenshot, bench, powercheck, format or lint.
packages_for() {
    case "$1" in
        demo) echo "$packages_common" ;;
        dist) echo "$packages_dist" ;;
        screenshot) echo "$packages_common $packages_calc $packages_screenshot" ;;
        native) echo "$packages_common $packages_mpfr $packages_calc $packages_emulator" ;;
        win32) echo "$packages_common $packages_win32" ;;
        win64) echo "$packages_common $packages_win64" ;;
        native-asan) echo "$packages_common $packages_mpfr" ;;
        wasm32) echo "$packages_common $packages_wasm32" ;;
        native-tsan) echo "$packages_common" ;;
        native-fuzz) echo "$packages_common $packages_fuzz" ;;
        native-avx512) echo "$packages_common" ;;
        win32-avx512) echo "$packages_common g++-mingw-w64-i686-posix" ;;
        bench) echo "$packages_common $packages_mpfr $packages_bench" ;;
        powercheck) echo "$packages_common $packages_mpfr" ;;
        format) echo "$packages_format" ;;
        lint) echo "$packages_lint" ;;
    esac
}

# is_installed PACKAGE: installed itself, or provided by an installed package (a Node.js
# package that brings its own npm provides npm).
is_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ] ||
        dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
        grep -Eq "^ii \|(.*, )?$1( \([^)]*\))?(,|$)"
}

# missing_packages PACKAGE…: those of the packages that are not installed.
missing_packages() {
    local package missing=""
    for package in "$@"; do
        is_installed "$package" || missing="$missing $package"
    done
    echo "${missing# }"
}

# install_command PACKAGE…: the commands a root user runs to install the packages.
install_command() {
    local prefix=""
    case " $* " in *":i386 "*) prefix="dpkg --add-architecture i386 && " ;; esac
    echo "${prefix}apt-get update && apt-get install -y $*"
}

# ensure_packages PACKAGE…: installs the missing ones when running as root on Debian;
# otherwise says what is missing and how to install it. Fails when something stays missing.
ensure_packages() {
    local missing missing_list
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    read -ra missing_list <<<"$missing"
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "Missing packages: $missing"
        echo "Installing them (as root): $(install_command "${missing_list[@]}")"
        case " $missing " in
            *":i386 "*) dpkg --add-architecture i386 ;;
        esac
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq &&
            DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing_list[@]}" \
                >/dev/null || return 1
        missing=$(missing_packages "$@")
        [ -z "$missing" ] && return 0
    fi
    echo "Missing packages: $missing"
    read -ra missing_list <<<"$missing"
    echo "Install them as root with: $(install_command "${missing_list[@]}")"
    return 1
}
