#!/usr/bin/env bash
# Draws the player's button pictures and icon with ImageMagick. The results
# are committed; run this again only to change them.
#   play.bmp, pause.bmp, close.bmp  18 x 18, 24-bit, magenta (ff00ff) shows through
#   reelview.ico                    16, 32 and 48 pixels
set -euo pipefail
cd "$(dirname "$0")"

button() {  # button NAME DRAW...
  local name=$1
  shift
  convert -size 18x18 xc:'#ff00ff' +antialias "$@" -type TrueColor "BMP3:$name.bmp"
}

button play  -fill '#1f7a1f' -stroke '#145214' -draw 'polygon 5,3 15,9 5,15'
button pause -fill '#2a4f8f' -stroke '#1b355f' -draw 'rectangle 4,3 7,14' -draw 'rectangle 10,3 13,14'
button close -stroke '#a32020' -strokewidth 3 -draw 'line 4,4 13,13' -draw 'line 13,4 4,13'

# A reel: dark disc, light holes, and a play mark in the middle.
icon_layer() {  # icon_layer SIZE FILE
  local s=$1 r c h
  c=$((s / 2)); r=$((s / 2 - 1)); h=$((s / 7 > 1 ? s / 7 : 1))
  convert -size "${s}x${s}" xc:none \
    -fill '#2b2b33' -draw "circle $c,$c $c,$((c - r))" \
    -fill '#d8d8e0' \
    -draw "circle $c,$((c - r / 2 - 1)) $c,$((c - r / 2 - 1 - h))" \
    -draw "circle $c,$((c + r / 2 + 1)) $c,$((c + r / 2 + 1 - h))" \
    -draw "circle $((c - r / 2 - 1)),$c $((c - r / 2 - 1)),$((c - h))" \
    -draw "circle $((c + r / 2 + 1)),$c $((c + r / 2 + 1)),$((c - h))" \
    -fill '#f0a020' -draw "polygon $((c - h)),$((c - h)) $((c + h + 1)),$c $((c - h)),$((c + h))" \
    "$2"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for s in 16 32 48; do icon_layer "$s" "$tmp/$s.png"; done
convert "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" reelview.ico
