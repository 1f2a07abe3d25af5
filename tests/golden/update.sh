#!/usr/bin/env bash
# Rewrites the expected files of every golden case from a one-thread run of the
# built Pelorin, then shows what changed. Review the diff before committing it:
# the golden files are the record of what the program is meant to do.
#   tests/golden/update.sh [build directory, default build/test]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
cmake --build "$build" --target golden_tests Pelorin
PELORINE_UPDATE_GOLDEN=1 "$build/tests/golden/golden_tests" --gtest_filter='Cases/GoldenTest.*'
git status --short -- tests/golden
git diff --stat -- tests/golden
