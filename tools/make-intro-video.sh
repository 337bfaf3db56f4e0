#!/bin/bash
# Makes content/video/intro.webm, the video of the introduction: the slides tools/intro/slide-N.svg,
# each shown while espeak-ng reads line N of tools/intro/narration.txt; and beside it intro.vtt,
# its Russian subtitles: the phrases of line N of tools/intro/subtitles.txt, timed by the same
# speech that times the slides.
# Run it by hand after changing a slide, the narration or the subtitles and commit the results
# together; the program's build never runs it. Needs ffmpeg (Debian's, which renders SVG
# through librsvg) and espeak-ng.
#   tools/make-intro-video.sh [OUT.webm]        (the subtitles go to OUT.vtt)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src="$here/intro"
out="${1:-$(dirname "$here")/content/video/intro.webm}"
vtt="${out%.webm}.vtt"

total=54       # seconds; the intro window closes at 54.85 s, so the last slide is fully shown by then
fps=12         # slides are still pictures, a low rate keeps the file small
lead=0.4       # silence before the first word
minpause=0.3   # at least this much quiet after each slide's words
hold=0.5       # a slide's last subtitle stays this long after its words, if the slide lasts
voice=ru
speed=160      # words per minute

die() { echo "make-intro-video: $*" >&2; exit 1; }

for tool in ffmpeg ffprobe espeak-ng awk; do
    command -v "$tool" >/dev/null || die "не найдена программа $tool (apt-get install ffmpeg espeak-ng)"
done
decoders=$(ffmpeg -hide_banner -decoders 2>/dev/null)
[[ $decoders == *librsvg* ]] || die "ffmpeg собран без librsvg и не умеет рисовать SVG"

# One narration line per slide; comments and empty lines do not count. A bar divides a line
# into the phrases of its subtitles and is not read out.
textlines() { grep -v -e '^#' -e '^[[:space:]]*$' "$1"; }
phrases() { awk -F '|' '{ print NF }' <<<"$1"; }
mapfile -t lines < <(textlines "$src/narration.txt")
mapfile -t shown < <(textlines "$src/subtitles.txt")
n=${#lines[@]}
[ "$n" -gt 0 ] || die "в $src/narration.txt нет ни одной строки текста"
[ "${#shown[@]}" -eq "$n" ] ||
    die "строк текста $n, а строк субтитров ${#shown[@]} в $src/subtitles.txt"
for ((i = 1; i <= n; i++)); do
    [ "$(phrases "${lines[i - 1]}")" -eq "$(phrases "${shown[i - 1]}")" ] ||
        die "строка $i: реплик в narration.txt и subtitles.txt не поровну"
done
for ((i = 1; i <= n; i++)); do
    [ -f "$src/slide-$i.svg" ] || die "строк текста $n, но нет слайда $src/slide-$i.svg"
done
[ ! -e "$src/slide-$((n + 1)).svg" ] || die "слайд slide-$((n + 1)).svg лишний: для него нет строки текста"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }

say() { espeak-ng -v "$voice" -s "$speed" -w "$1" "$2"; }
trim() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' <<<"$1"; }

# Each phrase is also spoken alone: its share of the line's time is its share of the speech.
spoken=()
: >"$work/phrases.tsv"
for ((i = 1; i <= n; i++)); do
    IFS='|' read -r -a said <<<"${lines[i - 1]}"
    IFS='|' read -r -a written <<<"${shown[i - 1]}"
    line=""
    for ((j = 0; j < ${#said[@]}; j++)); do
        p=$(trim "${said[j]}")
        line+="${line:+ }$p"
        if [ "${#said[@]}" -gt 1 ]; then
            say "$work/phrase.wav" "$p"
            d=$(seconds "$work/phrase.wav")
        else
            d=1
        fi
        printf '%d\t%s\t%s\n' "$i" "$d" "$(trim "${written[j]}")" >>"$work/phrases.tsv"
    done
    say "$work/say-$i.wav" "$line"
    spoken+=("$(seconds "$work/say-$i.wav")")
    ffmpeg -hide_banner -loglevel error -y -i "$src/slide-$i.svg" "$work/slide-$i.png"
done

# Each slide lasts as long as its words plus an equal share of the time left, in whole frames;
# the last slide takes up the rounding so the video is exactly $total seconds long.
mapfile -t frames < <(printf '%s\n' "${spoken[@]}" | awk -v total="$total" -v fps="$fps" \
    -v lead="$lead" -v minpause="$minpause" '
    { d[NR] = $1; sum += $1 }
    END {
        pause = (total - lead - sum) / NR
        if (pause < minpause) {
            printf "текст слишком длинный: %.1f с речи при %d с ролика\n", sum, total > "/dev/stderr"
            exit 1
        }
        used = 0
        for (i = 1; i < NR; i++) {
            f = int((d[i] + pause + (i == 1 ? lead : 0)) * fps + 0.5)
            print f; used += f
        }
        print total * fps - used
    }') || die "не удалось разложить время по слайдам"
[ "${#frames[@]}" -eq "$n" ] || die "не удалось разложить время по слайдам"

# The subtitles: each slide's words begin where its slide does (the first after the lead-in
# silence) and its phrases share the words' time; the last stays a little after them.
printf '%s\n' "${frames[@]}" >"$work/frames.txt"
printf '%s\n' "${spoken[@]}" >"$work/spoken.txt"
awk -F '\t' -v fps="$fps" -v lead="$lead" -v hold="$hold" -v total="$total" '
    function stamp(t,   ms) {
        ms = int(t * 1000 + 0.5)
        return sprintf("%02d:%02d:%02d.%03d", int(ms / 3600000), int(ms / 60000) % 60,
                       int(ms / 1000) % 60, ms % 1000)
    }
    FILENAME == ARGV[1] { start[FNR + 1] = start[FNR] + $1 / fps; slides = FNR; next }
    FILENAME == ARGV[2] { said[FNR] = $1; next }
    { k = ++count; line[k] = $1; part[k] = $2; text[k] = $3; sum[$1] += $2 }
    END {
        print "WEBVTT"
        print ""
        print "NOTE Сделано tools/make-intro-video.sh из tools/intro/subtitles.txt: правьте там."
        start[slides + 1] = total
        for (k = 1; k <= count; k++) {
            i = line[k]
            if (k == 1 || line[k - 1] != i) { t = start[i] + (i == 1 ? lead : 0); words = t + said[i] }
            from = t
            t += part[k] / sum[i] * said[i]
            to = (k == count || line[k + 1] != i) ? words + hold : t
            if (to > start[i + 1]) to = start[i + 1]
            printf "\n%d\n%s --> %s\n%s\n", k, stamp(from), stamp(to), text[k]
        }
    }' "$work/frames.txt" "$work/spoken.txt" "$work/phrases.tsv" >"$work/intro.vtt" ||
    die "не удалось рассчитать время субтитров"

# Inputs: slide 1, words 1, slide 2, words 2, …; each slide fades in from black and out to
# black, except the last, which stays on screen until the window closes.
inputs=()
graph=""
chain=""
fade=4
for ((i = 1; i <= n; i++)); do
    f=${frames[i - 1]}
    len=$(awk -v f="$f" -v fps="$fps" 'BEGIN { printf "%.4f", f / fps }')
    inputs+=(-loop 1 -framerate "$fps" -t "$len" -i "$work/slide-$i.png" -i "$work/say-$i.wav")
    v=$((2 * (i - 1)))
    a=$((v + 1))
    vf="trim=end_frame=$f,setpts=PTS-STARTPTS,format=yuv420p,fade=t=in:s=0:n=$fade"
    [ "$i" -lt "$n" ] && vf="$vf,fade=t=out:s=$((f - fade)):n=$fade"
    af="aresample=48000,aformat=channel_layouts=mono,volume=-1.5dB"
    [ "$i" -eq 1 ] && af="$af,adelay=delays=$(awk -v s="$lead" 'BEGIN { print int(s * 1000) }'):all=1"
    af="$af,apad,atrim=end=$len,asetpts=N/SR/TB"
    graph+="[$v:v]$vf[v$i];[$a:a]$af[a$i];"
    chain+="[v$i][a$i]"
done
graph+="${chain}concat=n=$n:v=1:a=1[v][a]"

mkdir -p "$(dirname "$out")"
ffmpeg -hide_banner -loglevel error -y "${inputs[@]}" -filter_complex "$graph" -map "[v]" -map "[a]" \
    -c:v libvpx-vp9 -crf 36 -b:v 0 -row-mt 1 -g 120 -r "$fps" \
    -c:a libopus -b:a 40k \
    -metadata title="Тривеста — вступление" -f webm "$work/intro.webm"
mv "$work/intro.webm" "$out"
mv "$work/intro.vtt" "$vtt"

echo "make-intro-video: $out, $vtt"
ffprobe -v error -show_entries format=duration,size:stream=codec_name,width,height \
    -of default=noprint_wrappers=1 "$out"
