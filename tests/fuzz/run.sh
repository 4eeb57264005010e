#!/usr/bin/env bash
# Builds the fuzz targets (clang++, libFuzzer, ASan + UBSan) and runs each for a bounded time on its
# seeds, its past crashes and what earlier runs found; fails on any crash, sanitizer report, leak,
# time-out or memory blow-up.
#
#   bash tests/fuzz/run.sh [seconds-per-target] [target ...]
#
# Targets run in parallel (MOXEL_FUZZ_JOBS at a time, default half the cores and at least 4);
# MOXEL_FUZZ_BUILD names another build folder than build-fuzz (a second checkout or run beside the
# first). The quick CI run is `run.sh 15`; the long local run is `MOXEL_FUZZ_JOBS=7 bash tests/fuzz/run.sh 600`.
# New inputs collect in build-fuzz/fuzz/corpus/<target>; crashes land in
# build-fuzz/fuzz/artifacts/<target>/ (copy each into tests/fuzz/regressions/<target>/ once fixed).
# Everything a run writes stays in build-fuzz: each target runs inside build-fuzz/fuzz/work/<target>,
# so even a file written without the artefact prefix never reaches the source tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
src="$(pwd)"
seconds="${1:-10}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(parser lists numbers config preprocess expr eval dates format http json ini
                                        ftp_listing smtp_reply cgi_multipart registry hubrix db bmp qvx zip_members
                                        asm bignum numword zanfold_clean script_loader channel_lines escapes)
half=$(( $(nproc) / 2 ))
[ "$half" -ge 4 ] || half=4
jobs="${MOXEL_FUZZ_JOBS:-$half}"

build="${MOXEL_FUZZ_BUILD:-build-fuzz}"
case "$build" in /*) ;; *) build="$src/$build" ;; esac
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target fuzz_all

out="$build/fuzz"
run_one() {
  local t="$1"
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t" "$out/logs" "$out/work/$t"
  local seeds=("$out/corpus/$t" "$src/tests/fuzz/corpus/$t")
  if [ -d "$src/tests/fuzz/regressions/$t" ]; then seeds+=("$src/tests/fuzz/regressions/$t"); fi
  # Scripts are held to 2 KB: nesting a thousand levels deep fits, and the copies a nested text
  # makes (one per level) stay small (check_limits.py takes the long lines).
  local extra=()
  case "$t" in eval) extra=(-max_len=2048) ;; esac
  # The script targets cover thousands of features, most of them seen under 255 times: libFuzzer
  # kept them all as rare and searched that list for every feature of every run (a quarter of the
  # time). Rare now means seen under 16 times; the schedule is the same.
  local schedule=()
  case "$t" in eval|expr|preprocess|script_loader) schedule=(-entropic_feature_frequency_threshold=16) ;; esac
  # The seeds are cut to that length: past crashes are replayed whole first.
  if [ ${#extra[@]} -gt 0 ] && [ -d "$src/tests/fuzz/regressions/$t" ]; then
    if ! (cd "$out/work/$t" && "$out/fuzz_$t" -timeout=15 -rss_limit_mb=3072 -malloc_limit_mb=1024 \
          "$src/tests/fuzz/regressions/$t"/*) >"$out/logs/$t.replay.log" 2>&1; then
      echo "fuzz $t: FAILED replaying tests/fuzz/regressions/$t, see $out/logs/$t.replay.log"
      return 1
    fi
  fi
  # A 1 GB stack rlimit is not needed: the script targets run their work on a thread of their own.
  if (cd "$out/work/$t" && "$out/fuzz_$t" -max_total_time="$seconds" -timeout=15 -rss_limit_mb=3072 \
       -malloc_limit_mb=1024 -dict="$src/tests/fuzz/moxel.dict" -print_final_stats=1 "${extra[@]}" "${schedule[@]}" \
       -artifact_prefix="$out/artifacts/$t/" "${seeds[@]}") >"$out/logs/$t.log" 2>&1; then
    echo "fuzz $t: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$t.log" | grep -o '[0-9]*$') executions)"
  else
    echo "fuzz $t: FAILED, see $out/logs/$t.log"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$out/logs/$t.log" | head -5
    return 1
  fi
}

status=0
pids=()
names=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done
exit $status
