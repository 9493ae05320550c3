#!/usr/bin/env bash
# Rebuilds data/ime from the Debian packages: installs them if needed, then
# writes the tables and data/ime/SOURCES.md. Re-run cmake afterwards if a
# table file was added.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh"
exec /usr/bin/python3 "$here/gentables.py"
