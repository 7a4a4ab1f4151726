#!/usr/bin/env bash
# The benchmark frames, NV21, in FRAME_DIR:
#   scene-WxH.nv21  the library's sample scene, made by the Nv21ToPng tool
#   photo-WxH.nv21  a real photograph (scikit-image's coffee.png, 600x400,
#                   from Debian's python3-skimage, unpacked but not installed),
#                   scaled to cover WxH and cropped by ffmpeg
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

photo=$frames/skimage/usr/lib/python3/dist-packages/skimage/data/coffee.png
if [ ! -s "$photo" ]; then
  (cd "$frames" && rm -f python3-skimage_*.deb && apt-get download -q python3-skimage >/dev/null 2>&1) ||
    (apt-get update -q >/dev/null && cd "$frames" && apt-get download -q python3-skimage >/dev/null)
  dpkg -x "$frames"/python3-skimage_*.deb "$frames/skimage"
  rm -f "$frames"/python3-skimage_*.deb
fi
for size in $sizes; do
  w=${size%x*} h=${size#*x}
  [ -s "$frames/photo-$size.nv21" ] ||
    ffmpeg -loglevel error -y -i "$photo" \
      -vf "scale=$w:$h:force_original_aspect_ratio=increase:flags=lanczos,crop=$w:$h" \
      -pix_fmt nv21 -f rawvideo "$frames/photo-$size.nv21"
done

[ -s "$frames/testsrc2-160x120.nv21" ] ||
  ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=160x120 -frames:v 1 -pix_fmt nv21 -f rawvideo \
    "$frames/testsrc2-160x120.nv21"
