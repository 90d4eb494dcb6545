#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a temporary root and decodes a
# corpus case with the runner found there: the package must hold a working program, and its
# dependencies must name the libraries that program links.
# Usage: check-package.sh BUILD_DIR REGRESS_RUNNER CASE_DIR
set -euo pipefail
build=$1 runner=$2 case_dir=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=("$tmp"/out/teltrace_*.deb)
[ -f "${debs[0]}" ] || fail "no teltrace_*.deb made"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsndfile1 libportaudio2 libsoxr0 libc6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

root=$tmp/root
dpkg -x "$deb" "$root"
for file in usr/bin/teltrace-cli usr/bin/teltrace-sondegen usr/share/man/man1/teltrace-cli.1.gz \
    usr/share/man/man1/teltrace.1.gz usr/share/bash-completion/completions/teltrace-cli; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
if [ -f "$root/usr/bin/teltrace" ]; then
    [[ $depends == *libqt6widgets6* ]] || fail "Depends lacks libqt6widgets6: $depends"
    app=$root/usr/share/applications/org.orvane.Teltrace.desktop
    info=$root/usr/share/metainfo/org.orvane.Teltrace.metainfo.xml
    for file in "$app" "$info" \
        "$root/usr/share/icons/hicolor/scalable/apps/org.orvane.Teltrace.svg" \
        "$root/usr/share/icons/hicolor/48x48/apps/org.orvane.Teltrace.png"; do
        [ -f "$file" ] || fail "the package lacks ${file#"$root"}"
    done
    if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$app"; fi
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net --explain "$info" >"$tmp/appstream.log" 2>&1 ||
            { cat "$tmp/appstream.log" >&2; fail "the metainfo does not validate"; }
    fi
fi

"$root/usr/bin/teltrace-cli" --version
# The manual page reads, and tells of the options (it is made from the help text).
if command -v man >/dev/null; then
    MANWIDTH=100 man -l "$root/usr/share/man/man1/teltrace-cli.1.gz" >"$tmp/man.txt" 2>/dev/null
    grep -q -- '--no-ecc' "$tmp/man.txt" || fail "man teltrace-cli does not show the options"
fi
"$runner" --cli "$root/usr/bin/teltrace-cli" "$case_dir"
