#!/usr/bin/env bash
# Builds Quivex twice (optimised, then with AddressSanitizer and UndefinedBehaviorSanitizer),
# runs the whole suite on each build, then each fuzzer for a while. Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-build-deps.sh cmake g++ ninja-build pkg-config libgtest-dev libbenchmark-dev \
    libvterm-dev libtelnet-dev libsqlite3-dev clang libclang-rt-14-dev clang-format git \
    inetutils-telnetd inetutils-telnet faketime libfaketime

# The code follows .clang-format.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# The machine's cores, at most 8: it is shared.
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DQUIVEX_WERROR=ON -DQUIVEX_TESTS=ON "$@"
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIVEX_BENCH=ON
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQUIVEX_SANITIZE=ON -DQUIVEX_BENCH=OFF

# Each libFuzzer target for a bounded time on its seed corpus, with ASan and UBSan.
fuzz/run-fuzzers.sh 20
