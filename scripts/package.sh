#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package from debian/ as a distribution would, in a clean
# Debian 12 root made by debootstrap, and checks it:
#   - the release tarball (scripts/dist.sh) and a fresh clone of the same
#     commit are each built there with "dpkg-buildpackage -us -uc" by an
#     unprivileged user, after "apt-get build-dep" installed the
#     Build-Depends; the test suite runs in dh_auto_test; the two builds must
#     give identical .deb files;
#   - lintian (--pedantic) on the source and binary packages: no error and no
#     warning; hardening-check on every binary;
#   - in a second copy of the clean root: the package installs with its
#     dependencies, each program starts on the offscreen platform, and purging
#     it leaves the root as it was before (its dependencies were installed
#     first; what their own scripts leave is not the package's).
# Needs root (debootstrap, chroot, mounts) and Debian's mirror.
# Usage: scripts/package.sh [work folder]   (default: build-package)
# C64_DEBIAN_MIRROR sets the mirror; C64_DEBOOTSTRAP_CACHE a folder where
# debootstrap keeps the packages it fetched, for the next run. The packages
# are left in the work folder, with the logs of each step (and, after a
# failure, the two roots).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mkdir -p "${1:-$root/build-package}" && cd "${1:-$root/build-package}" && pwd)"
mirror="${C64_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite=bookworm
jobs="${C64_JOBS:-$(nproc)}"
if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/package.sh needs root (debootstrap and chroot)" >&2
  exit 1
fi
source "$root/scripts/install_packages.sh"
install_missing debootstrap util-linux git xz-utils

# runs COMMAND... inside the root DIR, in a mount namespace of its own: /proc,
# a private /dev/pts and /dev/shm are mounted there and go when it ends.
in_root() {
  local dir="$1"
  shift
  unshare --mount --propagation private -- sh -ec '
    dir="$1"; shift
    mount -t proc proc "$dir/proc"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$dir/dev/pts"
    mount -t tmpfs tmpfs "$dir/dev/shm"
    exec chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"' in_root "$dir" "$@"
}

step() { echo "== $*"; }
log="$work/logs"
rm -rf "$work/root" "$work/install-root" "$log" "$work/packages"
mkdir -p "$log" "$work/packages"

# --- the sources: the release tarball and a clone of the same commit -----------
step "release tarball and checkout of $(git -C "$root" rev-parse --short HEAD)"
tarball="$("$root/scripts/dist.sh" "$work")"
name="$(basename "$tarball" .tar.xz)"

# --- a clean Debian 12 root -----------------------------------------------------
step "debootstrap $suite (log: $log/debootstrap.log)"
cache=()
if [ -n "${C64_DEBOOTSTRAP_CACHE:-}" ]; then
  mkdir -p "$C64_DEBOOTSTRAP_CACHE"
  cache=(--cache-dir="$(cd "$C64_DEBOOTSTRAP_CACHE" && pwd)")
fi
debootstrap --variant=minbase "${cache[@]}" "$suite" "$work/root" "$mirror" \
  >"$log/debootstrap.log" 2>&1
cat >"$work/root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
EOF
in_root "$work/root" apt-get -q update >"$log/apt-update.log" 2>&1
in_root "$work/root" apt-get -q -y dist-upgrade >>"$log/apt-update.log" 2>&1
# The install test runs in a copy of the root as it is now: clean, with
# nothing of the build in it.
cp -a "$work/root" "$work/install-root"

# --- the two builds -----------------------------------------------------------
in_root "$work/root" useradd --create-home builder
mkdir -p "$work/root/build/tarball" "$work/root/build/checkout"
tar -xJf "$tarball" -C "$work/root/build/tarball"
git clone --quiet --no-local "$root" "$work/root/build/checkout/c64prep"
git -C "$work/root/build/checkout/c64prep" checkout --quiet "$(git -C "$root" rev-parse HEAD)"
in_root "$work/root" chown -R builder: /build

step "Build-Depends (log: $log/build-deps.log)"
in_root "$work/root" apt-get -q -y --no-install-recommends install \
  build-essential lintian devscripts >"$log/build-deps.log" 2>&1
in_root "$work/root" sh -c "cd /build/tarball/$name && apt-get -q -y --no-install-recommends build-dep ./" \
  >>"$log/build-deps.log" 2>&1

# build FOLDER LOG: dpkg-buildpackage as the user builder in /build/FOLDER.
build() {
  step "dpkg-buildpackage -us -uc in /build/$1 (log: $log/$2)"
  if ! in_root "$work/root" su builder -c "cd /build/$1 && DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc" \
       >"$log/$2" 2>&1; then
    tail -n 60 "$log/$2" >&2
    echo "dpkg-buildpackage failed in /build/$1" >&2
    exit 1
  fi
  grep -E '^[0-9]+% tests passed|tests failed out of' "$log/$2" || true
}
build "tarball/$name" build-tarball.log
build checkout/c64prep build-checkout.log

failed=0
debs=("$work/root/build/tarball/"*.deb)
for deb in "${debs[@]}"; do
  base="$(basename "$deb")"
  if cmp -s "$deb" "$work/root/build/checkout/$base"; then
    echo "reproducible: $base is the same from the tarball and the checkout ($(sha256sum <"$deb" | cut -d' ' -f1))"
  else
    echo "not reproducible: $base differs between the tarball and the checkout builds" >&2
    failed=1
  fi
done
cp "$work/root/build/tarball/"*.{deb,dsc,changes,buildinfo,tar.xz} "$work/packages/"
deb="$work/packages/$(cd "$work/packages" && ls c64prep_*.deb)"

step "package"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Homepage Depends Recommends Suggests
contents="$(dpkg-deb --contents "$deb")"
echo "Files:"
awk '$NF !~ /\/$/ {print "  " $NF}' <<<"$contents"
# Every file of the install tree is in the package; it does not depend on
# what only the tests use.
for f in bin/velmora bin/drunvik bin/ostrelle bin/quarnel bin/tape64 bin/tapegen \
         share/doc/c64prep/copyright share/doc/c64prep/changelog.gz \
         share/man/man1/velmora.1.gz share/man/man1/drunvik.1.gz share/man/man1/ostrelle.1.gz \
         share/man/man1/quarnel.1.gz share/man/man1/tape64.1.gz share/man/man1/tapegen.1.gz; do
  grep -q "./usr/$f\$" <<<"$contents" || { echo "missing: /usr/$f" >&2; failed=1; }
done
for app in Velmora Drunvik Ostrelle Quarnel; do
  id="org.c64prep.$app"
  for f in "applications/$id.desktop" "metainfo/$id.metainfo.xml" \
           "icons/hicolor/scalable/apps/$id.svg" "icons/hicolor/48x48/apps/$id.png" \
           "icons/hicolor/256x256/apps/$id.png"; do
    grep -q "./usr/share/$f\$" <<<"$contents" || { echo "missing: /usr/share/$f" >&2; failed=1; }
  done
done
if dpkg-deb --field "$deb" Depends | grep -q cbmconvert; then
  echo "the package depends on cbmconvert" >&2
  failed=1
fi

step "lintian --pedantic"
if ! in_root "$work/root" su builder -c \
     "cd /build/tarball && lintian --fail-on error,warning --display-info --pedantic ./*.changes"; then
  echo "lintian found errors or warnings" >&2
  failed=1
fi

step "hardening-check"
unpacked="$work/root/build/unpacked"
rm -rf "$unpacked"
dpkg-deb --extract "$deb" "$unpacked"
# A program is marked as protected against control-flow attacks only when all
# of its objects are; where the C library's start files are not (Debian 12),
# no program can be, so that item is left out.
checks=()
in_root "$work/root" sh -c 'readelf -n "$(g++ -print-file-name=Scrt1.o)"' |
  grep -q 'x86 feature: IBT, SHSTK' || checks+=(--nocfprotection)
for bin in "$unpacked"/usr/bin/*; do
  inside="/build/unpacked/usr/bin/$(basename "$bin")"
  report="$(in_root "$work/root" hardening-check --verbose "${checks[@]}" "$inside")" && status=0 || status=$?
  sed "s|/build/unpacked||" <<<"$report"
  [ "$status" -eq 0 ] && continue
  # Fortified calls are made where the compiler knows the size of the target;
  # a program whose only candidates are memcpy, memmove and memset (string
  # and container code on buffers sized at run time) has none to show, which
  # hardening-check's manual names as a false alarm. Every other item must
  # still pass.
  unprotected="$(sed -n 's/^\tunprotected: //p' <<<"$report" | sort | tr '\n' ' ')"
  if grep -q '^ Fortify Source functions: no, only unprotected functions found!' <<<"$report" &&
     [[ "$unprotected" =~ ^((memcpy|memmove|memset)\ )+$ ]] &&
     in_root "$work/root" hardening-check --quiet --nofortify "${checks[@]}" "$inside"; then
    echo "   (fortify: compiled with it; only ${unprotected}on buffers sized at run time)"
  else
    echo "hardening-check failed for /usr/bin/$(basename "$bin")" >&2
    failed=1
  fi
done

# --- install, start, purge in the clean copy ---------------------------------------
step "install into a clean root (log: $log/install.log)"
inst="$work/install-root"
# Every path of the root, less what apt and dpkg keep about themselves and the
# caches that programs write.
snapshot() {
  in_root "$inst" sh -c 'find / -xdev \( -path /proc -o -path /dev -o -path /sys -o -path /run \
      -o -path /tmp -o -path /root -o -path /var/cache -o -path /var/log -o -path /var/lib/apt \
      -o -path /var/lib/dpkg \) -prune -o -print | LC_ALL=C sort'
}
# What the package depends on and recommends comes first: installing those
# leaves files of their own (a machine id, system users) that are theirs,
# not the package's.
relations="$(dpkg-deb --field "$deb" Depends), $(dpkg-deb --field "$deb" Recommends)"
in_root "$inst" apt-get -q -y --no-install-recommends satisfy "$relations" >"$log/install.log" 2>&1
snapshot >"$log/files-before.txt"
cp "$deb" "$inst/tmp/"
in_root "$inst" apt-get -q -y --no-install-recommends install "/tmp/$(basename "$deb")" \
  >>"$log/install.log" 2>&1
rm "$inst/tmp/$(basename "$deb")"
in_root "$inst" dpkg-query -W -f='${Package} ${Version} ${Status}\n' c64prep
shipped="$(in_root "$inst" dpkg-query -L c64prep)"

step "each program starts"
for program in velmora drunvik ostrelle quarnel; do
  # A window program runs until it is closed: still running after 5 s with no
  # error means it started.
  in_root "$inst" sh -c "cd /tmp && QT_QPA_PLATFORM=offscreen timeout 5 $program" \
    >"$log/start-$program.log" 2>&1 && status=0 || status=$?
  if [ "$status" -eq 124 ]; then
    echo "$program: running after 5 s$( [ -s "$log/start-$program.log" ] && echo ", said: $(head -c 300 "$log/start-$program.log")")"
  else
    echo "$program: exit status $status: $(head -c 600 "$log/start-$program.log")" >&2
    failed=1
  fi
done
for program in tape64 tapegen; do
  if version="$(in_root "$inst" "$program" --version)"; then
    echo "$program: $version"
  else
    echo "$program --version failed" >&2
    failed=1
  fi
done

step "purge"
in_root "$inst" apt-get -q -y purge c64prep >>"$log/install.log" 2>&1
snapshot >"$log/files-after.txt"
if diff -u "$log/files-before.txt" "$log/files-after.txt" >"$log/files-left.diff"; then
  echo "purge left nothing: the root holds the same $(wc -l <"$log/files-after.txt") paths as before the install"
else
  echo "purge left files behind (or removed some):" >&2
  grep '^[-+]/' "$log/files-left.diff" | head -n 40 >&2
  failed=1
fi
status="$(in_root "$inst" dpkg-query -W -f='${db:Status-Status}' c64prep 2>/dev/null || echo not-installed)"
if [ "$status" != not-installed ]; then
  echo "c64prep is still $status" >&2
  failed=1
fi
# Each file the package shipped is gone (the diff above would show it too).
left_files=""
while read -r path; do
  if [ -e "$inst$path" ] && [ ! -d "$inst$path" ]; then left_files+=" $path"; fi
done <<<"$shipped"
if [ -n "$left_files" ]; then
  echo "files of the package left after the purge:$left_files" >&2
  failed=1
else
  echo "none of the package's $(grep -c . <<<"$shipped") paths is left but shared folders"
fi

if [ "$failed" -eq 0 ]; then
  # The two roots (about 3 GB) go; after a failure they stay for a look.
  rm -rf "$work/root" "$work/install-root"
  echo "package: all checks passed; packages in $work/packages"
else
  echo "package: checks failed; the roots stay in $work/root and $work/install-root" >&2
fi
exit "$failed"
