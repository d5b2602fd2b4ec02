#!/usr/bin/env bash
# Checks that every tracked C++ source is formatted with the repository's .clang-format; lists the
# files that are not and exits non-zero when there is one. `clang-format -i FILE` fixes a file.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang-format takes the files in batches, as many batches at once as there are cores; a dry run
# warns "code should be clang-formatted" at each place that differs, naming the file. Each batch
# prints its names at once when it ends, so that the batches' lines do not mix.
batch='clang-format --style=file --dry-run "$@" 2>&1 | sed -n "s/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p" | sort -u'
mapfile -t offenders < <(git ls-files -z -- '*.cpp' '*.h' | xargs -0 -n 40 -P "$(nproc)" sh -c "$batch" check | sort -u)

if ((${#offenders[@]})); then
  echo "Not formatted with .clang-format (${#offenders[@]} files; fix with clang-format -i):" >&2
  printf '  %s\n' "${offenders[@]}" >&2
  exit 1
fi
echo "Every C++ source is formatted."
