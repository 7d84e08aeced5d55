#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, or the ones named.
#   scripts/install-deps.sh [package...]
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libjsoncpp-dev
          libmariadb-dev mariadb-server mariadb-client
          libwxgtk3.2-dev libcairo2-dev libpango1.0-dev fonts-wqy-zenhei xvfb xauth
          chromium chromium-driver python3 nginx-light curl openssl systemd)
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
