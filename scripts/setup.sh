#!/usr/bin/env bash
# Builds iZorv and either starts it on a fresh data folder (run) or runs every test (test).
# Installs the Debian packages it needs when they are missing (run as root on Debian 12).
set -euo pipefail

mode=${1:-}
case "$mode" in run|test) ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libsqlite3-dev libxlsxwriter-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 poppler-utils xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

jobs=$(nproc)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

if [ "$mode" = test ]; then
  cd "$build"
  export QT_QPA_PLATFORM=offscreen
  ctest --output-on-failure -j "$jobs" --timeout 300
  exit $?
fi

# A fresh program folder with the supplied data file and settings of its own: with fresh
# settings the program works on the data file in its own folder.
data=$(mktemp -d /tmp/iZorv.XXXXXX)
cp -r "$build/bin/." "$data/"
mkdir -p "$data/Dokumenty" "$data/img" "$data/imgDokumenty" "$data/imgServisy" "$data/.config"
export XDG_CONFIG_HOME="$data/.config"
echo "Program and data folder: $data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$data/iZorv"
fi
exec "$data/iZorv"
