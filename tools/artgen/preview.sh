#!/usr/bin/env bash
# Composes the start-up desktop from a built stock tree the way the program lays it out (the
# background stretched to the screen, every panel body at its open place with its hide button),
# so the art can be looked at before the program itself runs.
#   tools/artgen/preview.sh STOCK_DIR WIDTH HEIGHT OUT.png [BACKGROUND_INDEX]
set -euo pipefail
stock=$1 W=$2 H=$3 out=$4 index=${5:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert "$stock/RES/desktop/back$index.jpg" -filter point -resize "${W}x${H}!" "$tmp/frame.png"

# place FOLDER BACKGROUND X Y HIDE_X HIDE_Y
place() {
    local dir=$stock/RES/win/$1 back=$2 x=$3 y=$4
    convert "$dir/$back" "$dir/mask.bmp" -alpha off -compose copy_opacity -composite "$tmp/body.png"
    convert "$tmp/frame.png" "$tmp/body.png" -geometry "+${x}+${y}" -compose over -composite "$tmp/frame.png"
    if [ -n "${5:-}" ] && [ -f "$dir/hide.jpg" ]; then
        local fw=$(( $(identify -format %w "$dir/hide.jpg") / 6 )) fh
        fh=$(identify -format %h "$dir/hide.jpg")
        convert "$dir/hide.jpg" "$dir/hidea.bmp" -alpha off -compose copy_opacity -composite \
            -crop "${fw}x${fh}+0+0" +repage "$tmp/hide.png"
        convert "$tmp/frame.png" "$tmp/hide.png" -geometry "+$((x + $5))+$((y + $6))" -compose over -composite "$tmp/frame.png"
    fi
}

# Bottom of the z-order first, as the panel manager paints.
place fun back.jpg -2 $((H - 564)) 59 10
place enum back.jpg 255 $((H - 90)) 479 59
place board back0.jpg 0 $((H - 263)) 120 83
place layer back.jpg $((W - 145)) $((H / 2 - 326)) 3 108
place macro back.jpg $((W - 144)) $((H - 415)) 3 60
place tool back.jpg $((W / 2 - 470)) 0 908 23
cp "$tmp/frame.png" "$out"
