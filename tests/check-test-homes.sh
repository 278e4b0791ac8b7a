#!/usr/bin/env bash
# Fails when a test would run with the real home of whoever runs it: each
# registered test must have HOME pointed at the build tree's test home, and a
# test started by hand (here tst_connection, whose file dialog writes Qt's
# settings) must leave the home it was started with untouched.
#   check-test-homes.sh CMAKE TEST_HOME BIN     (run by ctest in the build folder)
set -euo pipefail
ctest=$(dirname "$1")/ctest
home=$2
bin=$3
"$ctest" --show-only=json-v1 | python3 -c '
import json, sys
home = sys.argv[1]
bad = []
for test in json.load(sys.stdin)["tests"]:
    if test["name"] == "tests_keep_out_of_home":
        continue
    env = next((p["value"] for p in test.get("properties", []) if p["name"] == "ENVIRONMENT"), [])
    if "HOME=" + home not in env:
        bad.append(test["name"])
if bad:
    sys.exit("these tests would run in the real home: " + ", ".join(bad))
print("every test runs with HOME=" + home)
' "$home"

# By hand: in a "real" home of its own, with none of the test environment.
real=$(mktemp -d)
trap 'rm -rf "$real"' EXIT
env -u WELCORA_TEST_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME \
    -u XDG_STATE_HOME HOME="$real" QT_QPA_PLATFORM=offscreen \
    "$bin/tst_connection" >"$real.log" 2>&1 || { cat "$real.log"; rm -f "$real.log"; exit 1; }
rm -f "$real.log"
if [ -n "$(ls -A "$real")" ]; then
    echo "tst_connection started by hand wrote into its home:" >&2
    find "$real" >&2
    exit 1
fi
echo "a test started by hand leaves its home untouched"
