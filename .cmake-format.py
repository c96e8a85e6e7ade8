# Settings of cmake-lint (Debian's cmake-format), which make lint and make check run on every
# CMake file of the tree. Only what differs from its defaults, each for the tree's own habits.

# The tree's line width, as for the C++ (.clang-format) and the .editorconfig.
line_width = 100
tab_size = 2

# C0111: the tree documents each function in the comment above it (ck_add_gtest, …), not in a
# comment inside its body, which is where cmake-lint looks.
# C0113: a custom command's COMMENT is only what make prints while it runs; the commands that
# need saying say it, the quick copies do not.
# E1120, E1126: cmake-format 0.6.13 knows neither file(CONFIGURE …) (CMake 3.18) nor
# foreach(<variable> RANGE <stop>) with one bound, and flags both though CMake takes them.
disabled_codes = ["C0111", "C0113", "E1120", "E1126"]

# Variables: lower case with underscores for the tree's own, CK_ and upper case for cache
# variables and for those a configure_file template reads (CONTRIBUTING's naming rules).
local_var_pattern = "[a-z][a-z0-9_]*|CK_[A-Z0-9_]+"
# A loop variable may be one letter, as in the C++ (i, j, f).
argument_var_pattern = "[a-z][a-z0-9_]*"
private_var_pattern = "[a-z][a-z0-9_]*|_[a-z0-9_]+"
public_var_pattern = "[A-Z][A-Z0-9_]*|[a-z][a-z0-9_]*"
internal_var_pattern = "CK_[A-Z0-9_]+|_[A-Z0-9_]+"
