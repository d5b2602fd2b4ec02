#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Non-interactive, idempotent: packages already present are skipped, and apt-get update runs once at most.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build ccache pkg-config
  libexpat1-dev rapidjson-dev zlib1g-dev libicu-dev libssl-dev
  libavahi-compat-libdnssd-dev avahi-daemon avahi-utils dbus
  netcat-openbsd iproute2 util-linux
  libgtest-dev libgmock-dev libbenchmark-dev uuid-dev
  curl wrk nginx python3-websockets locales
  nodejs chromium
  unicode-data bzip2 tzdata
  clang libclang-rt-14-dev clang-format
  libxml2-utils libboost-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Locale-independence tests run under a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

# Measurement-system tests need a locale of U.S. customary units beside the metric one above.
if ! locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i en_US -f UTF-8 en_US.UTF-8
fi

# Node's npm comes with some builds of nodejs and is a package of its own with Debian's.
if ! command -v npm >/dev/null 2>&1; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends npm
fi

# The WebSocket peers of the interoperability tests and the echo benchmark, at the locked versions,
# in the project's own folder (never global); installed again only when the lock file changed.
peers="$(dirname "$0")/../tests/peers/node"
if [ ! "$peers/node_modules/.package-lock.json" -nt "$peers/package-lock.json" ]; then
  npm ci --prefix "$peers" --no-audit --no-fund --loglevel=error
fi
