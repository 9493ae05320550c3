#!/usr/bin/env bash
# The direction of the includes in src/: each folder uses only those below it
# in the ladder (docs/architecture.md), only the entry points (the files with
# a main) use src/platform, and only src/platform includes an operating
# system's headers. Inside src/platform, no system's folder includes another
# system's, and the desktop shells reach the application only through what
# it offers them (the context, the presenter, the key mapping, the showable
# text). Prints every include that breaks the rule; exits 1 when there is
# one.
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
  [main]="base draw views editor ime options serial transfer app"
)
entrypoints="main/main.cpp main/winmain.cpp peer/main.cpp"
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

# Inside src/platform: a system's folder (linux, win32, gtk, null) includes
# only itself, the folder's shared headers (platform/*.h) and what the core
# offers; the shells take from app only its offer to them.
shelloffer="app/context.h app/presenter.h app/keys.h app/showable.h"
while IFS= read -r file; do
  own=${file#platform/}; own=${own%%/*}
  while IFS= read -r line; do
    inc=${line#*#include }
    case $inc in
      \"*)
        name=${inc#\"}; name=${name%%\"*}
        top=${name%%/*}
        if [ "$top" = platform ]; then
          rest=${name#platform/}
          case $rest in
            */*) sub=${rest%%/*}; [ "$sub" = "$own" ] || complain "$file" "\"$name\": one system's folder includes another's" ;;
          esac
        elif [ "$top" = app ]; then
          [[ " $shelloffer " == *" $name "* ]] || complain "$file" "\"$name\": a shell reaches app only through $shelloffer"
        elif [ "$top" = main ] || [ "$top" = peer ]; then
          complain "$file" "\"$name\": the platform does not use the entry points"
        fi
        ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find platform -name '*.cpp' -o -name '*.h' | sort)

# Event types, keys and button ids by name: no bare number in a case label or
# a comparison with an event's type.
if grep -rnE 'case [0-9]+:|(type|vk) (==|!=|>=) [0-9]+' --include='*.cpp' --include='*.h' . >&2; then
  echo "bare event or button numbers above: name them (views/events.h)" >&2
  bad=1
fi

[ $bad = 0 ] && echo "layers: every include points down the ladder"
exit $bad
