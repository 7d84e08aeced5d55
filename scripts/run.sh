#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job: the VYAS server on the bundled
# sample root folder (samples/vyas) until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "Open http://127.0.0.1:8080/ in a browser; Ctrl-C stops the server."
exec build/bin/vyas samples/vyas
