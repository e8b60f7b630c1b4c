#!/usr/bin/env bash
# The main job: installs what is missing, builds in Release what the run needs
# (the program, the libraries and data it loads, the tools the run calls; the
# tests and benchmarks are ./test.sh's) and runs lumocr headless on the default
# scenario (resources/scenarios/main.txt) on a fresh device root under out/,
# printing each step and where the results are. The program's debug log goes
# to lumocr.log in the run's folder, the build's output to out/build.log.
#   ./run.sh                        the default scenario
#   ./run.sh --root DIR             on that device root, reused as it is (pictures
#                                   and contacts accumulate, as on the handset)
#   ./run.sh --photo FILE           the camera sees FILE (JPEG or PNG), not the
#                                   drawn card: the card road, the contact saved
#   ./run.sh --photo FILE --document  the document road on FILE: the page's text saved
#   ./run.sh --window               lumocr in a desktop window for a person (SDL2)
#   ./run.sh --tools                the codec and the OCR engine through their tools
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"

usage() {
  echo "usage: ./run.sh [--root DIR] [--photo FILE [--document]] [--window | --tools]"
}
root="" photo="" document=0 mode=scenario
while [ $# -gt 0 ]; do
  case "$1" in
  --root) [ $# -ge 2 ] || { usage >&2; exit 2; }; root=$(realpath -m "$2"); shift 2 ;;
  --photo)
    [ $# -ge 2 ] || { usage >&2; exit 2; }
    [ -f "$2" ] || { echo "run.sh: no such picture: $2" >&2; exit 2; }
    photo=$(realpath "$2"); shift 2 ;;
  --document) document=1; shift ;;
  --window) mode=window; shift ;;
  --tools) mode=tools; shift ;;
  --help | -h) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
  esac
done
if [ $document = 1 ] && [ -z "$photo" ]; then
  echo "run.sh: --document goes with --photo FILE (the default road has its own page)" >&2
  exit 2
fi

tools/scripts/deps.sh
mkdir -p "$top/out"
echo "== building lumocr and the tools the run needs in build/ (output in out/build.log)"
started=$(date +%s)
if ! LUM_BUILD_TARGET=lumrun tools/scripts/build.sh build -DCMAKE_BUILD_TYPE=Release > "$top/out/build.log" 2>&1; then
  tail -n 30 "$top/out/build.log" >&2
  echo "run.sh: the build failed (its whole output is in out/build.log)" >&2
  exit 1
fi
echo "   built in $(( $(date +%s) - started )) s"
bin="$top/build/bin"

if [ "$mode" = tools ]; then
  exec tools/scripts/tools-demo.sh "$top/out/tools"
fi

# A fresh run folder each time: results of an earlier run are never overwritten.
run=$(mktemp -d "$top/out/run-$(date -u +%Y%m%d-%H%M%S)-XXXX")
fresh=0
[ -n "$root" ] || { root="$run/device"; fresh=1; }
mkdir -p "$root"
if [ $fresh = 1 ]; then
  # A fresh root keeps its pictures after the result view, so the run can list them.
  "$bin/lumreg" --root "$root" set 'HKCU\SOFTWARE\Quarlo\LumOCR' EnableAutoSave dword 1
fi

if [ -n "$photo" ]; then
  # The camera sees the user's picture (a copy inside the device root); the
  # road starts in card mode.
  mkdir -p "$root/My Documents/Photo"
  name=$(basename "$photo")
  cp "$photo" "$root/My Documents/Photo/$name"
  "$bin/lumreg" --root "$root" set 'HKLM\Platform\Camera' Source sz picture
  "$bin/lumreg" --root "$root" set 'HKLM\Platform\Camera' Path sz "\\My Documents\\Photo\\$name"
  "$bin/lumreg" --root "$root" set 'HKCU\SOFTWARE\Quarlo\LumOCR' BCROCR_MODE dword 1
fi

if [ "$mode" = window ]; then
  echo "== lumocr in a window on device root $root (keys: README)"
  echo "   its log: $run/lumocr.log"
  LUMOCR_LOG="$run/lumocr.log" exec "$bin/lumocr" --root "$root" --window
fi

# The default road types a correction over the drawn card's name; a photo of
# the user's goes the plain card road, or the document road.
scenario="$top/resources/scenarios/main.txt"
if [ -n "$photo" ]; then
  scenario="$top/resources/scenarios/photo-card.txt"
  [ $document = 0 ] || scenario="$top/resources/scenarios/photo-document.txt"
fi
echo "== lumocr, headless, on device root $root"
status=0
# The console gets the scenario's commentary and whatever the program or the
# replay reports (a failed step, with what the program printed); the debug log
# goes to lumocr.log, and the console's lines are kept in lumocr.out.
replay() {  # scenario file
  LUMOCR_LOG="$run/lumocr.log" "$bin/lumocr" --root "$root" --scenario "$1" 2>&1 |
    tee -a "$run/lumocr.out" | sed 's/^/   /'
}
replay "$scenario" || status=$?
# The default road's second start reads back what the first one saved.
if [ $status -eq 0 ] && [ -z "$photo" ]; then
  replay "$top/resources/scenarios/main-restart.txt" || status=$?
fi
"$bin/lumreg" --root "$root" dump > "$run/registry.txt"

shopt -s nullglob nocaseglob
contacts=("$root"/Contacts/*.vcf)
if [ ${#contacts[@]} -gt 0 ]; then
  # The newest contact: the one this run saved.
  newest=$(ls -t "${contacts[@]}" | head -n 1)
  echo "== the contact saved ($newest)"
  grep -E '^(FN|ORG|TITLE|TEL|EMAIL|URL|ADR)[;:]' "$newest" | sed 's/^/   /'
fi

texts=("$root"/My\ Documents/KVIM/D*.txt)
if [ $document = 1 ] && [ ${#texts[@]} -gt 0 ]; then
  # The newest page's text (UTF-16 with its byte order mark), its first lines.
  newest=$(ls -t "${texts[@]}" | head -n 1)
  echo "== the page's text ($newest)"
  iconv -f UTF-16 -t UTF-8 "$newest" | tr -d '\r' | head -n 20 | sed 's/^/   /'
fi

echo "== results in $run"
list() {  # what, then the files
  local what=$1; shift
  local found=0
  for f in "$@"; do
    [ -e "$f" ] || continue
    echo "   $what: $f"
    found=1
  done
  [ $found = 1 ] || echo "   $what: none"
}
list "screenshot" "$root"/Screenshots/*.png
list "picture" "$root"/My\ Documents/KVIM/*.jpg
list "contact" "$root"/Contacts/*.vcf
list "text file" "$root"/My\ Documents/KVIM/*.txt
list "outbox message" "$root"/Outbox/*
echo "   registry: $run/registry.txt"
echo "   log: $run/lumocr.log"
if [ $status -ne 0 ]; then
  echo "lumocr ended with $status: the step that failed and why are named above; the log has the rest" >&2
  exit $status
fi
