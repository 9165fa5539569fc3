#!/usr/bin/env bash
# Configures the suite's main build, build/, as ./test.sh and
# tests/stress_suite.sh build it: everything, the tests and benchmarks
# included (./build.sh builds the same tree without them), compiled through ccache so
# that the trees the tests build of the same sources (run.sh's build-run/,
# a copy of the project) reuse it. Arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
exec cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHO_BAREMETAL=ON -DECHO_TESTS=ON -DECHO_BENCH=ON -DECHO_CCACHE=ON "$@"
