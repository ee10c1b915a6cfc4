#!/usr/bin/env bash
# Keeps the floors of the source tree true: every #include "folder/..." of a
# source folder must name the folder itself or one the table below allows.
# The table is the picture of the floors, bottom first, and names exactly the
# folders each one includes; a folder may include only folders on lower
# floors, so no two folders can include each other, directly or round a loop.
# Prints every include that breaks it, and every folder the table allows
# that is included no more, and exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders it may include
declare -A allowed=(
  [common]=""
  [cipher]="common"
  [postwrap]="common"
  [platform]="common"
  [filerun]="common cipher platform"
  [cli]="common cipher platform filerun"
  [ui]="common platform"
  [help]="common platform ui"
  [config]="common cipher platform ui help"
  [engine]="common cipher platform filerun ui config"
  [macros]="platform ui"
  [files]="common platform filerun ui config engine"
  [stats]="platform ui config"
  [shell]="common platform ui help config engine macros files stats"
)

status=0
for dir in "${!allowed[@]}"; do
  [ -d "$dir" ] || continue
  used=" "
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    [ "$target" = "$dir" ] && continue
    used+="$target "
    case " ${allowed[$dir]} " in
      *" $target "*) ;;
      *) echo "$file:$line: $dir/ may not include $target/: $text"; status=1 ;;
    esac
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$dir" \
             --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.inc' || true)
  # The table says what each folder includes, no more: a folder it allows
  # and that nothing includes any more comes off the table.
  for target in ${allowed[$dir]}; do
    case "$used" in
      *" $target "*) ;;
      *) echo "scripts/check_layers.sh: $dir/ is allowed $target/ but includes nothing of it"; status=1 ;;
    esac
  done
done

# A folder the table does not know is a folder nobody placed on a floor.
for dir in */; do
  dir=${dir%/}
  case "$dir" in tests|bench|fuzz|scripts|cmake|build*|.*) continue ;; esac
  if ls "$dir"/*.cpp "$dir"/*.hpp >/dev/null 2>&1 && [ -z "${allowed[$dir]+x}" ]; then
    echo "$dir/: not on any floor (add it to scripts/check_layers.sh and the layout table in README.md)"
    status=1
  fi
done

[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
