#!/usr/bin/env bash
# Builds Quivex and starts a local session on the demo board, as the sysop would at the board's
# own keyboard. Installs what the build needs when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

# The door and the users tool need a compiler, CMake, libtelnet and SQLite, nothing else.
tools/install-build-deps.sh cmake make g++ pkg-config libtelnet-dev libsqlite3-dev

cmake -S . -B build
cmake --build build -j "$(($(nproc) < 8 ? $(nproc) : 8))" --target quivex quivex-users

exec tools/demo-session.sh build/quivex build/quivex-users build/demo-board
