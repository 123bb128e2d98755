#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the release tarball c64prep-VERSION.tar.xz of the committed tree
# (HEAD; changes not committed are left out) into a folder, and prints its
# path. The same commit gives the same bytes: names sorted, owner root, modes
# from git, and every time the newest release's day in CHANGELOG.md, the date
# the Debian package takes from debian/changelog, so a package built from the
# tarball and one built from the checkout are the same.
# Usage: scripts/dist.sh [folder]    (default: the current folder)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(cd "${1:-.}" && pwd)"

heading="$(git -C "$root" show HEAD:CHANGELOG.md | grep -m1 '^## ')"
if [[ ! "$heading" =~ ^##\ ([^ ]+)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]]; then
  echo "CHANGELOG.md: the newest release heading \"$heading\" is not \"## VERSION (YYYY-MM-DD)\"" >&2
  exit 1
fi
version="${BASH_REMATCH[1]}"
epoch="$(date -u -d "${BASH_REMATCH[2]}" +%s)"
name="c64prep-$version"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "note: changes not committed are not in $name.tar.xz" >&2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git -C "$root" archive --format=tar --prefix="$name/" HEAD | tar -x -C "$work"
# git writes files as 0644 or 0755 less its tar.umask; the tarball holds them
# as 0644 and 0755 whatever that setting.
tar -C "$work" --create --format=gnu --sort=name --mtime="@$epoch" \
  --owner=0 --group=0 --numeric-owner --mode='u+rw,go-w,a+rX' "$name" |
  xz -9 --threads=1 >"$work/$name.tar.xz"
mv "$work/$name.tar.xz" "$out/$name.tar.xz"
echo "$out/$name.tar.xz"
