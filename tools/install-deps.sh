#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing lumi need,
# and only those that are missing. Safe to run again and again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pkgs=(build-essential cmake pkg-config libgtk-3-dev libx11-dev libgtest-dev googletest libbenchmark-dev
      xvfb xauth xdotool imagemagick xclip x11-utils clang libclang-rt-14-dev)
for f in "$here"/deps/*.txt; do
  [ -f "$f" ] || continue
  while read -r p; do
    p=${p%%#*}; p=$(echo "$p" | xargs)
    [ -n "$p" ] && pkgs+=("$p")
  done < "$f"
done
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
