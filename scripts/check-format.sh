#!/usr/bin/env bash
# Checks that every tracked C++ source is formatted with the repository's .clang-format; lists the
# files that are not and exits non-zero when there is one. `clang-format -i FILE` fixes a file.
set -euo pipefail
cd "$(dirname "$0")/.."

offenders=()
while IFS= read -r -d '' file; do
  clang-format --style=file --dry-run -Werror "$file" >/dev/null 2>&1 || offenders+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.h')

if ((${#offenders[@]})); then
  echo "Not formatted with .clang-format (${#offenders[@]} files; fix with clang-format -i):" >&2
  printf '  %s\n' "${offenders[@]}" >&2
  exit 1
fi
echo "Every C++ source is formatted."
