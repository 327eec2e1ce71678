#!/usr/bin/env bash
# The acceptance run: the built program on an X display, driven with keys
# only, as a person at the keyboard would. It adds a download and grabs a
# small web site through the menus' keys, then exits, and checks what a
# person sees and what lands on disk.
#
# Usage: run.sh BIN_DIR OUT_DIR
#   BIN_DIR  the build's bin folder (sivano, Plugins/, Languages/, ...)
#   OUT_DIR  where the screenshots go (NN-step.png)
# Needs DISPLAY (CTest runs it under xvfb-run), xdotool, ImageMagick's
# import, python3 and cmp. No window manager is needed: windows are found
# by title and focused with xdotool.
set -uo pipefail

BIN=$(cd "${1:?usage: run.sh BIN_DIR OUT_DIR}" && pwd)
OUT=${2:?usage: run.sh BIN_DIR OUT_DIR}
HERE=$(cd "$(dirname "$0")" && pwd)
SERVER_SCRIPT=$HERE/../servers/http_server.py
# A hang guard, not a speed limit.
LIMIT=${SIVANO_ACCEPTANCE_LIMIT:-60}
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3

for tool in xdotool import cmp "$PYTHON"; do
  command -v "$tool" >/dev/null || { echo "acceptance: $tool is not installed" >&2; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "acceptance: no DISPLAY; run it under xvfb-run" >&2; exit 1; }

mkdir -p "$OUT"
rm -f "$OUT"/*.png
WORK=$(mktemp -d "${TMPDIR:-/tmp}/sivano-acceptance.XXXXXX")
HOME_DIR=$WORK/home
DOWNLOADS=$WORK/downloads
SERVED=$WORK/served
LOG=$HOME_DIR/sivano.log
# Names of this run's own for the shared blocks, channel and locks: another
# copy of the program, the user's or another test's, is never touched.
PREFIX="acc$$-"
SIVANO_PID=
SERVER_PID=
STEP=00-start

cleanup() {
  if [ -n "$SIVANO_PID" ] && kill -0 "$SIVANO_PID" 2>/dev/null; then
    kill -KILL "$SIVANO_PID" 2>/dev/null
    wait "$SIVANO_PID" 2>/dev/null
    # A killed program leaves its exchange block behind.
    rm -f "/dev/shm/${PREFIX}SIVANO_XCHANGE$(id -u)"
  fi
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null
    wait "$SERVER_PID" 2>/dev/null
  fi
}
trap cleanup EXIT

shot() {
  import -window root "$OUT/$1.png" 2>/dev/null || echo "acceptance: no screenshot for $1" >&2
}

windows() {
  local w
  for w in $(xdotool search --name . 2>/dev/null); do
    printf '  %s %s\n' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)"
  done
}

fail() {
  echo "acceptance: step $STEP failed: $*" >&2
  shot "$STEP"
  echo "screenshot: $OUT/$STEP.png" >&2
  echo "windows:" >&2
  windows >&2
  echo "log tail:" >&2
  tail -n 25 "$LOG" >&2 2>/dev/null
  echo "work folder kept: $WORK" >&2
  exit 1
}

step() {
  STEP=$1
  echo "acceptance: $STEP"
}

# Waits until the command succeeds, at most LIMIT seconds.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + LIMIT))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$what did not happen within $LIMIT s"
    sleep 0.3
  done
}

# The visible window whose title starts with the text, or nothing.
window_titled() {
  xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n 1
}
has_window() { [ -n "$(window_titled "$1")" ]; }
no_window() { [ -z "$(window_titled "$1")" ]; }

# Waits for the window and gives it the keyboard focus.
focus() {
  local title=$1 win
  wait_for "a window \"$title\"" has_window "$title"
  win=$(window_titled "$title")
  timeout "$LIMIT" xdotool windowfocus --sync "$win" || fail "window \"$title\" did not take the focus"
}

# Keys go through XTEST to the focused window, press and release alike.
# (Sent to a window with XSendEvent, the release of a key that closes the
# window has nowhere to go and the server repeats the key for ever.)
keys() {
  xdotool key --delay 80 "$@"
}
typed() {
  xdotool type --delay 40 "$1"
}

log_has() { grep -qF -- "$1" "$LOG" 2>/dev/null; }
stopped() { ! kill -0 "$SIVANO_PID" 2>/dev/null; }

# --- 1. Settings, program folder and a local web server ------------------------
step 01-setup
mkdir -p "$HOME_DIR/Plugins" "$DOWNLOADS" "$SERVED/site/sub" "$SERVED/site/images" "$SERVED/away" \
  "$WORK/runtime" "$WORK/config" "$WORK/data"
chmod 700 "$WORK/runtime"
# The program folder of an installed program: plug-ins, languages, guides.
for plugin in "$BIN"/Plugins/*.so; do
  install -m 0644 "$plugin" "$HOME_DIR/Plugins/"
done
for folder in Languages Mentorix Skins Icons; do
  [ -d "$BIN/$folder" ] && cp -r "$BIN/$folder" "$HOME_DIR/"
done
# The first start's tip, the drop target, the update check and the start
# minimised are off, so that the main window is what shows; the end of a
# web project shows its dialog.
cat > "$HOME_DIR/Options.xml" <<EOF
<?xml version="1.0"?>
<Options><DownloadDir>$DOWNLOADS/</DownloadDir><UseLog>-1</UseLog><DetailLog>-1</DetailLog><TipOfTheDay>0</TipOfTheDay><DropVisible>0</DropVisible><StartMinimized>0</StartMinimized><MonitorPrompt>0</MonitorPrompt><LastUpdateCheck>99999999</LastUpdateCheck><WebNoDialog>0</WebNoDialog></Options>
EOF

head -c 300000 /dev/urandom > "$SERVED/file.bin"
"$PYTHON" "$SERVER_SCRIPT" "$SERVED" > "$WORK/server.port" 2> "$WORK/server.err" &
SERVER_PID=$!
wait_for "the web server's start" test -s "$WORK/server.port"
PORT=$(head -n 1 "$WORK/server.port")
BASE=http://127.0.0.1:$PORT
FILE_URL=$BASE/files/file.bin
SITE_URL=$BASE/files/site/index.html
# The off-site address is the same server under another host name: were it
# followed, the server would see it.
AWAY_URL=http://localhost:$PORT/files/away/away.html

# The site: an index linking pages and pictures (relative, absolute and from
# the root), and one off-site address.
cat > "$SERVED/site/index.html" <<EOF
<html><head><title>Index</title></head><body>
<p><a href="page1.html">One</a> <a href="$BASE/files/site/page2.html">Two</a>
<a href="/files/site/sub/page3.html">Three</a> <a href="$AWAY_URL">Elsewhere</a></p>
<p><img src="pic1.png" alt="red"> <img src="/files/site/images/pic2.gif" alt="blue"></p>
</body></html>
EOF
# A page one more level down, which a one-level project leaves alone.
cat > "$SERVED/site/page1.html" <<EOF
<html><body><a href="index.html">Home</a> <a href="$BASE/files/site/deep.html">Deeper</a>
<img src="pic1.png" alt="red"></body></html>
EOF
echo '<html><body>Deep</body></html>' > "$SERVED/site/deep.html"
cat > "$SERVED/site/page2.html" <<EOF
<html><body><a href="$BASE/files/site/index.html">Home</a> <a href="page1.html">One</a></body></html>
EOF
cat > "$SERVED/site/sub/page3.html" <<EOF
<html><body><a href="../index.html">Home</a> <img src="../images/pic2.gif" alt="blue"></body></html>
EOF
echo '<html><body>Away</body></html>' > "$SERVED/away/away.html"
"$PYTHON" - "$SERVED/site" <<'EOF'
import struct, sys, zlib
folder = sys.argv[1]
def png(path, rgb):
    row = b"\0" + bytes(rgb) * 8
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(row * 8)) + chunk(b"IEND", b""))
png(folder + "/pic1.png", (220, 40, 40))
# A 1x1 GIF.
with open(folder + "/images/pic2.gif", "wb") as f:
    f.write(b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\xff\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
EOF

# --- 2. Start ------------------------------------------------------------------------
step 02-started
env SIVANO_HOME="$HOME_DIR" SIVANO_EXCHANGE_PREFIX="$PREFIX" XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/config" \
  XDG_DATA_HOME="$WORK/data" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb QT_LOGGING_RULES='qt.qpa.*=false' \
  "$BIN/sivano" > "$WORK/sivano.out" 2>&1 &
SIVANO_PID=$!
timeout "$LIMIT" xdotool search --sync --onlyvisible --name '^Sivano$' >/dev/null \
  || fail "no main window within $LIMIT s"
focus Sivano
shot "$STEP"

# --- 3. A download through the wizard ------------------------------------------
step 03-file-wizard
focus Sivano
keys ctrl+shift+1
focus "New job"
keys ctrl+a
typed "$FILE_URL"
shot "$STEP"
keys Return
wait_for "the wizard's close" no_window "New job"

step 04-file-done
wait_for "the download's completion line in the log" log_has "] DOWNLOAD: Finished $FILE_URL"
# The HTTP list, where the finished row shows.
focus Sivano
keys F7
sleep 1
shot "$STEP"
cmp "$SERVED/file.bin" "$DOWNLOADS/file.bin" || fail "the downloaded file differs from the served one"

# --- 4. A web project, one level deep ----------------------------------------
step 05-site-wizard
focus Sivano
keys ctrl+shift+2
focus "New job"
keys ctrl+a
typed "$SITE_URL"
# Past the Paste button to "Limit level", ticked, and its value: 1.
keys Tab Tab space Tab ctrl+a
typed 1
sleep 0.5
shot "$STEP"
# Terminate finishes the wizard with the rest as proposed.
keys alt+t

step 06-site-file
focus "Save As"
sleep 0.5
shot "$STEP"
keys Return
wait_for "the project file box's close" no_window "Save As"

step 07-site-done
wait_for "the end-of-project dialog" has_window "Project Terminated"
sleep 0.5
shot "$STEP"
focus "Project Terminated"
keys Escape
wait_for "the end-of-project dialog's close" no_window "Project Terminated"

PROJECT_FILE=$(find "$DOWNLOADS" -name '*.spf' | head -n 1)
[ -n "$PROJECT_FILE" ] || fail "no project file under $DOWNLOADS"
PROJECT_DIR=$(dirname "$PROJECT_FILE")
"$PYTHON" - "$SERVED" "$PROJECT_DIR" "$DOWNLOADS" "$BASE" "$AWAY_URL" <<'EOF' || fail "the site's local copy is wrong"
import html.parser, os, sys, urllib.parse, urllib.request
served, project, downloads, base, away = sys.argv[1:]
errors = []

# Every page and picture of the site within one level has its copy under
# the project folder, the pictures byte for byte.
site = os.path.join(served, "site")
beyond = ["deep.html"]
wanted = [os.path.relpath(os.path.join(d, f), site) for d, _, fs in os.walk(site) for f in fs]
wanted = [rel for rel in wanted if rel not in beyond]
saved = {}
for d, _, fs in os.walk(project):
    for f in fs:
        path = os.path.join(d, f)
        rel = os.path.relpath(path, project).replace(os.sep, "/")
        if "/files/site/" in "/" + rel:
            saved[rel.split("files/site/", 1)[1]] = path
for rel in sorted(wanted):
    if rel not in saved:
        errors.append("no local copy of " + rel)
    elif not rel.endswith(".html"):
        with open(os.path.join(site, rel), "rb") as a, open(saved[rel], "rb") as b:
            if a.read() != b.read():
                errors.append("the copy of %s differs" % rel)

# Nothing off-site or past the level was fetched or saved.
for d, _, fs in os.walk(downloads):
    for name in ["away.html"] + beyond:
        if name in fs:
            errors.append("a page that is off-site or too deep was saved: " + os.path.join(d, name))
away_host = urllib.parse.urlsplit(away).netloc
with urllib.request.urlopen(base + "/log") as answer:
    for line in answer.read().decode().splitlines():
        if away_host in line or "/files/away/" in line or any("/files/site/" + b in line for b in beyond):
            errors.append("a page that is off-site or too deep was requested: " + line)

# The saved pages link to the local copies: a relative link reaches a
# saved file, and no link goes online to a page that has a local copy.
class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []
    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src") and value:
                self.links.append(value)
for rel, path in sorted(saved.items()):
    if not rel.endswith(".html"):
        continue
    parser = Links()
    with open(path, encoding="utf-8", errors="replace") as f:
        parser.feed(f.read())
    for link in parser.links:
        if urllib.parse.urlsplit(link).scheme:
            online = link.split("#")[0]
            prefix = base + "/files/site/"
            if online.startswith(prefix) and online[len(prefix):] in saved:
                errors.append("%s still links online to %s" % (rel, link))
            continue
        target = os.path.normpath(os.path.join(os.path.dirname(path), urllib.parse.unquote(link.split("#")[0])))
        if not os.path.isfile(target):
            errors.append("%s links to %s, which is not saved" % (rel, link))

for e in errors:
    print("acceptance: " + e, file=sys.stderr)
sys.exit(1 if errors else 0)
EOF

# --- 5. Exit -------------------------------------------------------------------------
step 08-closed
focus Sivano
shot 08-before-exit
keys alt+F4
wait_for "the program's end" stopped
wait "$SIVANO_PID"
STATUS=$?
SIVANO_PID=
shot "$STEP"
[ "$STATUS" -eq 0 ] || fail "the program ended with status $STATUS"
grep -qF "$PROJECT_FILE" "$HOME_DIR/Options.xml" || fail "Options.xml does not name the project $PROJECT_FILE"
"$PYTHON" - "$HOME_DIR/Downloads_Http.xml" "$FILE_URL" <<'EOF' || fail "the download is not kept as done"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
# Status 3: done.
sys.exit(0 if any(e.get("Url") == sys.argv[2] and e.get("Status") == "3" for e in root) else 1)
EOF
LAST=$(tail -n 1 "$LOG")
[[ "$LAST" == *"] Application Closed" ]] || fail "the log ends with \"$LAST\""

rm -rf "$WORK"
echo "acceptance: passed; screenshots in $OUT"
