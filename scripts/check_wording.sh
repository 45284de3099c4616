#!/usr/bin/env bash
# The design documents behind this program stay outside the tree: code, comments, tests, scripts,
# documents and file names speak for themselves and never point at them. Exits 1 on any mention.
set -euo pipefail
cd "$(dirname "$0")/.."

pattern='specification|\b(the|a|its|our) spec\b|\bParts? [0-9]+\.[0-9]+|as the original (did|does|program)'
status=0
if git grep -n -I -i -E "$pattern" -- . ':!scripts/check_wording.sh'; then
    echo "the lines above refer to documents outside the tree"
    status=1
fi
if git ls-files | grep -i -E 'spec(ification)?[^a-z]|part[0-9_.-]+[0-9]'; then
    echo "the files above are named after documents outside the tree"
    status=1
fi
exit $status
