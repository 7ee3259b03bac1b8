#!/usr/bin/env bash
# Runs a test program in a network namespace of its own, inside a user
# namespace that maps the caller to root there, so that the program may
# change links and addresses without touching the host's network. Exit 77
# (skipped) where the system allows no such namespaces or has no iproute2.
# Usage: private-netns.sh TEST_BINARY [ARGS...]
set -uo pipefail
command -v unshare >/dev/null && command -v ip >/dev/null || exit 77
unshare -rn true 2>/dev/null || { echo "no unprivileged network namespaces here"; exit 77; }
exec unshare -rn env QX_IN_PRIVATE_NETNS=1 "$@"
