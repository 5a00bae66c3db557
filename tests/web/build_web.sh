#!/usr/bin/env bash
# Brings the browser edition in $1 up to date, when scripts/web has configured
# it there; otherwise the browser tests are skipped (exit 77).
set -euo pipefail
dir=$1
if [ ! -f "$dir/CMakeCache.txt" ]; then
  echo "SKIPPED: the browser edition is not configured in $dir (run scripts/web)"
  exit 77
fi
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
[ -d "$dir/emcache" ] && export EM_CACHE=$dir/emcache EM_FROZEN_CACHE=0
cmake --build "$dir"
