#!/bin/sh
# Packages needed to regenerate the built-in font (not to build or run lumi).
# Debian: the Hershey vector fonts, an outline font that covers GB2312, and
# Debian's Python with the imaging and array libraries.
# npm: the hanzi stroke medians, installed into tools/font/node_modules
# (git-ignored) at the exact version recorded in package.json.
set -e
here=$(cd "$(dirname "$0")" && pwd)
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends \
    hershey-fonts-data fonts-wqy-zenhei \
    python3 python3-numpy python3-pil python3-skimage python3-scipy \
    nodejs npm
cd "$here" && npm ci --no-audit --no-fund
