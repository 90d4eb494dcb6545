#!/usr/bin/env bash
# Installs the Debian packages Teltrace needs for a job ("run", "test" or "bench"), skipping
# what is already installed. Uses sudo when not run as root.
set -euo pipefail

job=${1:-run}

build_packages=(
    g++ cmake ninja-build pkg-config
    portaudio19-dev libasound2-dev libsndfile1-dev libsoxr-dev libglib2.0-dev
    qt6-base-dev fonts-dejavu-core
    libjpeg62-turbo-dev libfec-dev
    librsvg2-bin
    libcurl4-openssl-dev libpng-dev
)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev proj-bin locales
    alsa-utils libasound2-plugins
    dpkg-dev file appstream desktop-file-utils
    direwolf
    dbus-daemon dbus-bin libglib2.0-bin
)
# The yield benchmark plots its curves with gnuplot.
bench_packages=(gnuplot-nox)

packages=("${build_packages[@]}")
case "$job" in
    run) ;;
    test) packages+=("${test_packages[@]}") ;;
    bench) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
    *) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
apt_opts=(-o DPkg::Lock::Timeout=300 -y -q)
"${sudo[@]}" apt-get "${apt_opts[@]}" update
"${sudo[@]}" apt-get "${apt_opts[@]}" install --no-install-recommends "${missing[@]}"
