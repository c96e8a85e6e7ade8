# cellkits: the two commands of the Quick start, the benchmarks and the release packages.

.PHONY: demo check bench powercheck dist format format-check clean

# The scripts run make themselves; keep their output free of sub-make chatter.
MAKEFLAGS += --no-print-directory

demo:   ## build the native tree and run every console program
	@scripts/demo.sh

check:  ## install what the tests need, build native, win32 and win64, run every test
	@scripts/check.sh

bench:  ## build the native Release tree and run the benchmarks
	@scripts/bench.sh

powercheck: ## compare cellkits::Power with MPFR on 10^8 random pairs; prints the misrounded count
	@scripts/powercheck.sh

dist:   ## build native, win32 and win64 and write the release packages into dist/
	@scripts/dist.sh

format: ## format every C++ file with .clang-format
	@scripts/format.sh apply

format-check: ## list the C++ files that are not formatted, and fail if any
	@scripts/format.sh check

clean:
	rm -rf build dist
