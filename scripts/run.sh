#!/usr/bin/env bash
# Installs what is needed, builds the release configuration and starts the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exec ./build/release/KOVAZORA "$@"
