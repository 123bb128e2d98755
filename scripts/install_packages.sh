#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# install_missing PACKAGE...: installs those of the given Debian packages that
# are not installed yet (with sudo unless run as root). Sourced by the set-up
# scripts.
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  # Waits for another apt run's lock instead of failing at once.
  local apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900)
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}
