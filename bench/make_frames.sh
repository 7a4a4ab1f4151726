#!/usr/bin/env bash
# The benchmark frames, NV21, in FRAME_DIR:
#   scene-WxH.nv21  the library's sample scene, made by the Nv21ToPng tool
#   photo-WxH.nv21  a real photograph, by scripts/photo-frames.sh
#   photo-1920x1080.{nv12,i420}  the same photo as NV12 and I420 (BT.601
#                   video range, as the NV21)
#   photo-full-1920x1080.i420  the photo in BT.601 full range (JFIF)
#   photo-709-1920x1080.i420   the photo in BT.709 video range
#   testsrc2-160x120.nv21  ffmpeg's fully saturated test bars
# Usage: make_frames.sh FRAME_DIR LIBRARY_DIR TOOLS_CLASSPATH
set -euo pipefail
frames=$1 library_dir=$2 tools_cp=$3
mkdir -p "$frames"
sizes="160x120 640x480 1920x1080"

for size in $sizes; do
  [ -s "$frames/scene-$size.nv21" ] ||
    java -Djava.library.path="$library_dir" -cp "$tools_cp" qx.vorlane.tessamir.tools.Nv21ToPng \
      --size "$size" --save-nv21 "$frames/scene-$size.nv21" "$frames/scene-$size.png" >/dev/null
done

scripts/photo-frames.sh "$frames" $sizes
photo=$frames/skimage/usr/lib/python3/dist-packages/skimage/data/coffee.png

# The same scaling, into other arrangements and matrices: ffmpeg names I420
# yuv420p, and full range BT.601 yuvj420p.
scaled() { echo "scale=1920:1080:force_original_aspect_ratio=increase:flags=lanczos$1,crop=1920:1080"; }
for job in "photo nv12 nv12" "photo i420 yuv420p" "photo-full i420 yuvj420p :out_range=pc" \
  "photo-709 i420 yuv420p :out_color_matrix=bt709:out_range=tv"; do
  read -r name extension pix_fmt options <<<"$job"
  out=$frames/$name-1920x1080.$extension
  [ -s "$out" ] || ffmpeg -loglevel error -y -i "$photo" -vf "$(scaled "${options:-}")" -pix_fmt "$pix_fmt" \
    -f rawvideo "$out"
done

[ -s "$frames/testsrc2-160x120.nv21" ] ||
  ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=160x120 -frames:v 1 -pix_fmt nv21 -f rawvideo \
    "$frames/testsrc2-160x120.nv21"
