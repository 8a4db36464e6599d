#!/usr/bin/env bash
# Builds every test suite with ThreadSanitizer (preset "tsan": Debug, -fsanitize=thread, no
# ASan/UBSan) and runs them. Reports inside Qt are suppressed where tests/tsan.supp can name the
# Qt function they lie in; any other report fails its suite (docs/architecture.md, ThreadSanitizer).
# KZ_TEST_DIRS (e.g. "hostcomm;shell") limits the suites built.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan -DKZ_TEST_DIRS="${KZ_TEST_DIRS:-}"
cmake --build --preset tsan -j "${KZ_JOBS:-3}"
ctest --preset tsan
