#!/usr/bin/env bash
# Remakes video.webm, the clip behind every VIDEO attachment the server makes up: 160x120, 2 s at 10 frames/s,
# VP8 with a key frame every half second, no audio (a sun going down on a gradient). Needs ffmpeg, which only this
# script uses; the server itself reads the committed file. After remaking it, check the constants in src/video.ts.
set -euo pipefail
cd "$(dirname "$0")"
sol='lt(hypot(X-80\,Y-(28+22*T))\,16)'
ffmpeg -y -loglevel error -f lavfi -i "color=c=black:s=160x120:r=10:d=2" \
  -vf "format=rgb24,geq=r='if($sol,255,250-Y)':g='if($sol,214,150-Y)':b='if($sol,110,70+Y)',format=yuv420p" \
  -c:v libvpx -b:v 40k -g 5 -auto-alt-ref 0 -an -map_metadata -1 -fflags +bitexact -flags +bitexact video.webm
