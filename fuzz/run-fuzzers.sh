#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs each for SECONDS (default 20) on a
# copy of its seed corpus. Exits non-zero when any target finds a crash, a leak or a time-out;
# what it found is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
targets=(text_reads drop_file tribbs_sys door32_sys door_sys dorinfo_def chain_txt user_record query
    matching import_synchronet import_wwiv import_enigma import_mystic import_maximus telnet)
build=build/fuzz
artifacts=$build/artifacts

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUIVEX_FUZZ=ON -DQUIVEX_WERROR=ON
cmake --build "$build" -j "$(($(nproc) < 8 ? $(nproc) : 8))" --target "${targets[@]/#/fuzz_}"

mkdir -p "$artifacts"
failed=()
executions=()
for target in "${targets[@]}"; do
    work=$build/work/$target
    rm -rf "$work"
    mkdir -p "$work"
    cp fuzz/corpus/"$target"/* "$work"/
    log=$build/work/$target.log
    echo "== fuzz_$target for ${seconds}s"
    if ! "$build/fuzz/fuzz_$target" "$work" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        >"$log" 2>&1; then
        failed+=("$target")
        tail -n 60 "$log"
    fi
    count=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    executions+=("fuzz_$target: ${count:-?} executions")
done

printf '%s\n' "${executions[@]}"
if ((${#failed[@]})); then
    echo "Findings in: ${failed[*]} (see $artifacts/)" >&2
    exit 1
fi
