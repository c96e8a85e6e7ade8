# Debian packages each build tree needs, and helpers to find the missing ones.
# Sourced by scripts/check.sh, scripts/bench.sh, scripts/dist.sh and scripts/fuzz.sh.

# Debian's Python 3 runs the checks of the VBA modules and of the release packages.
packages_common="cmake make g++ googletest python3"
# The native tree also checks the power against MPFR.
packages_native="libmpfr-dev"
# The build trees make check tests, in this order (CMake presets of the same names): the three
# deliverable trees, then the native libraries under AddressSanitizer with UndefinedBehaviorSanitizer,
# under ThreadSanitizer, and fuzzed with libFuzzer.
check_targets="native win32 win64 native-asan native-tsan native-fuzz"
# The format check.
packages_format="clang-format"
# The benchmarks only: Google Benchmark, and LAPACKE on OpenBLAS as the reference solver.
packages_bench="libbenchmark-dev liblapacke-dev libopenblas-dev"
# The Calc extension and its test in a real headless Calc (native only): the SDK that compiles
# the extension's C++ component, the office, and Python-UNO, which only the test needs (it
# drives the office over a pipe); the extension itself needs no Python.
packages_calc="libreoffice-calc-nogui python3-uno libreoffice-dev"
# The fuzzing tree: clang, with libFuzzer and the sanitizer run-times (GCC's own sanitizer
# run-times come with g++).
packages_fuzz="clang libclang-rt-dev"
# Each Windows tree also builds a DLL with the other bitness's compiler (what the loader must
# refuse) and reads PE files (version resources, the release zip) with python3-pefile.
packages_win32="g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 python3-pefile"
packages_win64="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 python3-pefile"

# packages_for TARGET: every package the tree TARGET needs (a check target, bench or format).
packages_for() {
    case "$1" in
        native) echo "$packages_common $packages_native $packages_calc" ;;
        format) echo "$packages_format" ;;
        bench) echo "$packages_common $packages_native $packages_bench" ;;
        win32) echo "$packages_common $packages_win32" ;;
        win64) echo "$packages_common $packages_win64" ;;
        native-asan) echo "$packages_common $packages_native" ;;
        native-tsan) echo "$packages_common" ;;
        native-fuzz) echo "$packages_common $packages_fuzz" ;;
    esac
}

is_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]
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
    local missing
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "Installing: $missing"
        case " $missing " in
            *":i386 "*) dpkg --add-architecture i386 ;;
        esac
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq &&
            DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq $missing \
                >/dev/null || return 1
        missing=$(missing_packages "$@")
        [ -z "$missing" ] && return 0
    fi
    echo "Missing packages: $missing"
    echo "Install them as root with: $(install_command $missing)"
    return 1
}
