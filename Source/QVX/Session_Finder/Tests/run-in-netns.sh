#!/bin/sh
# Runs a test program inside a network namespace of its own, whose only interface is the
# loopback with multicast on and the multicast range routed through it, so that nothing the
# tests send reaches the machine's interfaces. Exits 77 (skipped) when no namespace can be made.
set -eu

if [ "${QVX_IN_TEST_NETNS:-}" != "1" ]; then
    export QVX_IN_TEST_NETNS=1
    for Flags in -rn -n; do
        if unshare $Flags true 2>/dev/null; then
            exec unshare $Flags "$0" "$@"
        fi
    done
    echo "run-in-netns: cannot make a network namespace here; the session tests are skipped" >&2
    exit 77
fi

ip link set lo up multicast on
ip route add 224.0.0.0/4 dev lo src 127.0.0.1
exec "$@"
