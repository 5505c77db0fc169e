#!/usr/bin/env bash
# Runs trellim-cli's document commands over every project folder of a corpus
# and stores what they print, their exit codes and the files they write, so
# that two builds can be compared with diff -r.
#
#   scripts/compare-outputs.sh CLI CORPUS_FOLDER OUT_FOLDER
#   scripts/compare-outputs.sh --diff OUT_BEFORE OUT_AFTER
#
# A corpus of damaged var.xml files comes from scripts/var-corpus.py. The
# report's creation time and the output folder's name in the messages are
# masked; every other byte is kept.
set -u

if [ "${1:-}" = "--diff" ]; then
    diff -r "$2" "$3" > /dev/null && { echo "identical: $(find "$2" -mindepth 1 -maxdepth 1 -type d | wc -l) projects"; exit 0; }
    diff -rq "$2" "$3"
    exit 1
fi
if [ $# -ne 3 ]; then
    echo "usage: $0 CLI CORPUS_FOLDER OUT_FOLDER | --diff OUT_BEFORE OUT_AFTER" >&2
    exit 2
fi
cli=$(realpath "$1")
corpus=$(realpath "$2")
out=$3
rm -rf "$out"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}

run() { # name, command...
    local name=$1
    shift
    "$@" > "$dir/$name.out" 2> "$dir/$name.err" < /dev/null
    echo $? > "$dir/$name.rc"
}

for project in "$corpus"/*/; do
    project=${project%/}
    dir=$out/$(basename "$project")
    mkdir -p "$dir"
    run compose "$cli" compose "$project" --output "$dir/bank.bin"
    run eds "$cli" eds "$project" --output "$dir/project.eds"
    run check "$cli" check "$project"
    run check-json "$cli" check "$project" --json
    run sdo-export "$cli" sdo export "$project" --output "$dir/sdo.csv"
    run report "$cli" report "$project" --output "$dir/report.html" --format html
    [ -f "$dir/report.html" ] && sed -i -E 's|(Report created</th><td>)[^<]*|\1(time)|' "$dir/report.html"
    # The output folder differs between runs; the corpus folder does not.
    sed -i "s|$out/|OUT/|g" "$dir"/*.out "$dir"/*.err
done
echo "$(find "$out" -mindepth 1 -maxdepth 1 -type d | wc -l) projects run"
