#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs each for SECONDS (default 20) on a
# copy of its seeds: its folder in fuzz/corpus, and the board samples in tests/boards that are
# files of its kind. Exits non-zero when any target finds a crash, a leak or a time-out;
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

# The board samples of a target's kind, by the names the boards give them, in any case.
sample_names() {
    case $1 in
        tribbs_sys) echo TRIBBS.SYS ;;
        door32_sys) echo DOOR32.SYS ;;
        door_sys) echo DOOR.SYS ;;
        dorinfo_def) echo 'DORINFO?.DEF' ;;
        chain_txt) echo CHAIN.TXT ;;
        import_synchronet) echo user.tab user.dat ;;
        import_wwiv) echo user.lst ;;
        import_enigma) echo user.sqlite3 ;;
        import_mystic) echo users.dat ;;
        import_maximus) echo user.db ;;
    esac
}

# Copies the seeds of the target into the folder, each sample under its path in tests/boards
# with / as -. Synchronet's fuzzer takes a first byte that picks the layout: even for user.tab.
seed() {
    local target=$1 work=$2 name sample seeded
    if [[ -d fuzz/corpus/$target ]]; then
        cp fuzz/corpus/"$target"/* "$work"/
    fi
    for name in $(sample_names "$target"); do
        while IFS= read -r sample; do
            seeded=$work/$(echo "${sample#tests/boards/}" | tr / -)
            if [[ $target == import_synchronet ]]; then
                { if [[ $sample == *.tab ]]; then printf '\x00'; else printf '\x01'; fi
                    cat "$sample"; } >"$seeded"
            else
                cp "$sample" "$seeded"
            fi
        done < <(find tests/boards -type f -iname "$name")
    done
}

mkdir -p "$artifacts"
failed=()
executions=()
for target in "${targets[@]}"; do
    work=$build/work/$target
    rm -rf "$work"
    mkdir -p "$work"
    seed "$target" "$work"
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
