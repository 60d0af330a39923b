#!/usr/bin/env bash
# run-fuzzer.sh FUZZER SEEDS WORK SECONDS [libFuzzer flags...]
# Runs FUZZER for SECONDS over the seed folder SEEDS (read only) and the working corpus WORK
# (new inputs go there, and a crashing input as WORK/crash-*). Fails on any crash, leak,
# timeout or memory overrun.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
shift 4
mkdir -p "$work/corpus"
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=1024 \
  -print_final_stats=1 -artifact_prefix="$work/" "$@" "$work/corpus" "$seeds"
