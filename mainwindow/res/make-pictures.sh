#!/bin/sh
# Draws the pictures of reelkeep.exe with ImageMagick. The results are kept in
# the repository; run this again only after changing a picture here.
# Strips are 24-bit bitmaps whose magenta pixels are transparent.
set -eu
cd "$(dirname "$0")"
M='#FF00FF'

# A film reel: a disc with five holes round a hub.
reel() { # size outline fill holes
  s=$1; c=$((s / 2)); r=$((s * 44 / 100)); h=$((s * 11 / 100)); d=$((s * 25 / 100))
  set -- -fill "$3" -stroke "$2" -strokewidth $((s / 16 + 1)) -draw "circle $c,$c $c,$((c - r))" \
    -fill "$4" -stroke "$2" -strokewidth 1
  for a in 0 72 144 216 288; do
    x=$(awk -v c=$c -v d=$d -v a=$a 'BEGIN{printf "%d", c + d * sin(a * 3.14159 / 180)}')
    y=$(awk -v c=$c -v d=$d -v a=$a 'BEGIN{printf "%d", c - d * cos(a * 3.14159 / 180)}')
    set -- "$@" -draw "circle $x,$y $x,$((y - h))"
  done
  set -- "$@" -fill "$2" -draw "circle $c,$c $c,$((c - s / 16 - 1))"
  printf '%s\n' "$@"
}

# Program icon at three sizes.
for s in 16 32 48; do
  IFS='
'
  convert -size ${s}x${s} xc:none $(reel $s '#1F3F7F' '#4F8FDF' white) -fill none "icon$s.png"
  unset IFS
done
convert icon16.png icon32.png icon48.png reelkeep.ico
rm -f icon16.png icon32.png icon48.png

# Tool bar, 32x32 each: add, detect in page, detect in cache, properties,
# browse folder, download, delete, search, options, exit.
convert -size 320x32 xc:"$M" +antialias -strokewidth 2 \
  -fill white -stroke '#404040' -draw 'rectangle 5,3 22,28' \
  -fill '#20A020' -stroke '#106010' -draw 'rectangle 18,14 30,18' -draw 'rectangle 22,10 26,22' \
  -fill '#9FCFFF' -stroke '#1F5F9F' -draw 'circle 47,15 47,4' \
  -stroke '#1F5F9F' -draw 'line 36,15 58,15' -draw 'line 47,4 47,26' -fill none -draw 'ellipse 47,15 5,11 0,360' \
  -stroke '#404040' -strokewidth 4 -draw 'line 54,22 61,29' -strokewidth 2 \
  -fill '#E0C060' -stroke '#806020' -draw 'ellipse 78,9 10,4 0,360' -draw 'rectangle 68,9 88,23' -draw 'ellipse 78,23 10,4 0,180' \
  -fill none -stroke '#404040' -draw 'circle 86,21 86,16' -strokewidth 4 -draw 'line 89,25 93,29' -strokewidth 2 \
  -fill white -stroke '#404040' -draw 'rectangle 103,3 122,28' -draw 'line 107,9 118,9' -draw 'line 107,14 118,14' -draw 'line 107,19 118,19' -draw 'line 107,24 114,24' \
  -fill '#F0D070' -stroke '#907020' -draw 'polygon 130,9 139,9 142,12 157,12 157,27 130,27' \
  -fill '#2070D0' -stroke '#104080' -draw 'polygon 175,4 185,4 185,16 191,16 180,28 169,16 175,16' \
  -fill none -stroke '#D02020' -strokewidth 5 -draw 'line 201,7 218,24' -draw 'line 218,7 201,24' -strokewidth 2 \
  -fill '#DFEFFF' -stroke '#404040' -draw 'circle 236,13 236,5' -strokewidth 5 -draw 'line 242,19 252,29' -strokewidth 2 \
  -fill '#909090' -stroke '#404040' -draw 'line 264,9 284,9' -draw 'line 264,16 284,16' -draw 'line 264,23 284,23' \
  -fill '#3070C0' -draw 'rectangle 268,6 272,12' -draw 'rectangle 277,13 281,19' -draw 'rectangle 270,20 274,26' \
  -fill '#C09060' -stroke '#604020' -draw 'rectangle 294,3 310,28' \
  -fill '#20A020' -stroke '#106010' -draw 'polygon 306,12 314,12 314,8 319,16 314,24 314,20 306,20' \
  -type TrueColor BMP3:toolbar.bmp

# Tree, 16x16 each: root reel, downloading, downloaded, deleted, category.
IFS='
'
convert -size 16x16 xc:"$M" +antialias $(reel 16 '#1F3F7F' '#4F8FDF' white) -type TrueColor tree-root.png
unset IFS
convert -size 64x16 xc:"$M" +antialias -strokewidth 1 \
  -fill '#2070D0' -stroke '#104080' -draw 'polygon 5,1 10,1 10,7 14,7 7,14 1,7 5,7' \
  -fill '#F0D070' -stroke '#907020' -draw 'polygon 17,3 22,3 24,5 31,5 31,14 17,14' \
  -fill none -stroke '#108010' -strokewidth 2 -draw 'polyline 20,9 23,12 29,6' -strokewidth 1 \
  -fill '#C0C0C0' -stroke '#505050' -draw 'rectangle 36,4 43,15' -draw 'line 34,3 45,3' -draw 'rectangle 38,1 41,3' \
  -draw 'line 38,6 38,13' -draw 'line 41,6 41,13' \
  -fill '#F0D070' -stroke '#907020' -draw 'polygon 49,3 54,3 56,5 63,5 63,14 49,14' \
  -type TrueColor tree-rest.png
convert tree-root.png tree-rest.png +append -type TrueColor BMP3:tree.bmp
rm -f tree-root.png tree-rest.png

# Item states, 16x16 each: manual start, queued, failed or deleted, downloaded.
convert -size 64x16 xc:"$M" +antialias -strokewidth 1 \
  -fill '#808080' -stroke '#404040' -draw 'rectangle 4,3 6,12' -draw 'rectangle 9,3 11,12' \
  -fill white -stroke '#2060B0' -draw 'circle 23,8 23,2' -draw 'line 23,8 23,4' -draw 'line 23,8 26,8' \
  -fill none -stroke '#D02020' -strokewidth 3 -draw 'line 35,3 44,12' -draw 'line 44,3 35,12' \
  -stroke '#108010' -draw 'polyline 50,8 54,12 61,4' \
  -type TrueColor BMP3:states.bmp

# About box picture, 200x300.
IFS='
'
convert -size 200x300 gradient:'#2F5F9F'-'#0F1F3F' \
  \( -size 120x120 xc:none $(reel 120 '#DFEFFF' '#4F8FDF' '#1F3F6F') \) -geometry +40+50 -composite \
  -fill white -stroke none -font DejaVu-Sans-Bold -pointsize 26 -gravity north -annotate +0+200 'Reelkeep' \
  -font DejaVu-Sans -pointsize 12 -annotate +0+240 'your Flash movie library' \
  -type TrueColor BMP3:about.bmp
unset IFS
