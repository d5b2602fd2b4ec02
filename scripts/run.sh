#!/usr/bin/env bash
# The main job: installs what the build needs, builds the plug-in and the stand-in host (an
# optimised tree in build/release), then starts the host with the plug-in's bundle. The host prints
# what it serves; "quit" on its console or Ctrl-C ends it cleanly. Arguments are passed to the host
# (for instance --settings FILE, or --list to print the plug-in's factory and stop).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD"
# With the test tools: the bundle's web app "remote" is packed by packarchive.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build/release --target vux-host plugin_bundle

exec build/release/host/vux-host "$@" build/release/plugin/VUXRemote.bundle
