#!/usr/bin/env bash
# A real photograph as NV21 frames: scikit-image's coffee.png (600x400, from
# Debian's python3-skimage, downloaded and unpacked into DIR/skimage, never
# installed), scaled by ffmpeg to cover each WxH and cropped, into
# DIR/photo-WxH.nv21 (BT.601 video range, ffmpeg's default).
# Usage: photo-frames.sh DIR WxH...
set -euo pipefail
frames=$1
shift
mkdir -p "$frames"
photo=$frames/skimage/usr/lib/python3/dist-packages/skimage/data/coffee.png
if [ ! -s "$photo" ]; then
  (cd "$frames" && rm -f python3-skimage_*.deb && apt-get download -q python3-skimage >/dev/null 2>&1) ||
    (apt-get update -q >/dev/null && cd "$frames" && apt-get download -q python3-skimage >/dev/null)
  dpkg -x "$frames"/python3-skimage_*.deb "$frames/skimage"
  rm -f "$frames"/python3-skimage_*.deb
fi
for size in "$@"; do
  w=${size%x*} h=${size#*x}
  [ -s "$frames/photo-$size.nv21" ] ||
    ffmpeg -loglevel error -y -i "$photo" \
      -vf "scale=$w:$h:force_original_aspect_ratio=increase:flags=lanczos,crop=$w:$h" \
      -pix_fmt nv21 -f rawvideo "$frames/photo-$size.nv21"
done
