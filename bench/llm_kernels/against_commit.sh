#!/usr/bin/env bash
# Runs this tree's kernel benchmark against the same benchmark built at an earlier commit: per
# type, on one and two threads, the two binaries alternate seven times and the benchmark prints
# the median GB/s of each and new/old (target: at least 0.97).
#   bench/llm_kernels/against_commit.sh COMMIT [CPUS]
#     COMMIT  the baseline, built in a detached worktree of its own (removed at the end)
#     CPUS    the processors both binaries run on (taskset list, default 0,1)
#   -j N as for scripts/bench; ROUNDS=N for N rounds per type. The new side is
#   build-bench/bench/bench_llm_kernels, built here.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
source scripts/jobs
parse_jobs_option "$@"
set -- ${rest[@]+"${rest[@]}"}
if [ $# -lt 1 ]; then
  echo "usage: $0 COMMIT [CPUS]" >&2
  exit 2
fi
commit=$(git rev-parse --verify "$1^{commit}")
cpus=${2:-0,1}

configure() {
  cmake -S "$1" -B "$1/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKSTV_TESTS=OFF -DKSTV_APPS=OFF \
    -DKSTV_BENCH=ON >/dev/null
  cmake --build "$1/build-bench" -j "$jobs" --target bench_llm_kernels >/dev/null
}

old=$(mktemp -d "${TMPDIR:-/tmp}/kstv-llm-kernels-baseline-XXXXXX")
cleanup() {
  git worktree remove --force "$old" 2>/dev/null || rm -rf "$old"
  git worktree prune
}
trap cleanup EXIT
git worktree add --detach "$old" "$commit" >/dev/null 2>&1
echo "baseline $(git log -1 --format='%h %s' "$commit")"
configure "$old"
configure "$root"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg), processors $cpus"
taskset -c "$cpus" build-bench/bench/bench_llm_kernels --baseline="$old/build-bench/bench/bench_llm_kernels" \
  --rounds="${ROUNDS:-7}"
