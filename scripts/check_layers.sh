#!/usr/bin/env bash
# Checks that the program's folders depend one way: every quoted include of a source folder names a
# folder of the same layer or one below it, and no folders include each other, however indirectly.
# platform/'s subfolders count as folders of their own; a file directly in platform/ is "platform".
# Prints the folder graph (one "from -> to" line each) and exits 1 on the first kind of fault found.
set -euo pipefail
cd "$(dirname "$0")/.."

# Layer of each folder, bottom (0) to top. A folder may include folders of its own layer or lower.
declare -A layer=(
    [geometry]=0 [platform]=0 [platform/win]=0 [platform/owl]=0 [platform/qt]=0
    [wo]=0 [resources]=0 [selection]=0
    [model]=1 [imaging]=1
    [import]=2
    [document]=3
    [render]=4
    [settings]=5 [script]=5
    [dialogs]=6
    [app]=7
    [tools]=8
)

folder_of() {
    case "$1" in
        platform/*/*) echo "${1%/*}" | cut -d/ -f1-2 ;;
        platform/*) echo platform ;;
        *) echo "${1%%/*}" ;;
    esac
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
status=0

while IFS= read -r file; do
    from=$(folder_of "$file")
    [ -n "${layer[$from]+x}" ] || continue
    while IFS= read -r target; do
        to=$(folder_of "$target")
        [ -n "${layer[$to]+x}" ] || continue
        [ "$from" = "$to" ] && continue
        echo "$from $to" >>"$edges"
        if [ "${layer[$to]}" -gt "${layer[$from]}" ]; then
            echo "layer fault: $file includes $target ($from is below $to)"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -- '*.h' '*.cpp' | grep -v -E '^(tests|bench|fuzz)/')

sort -u "$edges" -o "$edges"
echo "folder graph:"
awk '{ printf "  %s -> %s\n", $1, $2 }' "$edges"

# tsort names the members of any cycle on standard error.
if ! cycles=$(tsort "$edges" 2>&1 >/dev/null) || [ -n "$cycles" ]; then
    echo "include cycle between folders:"
    sed -e 's/^tsort: //' -e '/input contains a loop/d' -e 's/^/  /' <<<"$cycles"
    status=1
fi
exit $status
