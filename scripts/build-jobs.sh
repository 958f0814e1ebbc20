#!/usr/bin/env bash
# Prints how many compile jobs this machine can run at once: one per core, but no more than
# the memory available now allows at MB_PER_JOB each (default 2048: g++ -O2 -g peaks near
# 750 MB on the heaviest test files, the linker of a test binary near 1 GB). Containers'
# cgroup limits count too. Always at least 1.
#
#   scripts/build-jobs.sh [MB_PER_JOB]
set -euo pipefail
per_job=${1:-2048}
cpus=$(nproc 2>/dev/null || echo 1)
avail_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
avail_mb=$((avail_kb / 1024))
# cgroup v2, then v1: a limit below the machine's free memory is the real one.
if [ -r /sys/fs/cgroup/memory.max ] && [ "$(cat /sys/fs/cgroup/memory.max)" != max ]; then
  used=$(cat /sys/fs/cgroup/memory.current 2>/dev/null || echo 0)
  cg_mb=$((($(cat /sys/fs/cgroup/memory.max) - used) / 1048576))
  [ "$cg_mb" -lt "$avail_mb" ] && avail_mb=$cg_mb
elif [ -r /sys/fs/cgroup/memory/memory.limit_in_bytes ]; then
  limit=$(cat /sys/fs/cgroup/memory/memory.limit_in_bytes)
  used=$(cat /sys/fs/cgroup/memory/memory.usage_in_bytes 2>/dev/null || echo 0)
  cg_mb=$(((limit - used) / 1048576))
  [ "$cg_mb" -gt 0 ] && [ "$cg_mb" -lt "$avail_mb" ] && avail_mb=$cg_mb
fi
jobs=$((avail_mb / per_job))
[ "$jobs" -gt "$cpus" ] && jobs=$cpus
[ "$jobs" -lt 1 ] && jobs=1
echo "$jobs"
