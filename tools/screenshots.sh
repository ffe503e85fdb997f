#!/usr/bin/env bash
# Writes the README's screenshots into docs/: runs the tests that take them with
# VR_WRITE_DOCS=1 (an ordinary test run keeps its screenshots in the build tree).
set -euo pipefail
cd "$(dirname "$0")/.."
VR_WRITE_DOCS=1 ./test.sh -- -R "test_connection_window|test_connection_find|test_remote_window|test_remote_access|test_commands|screenshot|e2e_ftp_folders"
