#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up and builds the suite, then starts one program (Velmora by default).
# Usage: ./run.sh [velmora|drunvik|ostrelle|quarnel]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="${1:-velmora}"
case "$program" in
  velmora|drunvik|ostrelle|quarnel) ;;
  *) echo "unknown program: $program (velmora, drunvik, ostrelle or quarnel)" >&2; exit 2 ;;
esac
"$root/scripts/setup.sh" "$root/build"
exec "$root/build/bin/$program"
