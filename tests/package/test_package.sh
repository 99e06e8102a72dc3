#!/usr/bin/env bash
# Builds the Debian packages from this build, unpacks each into a temporary
# root of its own and checks them as a user would meet them: their control
# data, the files each installs (no path in two), lintian's verdict, an upgrade
# from the one package of 1.0.2, the desktop entry and the metainfo a software
# centre reads, and the command-line converter run from its own package alone.
# A missing checker fails the test.
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

for checker in lintian desktop-file-validate appstreamcli dpkg-deb sox soxi; do
    command -v "$checker" > /dev/null || fail "$checker is not installed (scripts/setup.sh installs it)"
done

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no version in $build/CPackConfig.cmake"

packages=(qenconvert qenconverter)
grep -q '^set(CPACK_COMPONENTS_ALL ".*decoder.*")$' "$build/CPackConfig.cmake" && packages+=(qenconverter-decoder)
recommends=
[ ${#packages[@]} -eq 3 ] && recommends="qenconverter-decoder (= $version)"

# Per package: the files it installs besides its documentation, the packages
# it must depend on (found by dpkg-shlibdeps or loaded at run time), those it
# must not, and its other relations.
declare -A files=(
    [qenconvert]="/usr/bin/qenconvert /usr/share/man/man1/qenconvert.1.gz"
    [qenconverter]="/usr/bin/qenConverter /usr/share/applications/qenConverter.desktop
                    /usr/share/icons/hicolor/scalable/apps/qenConverter.svg /usr/share/man/man1/qenConverter.1.gz
                    /usr/share/metainfo/org.qenconverter.qenconverter.metainfo.xml"
    [qenconverter-decoder]="/usr/libexec/qenconverter/qen-decoder"
)
# No X11, font, sound-device or dialog package on a server.
desktop_only="libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2 libfreetype6 fontconfig-config
              fonts-dejavu-core libasound2 zenity"
declare -A needs=(
    [qenconvert]="libc6 libstdc++6 libflac12 libvorbisenc2 libmpg123-0 libmp3lame0 libtag1v5"
    [qenconverter]="libc6 libstdc++6 libflac12 libvorbisenc2 libmpg123-0 libmp3lame0 libtag1v5 $desktop_only"
    [qenconverter-decoder]="libc6 libavcodec59 libavformat59"
)
declare -A shuns=(
    [qenconvert]="$desktop_only qenconverter qenconverter-decoder"
    [qenconverter]="qenconvert qenconverter-decoder"
    [qenconverter-decoder]="$desktop_only qenconvert qenconverter"
)
declare -A relations=(
    [qenconvert]="Recommends=$recommends|Breaks=qenconverter (<< 1.1.0~)|Replaces=qenconverter (<< 1.1.0~)"
    [qenconverter]="Recommends=$recommends|Breaks=|Replaces="
    [qenconverter-decoder]="Recommends=|Breaks=|Replaces="
)

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
[ "$(ls "$work"/out/*.deb | wc -l)" -eq ${#packages[@]} ] || fail "cpack made $(ls "$work"/out/*.deb), not ${packages[*]}"

for package in "${packages[@]}"; do
    deb=$(ls "$work"/out/"${package}"_*.deb) || fail "no package $package"

    IFS='|' read -ra fields <<< "Package=$package|Version=$version|Section=sound|Source=qenconverter|${relations[$package]}"
    for field in "${fields[@]}"; do
        [ "$(dpkg-deb -f "$deb" "${field%%=*}")" = "${field#*=}" ] || fail "$package: ${field%%=*} is $(dpkg-deb -f "$deb" "${field%%=*}")"
    done

    dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{ print $1 }' > "$work/$package.depends"
    for dependency in ${needs[$package]}; do
        grep -qxF "$dependency" "$work/$package.depends" || fail "$package does not depend on $dependency: $(dpkg-deb -f "$deb" Depends)"
    done
    for dependency in ${shuns[$package]}; do
        ! grep -qxF "$dependency" "$work/$package.depends" || fail "$package depends on $dependency: $(dpkg-deb -f "$deb" Depends)"
    done

    # Exactly its own files, its documentation among them.
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort > "$work/$package.files"
    printf '%s\n' ${files[$package]} "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/changelog.gz" | sort > "$work/$package.expected"
    diff "$work/$package.expected" "$work/$package.files" || fail "$package installs other files than expected"

    lintian --fail-on error,warning --display-info "$deb" > "$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian on $package"; }
    sed "s/^/lintian: /" "$work/lintian.log"

    dpkg-deb -x "$deb" "$work/$package"
    zcat "$work/$package/usr/share/doc/$package/changelog.gz" | sed -n 1p | grep -qF "($version)" ||
        fail "$package's changelog does not begin with $version"
done

sort "$work"/*.files | uniq -d > "$work/shared"
[ ! -s "$work/shared" ] || fail "paths in two packages: $(cat "$work/shared")"

# An upgrade from 1.0.2, whose qenconverter package held both programs: with a
# stand-in for it installed in a scratch dpkg database, the new packages,
# installed as apt installs them, take over its paths.
old=$work/old-qenconverter
mkdir -p "$old/DEBIAN" "$old/usr/bin" "$old/usr/share/man/man1" "$work/dpkg/var/lib/dpkg/info" "$work/dpkg/var/lib/dpkg/updates"
printf 'Package: qenconverter\nVersion: 1.0.2\nArchitecture: %s\nMaintainer: %s\nDescription: stand-in for 1.0.2\n' \
       "$(dpkg --print-architecture)" "$(dpkg-deb -f "$work"/out/qenconverter_*.deb Maintainer)" > "$old/DEBIAN/control"
for path in /usr/bin/qenconvert /usr/bin/qenConverter /usr/share/man/man1/qenconvert.1.gz /usr/share/man/man1/qenConverter.1.gz; do
    echo 1.0.2 > "$old$path"
done
dpkg-deb --build "$old" "$work/old.deb" > /dev/null
touch "$work/dpkg/var/lib/dpkg/status"
scratch_dpkg() { dpkg --root="$work/dpkg" --log=/dev/null --force-depends --force-not-root --force-script-chrootless --auto-deconfigure "$@" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg $*"; }; }
scratch_dpkg -i "$work/old.deb"
scratch_dpkg -i "$work"/out/*.deb
for owner in /usr/bin/qenconvert=qenconvert /usr/bin/qenConverter=qenconverter; do
    [ "$(dpkg --root="$work/dpkg" -S "${owner%%=*}")" = "${owner#*=}: ${owner%%=*}" ] || fail "after the upgrade: $(dpkg --root="$work/dpkg" -S "${owner%%=*}")"
done
cmp -s "$work/dpkg/usr/bin/qenconvert" "$work/qenconvert/usr/bin/qenconvert" || fail "the upgrade left the old qenconvert"

# The window's package alone: its desktop entry opens the audio files and
# folders a file manager hands it, and a software centre finds its metainfo,
# with the entry it launches, and the same MIME types as the entry.
root=$work/qenconverter
entry=$root/usr/share/applications/qenConverter.desktop
metainfo=$root/usr/share/metainfo/org.qenconverter.qenconverter.metainfo.xml
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Exec=qenConverter %F' "$entry" || fail "the desktop entry's Exec: $(grep Exec "$entry")"
appstreamcli validate-tree --no-net --pedantic "$root" > "$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstreamcli validate-tree"; }
! grep -E '^ *[EW]: ' "$work/appstream.log" || fail "appstreamcli validate-tree reports errors or warnings"

entry_types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d')
metainfo_types=$(sed -n 's|^ *<mediatype>\(.*\)</mediatype>$|\1|p' "$metainfo")
[ -n "$entry_types" ] && [ "$entry_types" = "$metainfo_types" ] || fail "the entry's MIME types ($entry_types) are not the metainfo's ($metainfo_types)"
for type in audio/x-wav audio/x-aiff audio/flac audio/mpeg audio/ogg; do
    grep -qxF "$type" <<< "$entry_types" || fail "the desktop entry does not open $type"
done
# The newest release is this version, dated as the changelog's newest entry.
released=$(zcat "$root/usr/share/doc/qenconverter/changelog.gz" | sed -n 's/^ -- .*>  //p;T;q')
release="<release version=\"$version\" date=\"$(date -u -d "$released" +%F)\""
[ "$(grep -o '<release [^>]*"' "$metainfo" | head -n 1)" = "$release" ] || fail "the metainfo's newest release is not $release"
grep -qF '<launchable type="desktop-id">qenConverter.desktop</launchable>' "$metainfo" || fail "the metainfo's launchable"

# The command line's package alone converts.
qenconvert=$work/qenconvert/usr/bin/qenconvert
"$qenconvert" --version | grep -qxF "qenconvert $version" || fail "qenconvert --version: $("$qenconvert" --version)"

sox -n -r 44100 -c 1 -b 16 "$work/tone.wav" synth 0.5 sine 440
"$qenconvert" --quiet --to flac-medium --out "$work/converted" "$work/tone.wav" || fail "the conversion"
[ "$(soxi -s "$work/converted/tone.flac")" = 22050 ] || fail "the output's length"
[ "$(soxi -c "$work/converted/tone.flac")" = 2 ] || fail "the output's channels"

if [ ${#packages[@]} -eq 3 ]; then
    [ -x "$work/qenconverter-decoder/usr/libexec/qenconverter/qen-decoder" ] || fail "the decoder helper is not executable"
fi
echo "The packages ${packages[*]} install their own files, and the command line's converts."
