#!/usr/bin/env bash
# Builds the libFuzzer targets of the platform's file readers with clang++
# (ASan + UBSan) and runs each for a bounded time from seeds made here and
# found in ../shared/testdata.
#   run_fuzzers.sh SOURCE_DIR WORK_DIR TESTDATA [SECONDS] [TARGET...]
set -euo pipefail
src=$1; work=$2; testdata=$3; seconds=${4:-60}
shift $(( $# < 4 ? $# : 4 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(PictureFuzzer WaveFuzzer RegistryFuzzer ScenarioFuzzer VideoFirstFrameFuzzer)
clang=$(command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "run_fuzzers: clang++ not found"; exit 1
fi
mkdir -p "$work/obj"
flags="-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I$src/platform/include -I$src/platform/src -I$src/platform/src/media"
p=$src/platform/src
declare -A sources=(
  [PictureFuzzer]="$p/picture.cpp"
  [WaveFuzzer]="$p/wave_format.cpp"
  [RegistryFuzzer]="$p/registry_format.cpp $p/registry_tree.cpp $p/utf.cpp"
  [ScenarioFuzzer]="$p/scenario_parse.cpp $p/registry_tree.cpp $p/utf.cpp"
  [VideoFirstFrameFuzzer]="$p/media/av_media.cpp"
)
declare -A libs=(
  [PictureFuzzer]="-lpng -lgif"
  [VideoFirstFrameFuzzer]="$(pkg-config --libs libavformat libavcodec libswscale libavutil)"
)
# Each source is compiled once, and again only when it or a platform header
# is newer than its object.
object() { echo "$work/obj/$(basename "$(dirname "$1")")-$(basename "$1" .cpp).o"; }
stale=()
for target in "${targets[@]}"; do
  for f in ${sources[$target]} "$src/platform/fuzz/$target.cpp"; do
    o=$(object "$f")
    if [ ! -f "$o" ] || [ "$f" -nt "$o" ] || [ -n "$(find "$src/platform/include" "$p" -name '*.h' -newer "$o" | head -1)" ]; then
      stale+=("$f" "$o")
    fi
  done
done
if [ ${#stale[@]} -gt 0 ]; then
  printf '%s\n' "${stale[@]}" | awk '!seen[$0]++' | paste - - | tr '\t' '\n' |
    xargs -P "$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)" -n 2 sh -c "\"$clang\" $flags -c -o \"\$1\" \"\$0\""
fi
for target in "${targets[@]}"; do
  objs=()
  for f in ${sources[$target]} "$src/platform/fuzz/$target.cpp"; do objs+=("$(object "$f")"); done
  # shellcheck disable=SC2086
  "$clang" -fsanitize=fuzzer,address,undefined -o "$work/$target" "${objs[@]}" ${libs[$target]:-}
done

# Seeds.
seeds=$work/seeds; mkdir -p "$seeds"/{picture,wave,registry,scenario,video}
python3 - "$seeds" "$testdata" <<'PY'
import os, struct, sys, wave, zlib
out, testdata = sys.argv[1], sys.argv[2]
def put(kind, name, data):
    open(os.path.join(out, kind, name), 'wb').write(data)
# Pictures: the first byte picks the format (0 BMP, 1 PNG, 2 GIF89a).
w, h = 6, 5
rows = b''.join(bytes([x * 40 % 256, y * 50 % 256, 90]) * 1 for y in range(h) for x in range(w))
def bmp(bpp):
    stride = (w * bpp + 31) // 32 * 4
    pal = b''.join(bytes([i, i, i, 0]) for i in range(256)) if bpp == 8 else b''
    px = b''.join(bytes((x + y) % 256 for x in range(w)).ljust(stride, b'\0') if bpp == 8 else
                  b''.join(bytes([x * 40 % 256, y * 50 % 256, 90]) for x in range(w)).ljust(stride, b'\0')
                  for y in range(h))
    off = 54 + len(pal)
    return b'BM' + struct.pack('<IHHI', off + len(px), 0, 0, off) + struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, 0, len(px), 0, 0, 0, 0) + pal + px
put('picture', 'bmp24', b'\0' + bmp(24))
put('picture', 'bmp8', b'\0' + bmp(8))
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
raw = b''.join(b'\0' + rows[y * w * 3:(y + 1) * w * 3] for y in range(h))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
put('picture', 'png', b'\1' + png)
# A text chunk claiming ~1.8 GB in a file of a hundred bytes.
ztxt = b'Raw profile\0\0' + zlib.compress(b'x' * 64)
put('picture', 'png-long-ztxt', b'\1' + png[:33] + struct.pack('>I', 0x6e0002f8) + b'zTXt' + ztxt +
    struct.pack('>I', zlib.crc32(b'zTXt' + ztxt)) + png[33:])
gif = b'GIF89a' + struct.pack('<HH', 4, 4) + bytes([0x80, 0, 0]) + bytes([255, 0, 0, 0, 0, 255]) + \
      b'\x21\xf9\x04\x01\x00\x00\x01\x00' + b'\x2c' + struct.pack('<HHHH', 0, 0, 1, 1) + b'\x00\x02\x02\x44\x01\x00\x3b'
put('picture', 'gif', b'\2' + gif)
for root, _, names in os.walk(testdata):
    for n in names:
        if n.endswith('.png') and os.path.getsize(os.path.join(root, n)) < 8192:
            put('picture', 'td-' + n, b'\1' + open(os.path.join(root, n), 'rb').read())
# Waves.
for rate, bits, ch in ((8000, 16, 1), (11025, 8, 2), (1, 8, 1)):
    path = os.path.join(out, 'wave', '%d-%d-%d.wav' % (rate, bits, ch))
    with wave.open(path, 'wb') as f:
        f.setnchannels(ch); f.setsampwidth(bits // 8); f.setframerate(rate)
        f.writeframes(bytes(range(64)))
# A registry file of every kind of value.
put('registry', 'values', '; LumOCR device registry (UTF-8)\n[HKEY_LOCAL_MACHINE\\Platform\\Camera]\n'
    '"Source"=sz:"picture\\0"\n"Focus"=dword:00000001\n[HKEY_CURRENT_USER\\A\\B]\n"Blob"=hex:01,02,ff\n'
    '"Odd"=hex(7):61,00\n"Esc"=sz:"\\x{1F}\\t\\"q\\"\\\\"\n; end\n'.encode())
PY
cp "$src"/resources/scenarios/*.txt "$seeds/scenario/"
if command -v ffmpeg > /dev/null; then
  for spec in "clip.avi:-c:v mjpeg" "clip.3gp:-c:v mpeg4" "h263.3gp:-c:v h263 -s 128x96" "clip.mp4:-c:v libx264 -preset ultrafast"; do
    name=${spec%%:*}
    [ -f "$seeds/video/$name" ] || ffmpeg -v error -y -f lavfi -i testsrc=size=32x32:rate=5 -t 0.6 ${spec#*:} "$seeds/video/$name" || true
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
declare -A seedOf=([PictureFuzzer]=picture [WaveFuzzer]=wave [RegistryFuzzer]=registry [ScenarioFuzzer]=scenario
                   [VideoFirstFrameFuzzer]=video)
# The picture readers never need more than 1 GB at once (the RGBA rows of a
# 16384 x 16384 picture): a larger request is a fault of the input at hand,
# reported there rather than as the run's memory creeping over its limit later.
declare -A mallocLimit=([PictureFuzzer]=1024)
for target in "${targets[@]}"; do
  corpus=$work/corpus-$target; mkdir -p "$corpus"
  "$work/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb="${mallocLimit[$target]:-2048}" \
    -max_len=65536 -timeout=10 \
    -artifact_prefix="$work/$target-" "$corpus" "$seeds/${seedOf[$target]}"
done
