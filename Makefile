# cellkits: the two commands of the Quick start, the benchmarks and the release packages.

.PHONY: demo check bench bench-calc bench-windows fuzz powercheck dist docs screenshot format format-check lint clean

# The scripts run make themselves; keep their output free of sub-make chatter.
MAKEFLAGS += --no-print-directory

demo:   ## build the native tree and run every console program
	@scripts/demo.sh

check:  ## install what the tests need, check the format, lint, build every tree (native, win32, win64, sanitizers, fuzzing), run every test
	@scripts/check.sh

bench:  ## build the native Release tree and run the benchmarks
	@scripts/bench.sh

# The Calc benchmark's rounds, and which workloads it times (all when empty), e.g.
# make bench-calc CALC_ROUNDS=9 CALC_WORKLOADS=powers,systems.
CALC_ROUNDS ?= 5
CALC_WORKLOADS ?=

bench-calc: ## time the Calc extension's functions beside Calc's own and the floor, in a headless Calc
	@scripts/bench_calc.sh $(CALC_ROUNDS) $(CALC_WORKLOADS)

bench-windows: ## build win32 and win64 and time the 3 x 4 solve there, under Wine
	@scripts/bench_windows.sh

# How long make fuzz runs, in seconds: make fuzz FUZZ_SECONDS=3600.
FUZZ_SECONDS ?= 600

fuzz:   ## fuzz every export for FUZZ_SECONDS seconds (all fuzz targets at once)
	@scripts/fuzz.sh $(FUZZ_SECONDS)

powercheck: ## re-derive the power's stated error bounds, then compare it with MPFR on 10^8 random pairs
	@scripts/powercheck.sh

# Where the Excel add-in's files will be served from, for its manifest: make dist
# ADDIN_URL=https://addins.example.org/cellkits (default https://localhost:3000).
ADDIN_URL ?=
export ADDIN_URL

dist:   ## build native, win32, win64 and wasm32 and write the release packages into dist/
	@scripts/dist.sh

docs:   ## rewrite the tables of docs/functions.md and docs/c-api.md and docs/matrix_layout.svg from the tree's lists
	@scripts/user_texts.py reference
	@scripts/matrix_layout.py

screenshot: ## take docs/calc_insert_function.png from a real Calc on a virtual X display (Xvfb)
	@scripts/calc_screenshot.sh

format: ## format every C++ file with .clang-format
	@scripts/format.sh apply

format-check: ## list the C++ files that are not formatted, and fail if any
	@scripts/format.sh check

lint:   ## lint the Python (pyflakes3), the shell scripts (shellcheck) and the CMake files (cmake-lint)
	@scripts/lint.sh

clean:
	rm -rf build dist
