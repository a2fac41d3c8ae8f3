#!/usr/bin/env bash
# The commands of README.md and docs/*.md as they are written, on an installed
# tree and on the build tree (tests/docs/run_docs.py), with the ones that build
# and install: the README's install command builds its own tree from this
# source, and that install is the installed tree the pages' commands use.
# The test docs.commands of the suite runs the rest against BUILD installed.
#
# Usage: .ci/docs.sh [BUILD_DIR]   (default: build, the default preset's, built)
set -euo pipefail
cd "$(dirname "$0")/.."
/usr/bin/python3 tests/docs/run_docs.py --source . --build "${1:-build}" --builds
