#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job: the bundled sample page through vyrun.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
build/bin/vyrun samples/welcome.vyh
