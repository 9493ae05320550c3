#!/usr/bin/env bash
# The direction of the includes in src/: each folder uses only those below it
# in the ladder (docs/architecture.md), only the entry points (the files with
# a main) use src/platform, and only src/platform includes an operating
# system's headers. Prints every include that breaks the rule; exits 1 when
# there is one.
#
#   tools/check-layers.sh [SOURCE_DIR]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root/src" || exit 2

# What each folder may include, besides itself and the C++ library.
declare -A allowed=(
  [base]=""
  [draw]="base"
  [views]="base draw"
  [editor]="base draw views"
  [ime]="base draw views"
  [options]="base"
  [serial]="base transfer"
  [transfer]="base"
  [app]="base draw views editor ime options serial transfer"
  [peer]="base serial transfer"
)
entrypoints="app/main.cpp app/winmain.cpp peer/main.cpp"
osheaders='unistd\.h|fcntl\.h|termios\.h|iconv\.h|pty\.h|poll\.h|langinfo\.h|dirent\.h|strings\.h|windows\.h|sys/.*|asm/.*|gtk/.*|gdk/.*|glib.*'

bad=0
complain() {
  echo "$1: $2" >&2
  bad=1
}

for dir in "${!allowed[@]}"; do
  [ -d "$dir" ] || continue
  while IFS= read -r file; do
    while IFS= read -r line; do
      inc=${line#*#include }
      case $inc in
        \<*)
          name=${inc#<}; name=${name%%>*}
          if [[ $name =~ ^($osheaders)$ ]]; then complain "$file" "operating-system header <$name>"; fi
          ;;
        \"*)
          name=${inc#\"}; name=${name%%\"*}
          top=${name%%/*}
          [ "$top" = "$name" ] && continue   # a file of the same folder
          [ "$top" = "$dir" ] && continue
          if [ "$top" = platform ]; then
            [[ " $entrypoints " == *" $file "* ]] || complain "$file" "\"$name\": only a main includes src/platform"
            continue
          fi
          [[ " ${allowed[$dir]} " == *" $top "* ]] || complain "$file" "\"$name\": $dir may not use $top"
          ;;
      esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
  done < <(find "$dir" -name '*.cpp' -o -name '*.h' | sort)
done

# Event types, keys and button ids by name: no bare number in a case label or
# a comparison with an event's type.
if grep -rnE 'case [0-9]+:|(type|vk) (==|!=|>=) [0-9]+' --include='*.cpp' --include='*.h' . >&2; then
  echo "bare event or button numbers above: name them (views/events.h)" >&2
  bad=1
fi

[ $bad = 0 ] && echo "layers: every include points down the ladder"
exit $bad
