#!/usr/bin/env bash
# Builds iZorv and either starts it from the user's own program and data folder (run) or runs
# every test (test), once in the machine's locale and once under cs_CZ.UTF-8.
# Installs the Debian packages it needs when they are missing (run as root on Debian 12).
set -euo pipefail

mode=${1:-}
case "$mode" in run|test) ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libsqlite3-dev libxlsxwriter-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 poppler-utils xvfb xauth)
[ "$mode" = test ] && packages+=(locales clang-format openssl)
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

# IZORV_JOBS limits the parallel jobs of the build and the tests (all processors by default).
jobs=${IZORV_JOBS:-$(nproc)}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

if [ "$mode" = test ]; then
  # The Czech locale (decimal comma) shows numbers read or written through the C library's
  # locale; it is generated when the machine lacks it.
  if ! locale -a 2>/dev/null | grep -qix 'cs_CZ\.utf-\?8'; then
    echo "Generating the locale cs_CZ.UTF-8"
    localedef -i cs_CZ -f UTF-8 cs_CZ.UTF-8
  fi
  cd "$build"
  export QT_QPA_PLATFORM=offscreen
  status=0
  echo "Tests in the machine's locale (${LANG:-C})"
  ctest --output-on-failure -j "$jobs" --timeout 300 || status=1
  echo "Tests under cs_CZ.UTF-8"
  LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 ctest --output-on-failure -j "$jobs" --timeout 300 || status=1
  exit $status
fi

# One program and data folder per user, made on the first run. The program files are
# refreshed from the build at every run; the data file and the data folder's documents and
# pictures are never written over.
home_dir=${XDG_DATA_HOME:-$HOME/.local/share}/iZorv
mkdir -p "$home_dir"
for f in "$build/bin/"*; do
  name=$(basename "$f")
  case "$name" in [iI][zZ][oO][rR][vV].[mM][dD][bB]) continue ;; esac
  if [ -d "$f" ]; then
    rm -rf "$home_dir/.$name.new"
    cp -r "$f" "$home_dir/.$name.new"
    rm -rf "$home_dir/$name"
    mv "$home_dir/.$name.new" "$home_dir/$name"
  else
    # A new file renamed into place: a running copy of the program keeps its own.
    cp "$f" "$home_dir/.$name.new"
    mv -f "$home_dir/.$name.new" "$home_dir/$name"
  fi
done
if [ -z "$(find "$home_dir" -maxdepth 1 -iname iZorv.mdb -print -quit)" ]; then
  cp "$build/bin/iZorv.mdb" "$home_dir/iZorv.mdb"
  echo "The supplied data file was placed in $home_dir"
fi
for sub in Dokumenty img imgDokumenty imgServisy; do
  [ -n "$(find "$home_dir" -maxdepth 1 -iname "$sub" -print -quit)" ] || mkdir -p "$home_dir/$sub"
done
echo "Program and data folder: $home_dir"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$home_dir/iZorv"
fi
exec "$home_dir/iZorv"
