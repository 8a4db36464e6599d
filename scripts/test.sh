#!/usr/bin/env bash
# Installs what is needed, builds the test configuration (ASan + UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset test
cmake --build --preset test
# Each library includes only what it links, and links only what its subsystem needs.
python3 scripts/check-layers.py build/test
export QT_QPA_PLATFORM=offscreen
# Every test process keeps to a home and folders of its own: run them with an empty home, which
# must stay empty, and nothing may appear in the source tree outside build/.
probe_home="$(mktemp -d)"
HOME="$probe_home" ctest --preset test
if [ -n "$(ls -A "$probe_home")" ]; then
  echo "the tests wrote into the home:" >&2
  find "$probe_home" -mindepth 1 | head -20 >&2
  exit 1
fi
rmdir "$probe_home"
if git rev-parse --git-dir >/dev/null 2>&1; then
  strays="$(git status --porcelain --untracked-files=all --ignored | grep -E '^(\?\?|!!) ' | grep -v -E '^(\?\?|!!) (build/|\.cache/)' || true)"
  if [ -n "$strays" ]; then
    echo "the tests left files in the source tree:" >&2
    echo "$strays" >&2
    exit 1
  fi
fi
# The fuzz targets' entry points ran above over their seeds and fixed mutations (fuzz_replay_*).
# The coverage-guided fuzzer needs a second, clang build of the program: it runs when asked,
# KZ_FUZZ_SECONDS=<seconds per target> bash scripts/test.sh (or scripts/fuzz.sh alone).
if [ "${KZ_FUZZ_SECONDS:-0}" -gt 0 ]; then bash scripts/fuzz.sh; fi
