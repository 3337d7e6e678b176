#!/usr/bin/env bash
# Checks of the Debian package from the outside: package_test.sh CASE BUILD_DIR WORK_DIR.
# "build" makes the package (and one of a higher version) that the other cases read.
set -euo pipefail
case_name=$1 build=$2 work=$3
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/pkg/permitra_${version}_amd64.deb
next=$work/next/permitra_9.9999_amd64.deb

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing: scripts/install-deps test installs it"; }

# A condition the program reaches, looked at every tenth of a second, for at
# most a minute of a loaded machine.
wait_for() {
  for _ in $(seq 600); do
    eval "$1" && return 0
    sleep 0.1
  done
  fail "never came true: $1"
}

# Ends the programs of this session (its HOME) whose executable lies in the
# folder $1: PRM2 starts its updater detached, and other tests may be running
# the same executables.
end_programs_under() {
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [ "$(dirname "$exe")" = "$1" ] || continue
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "HOME=$HOME" || continue
    kill "${p#/proc/}" 2>/dev/null || true
  done
}

# A private session: home, XDG folders and the writable folder under $1.
session() {
  mkdir -p "$1/home" "$1/config" "$1/cache" "$1/runtime"
  chmod 700 "$1/runtime"
  export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_CACHE_HOME=$1/cache XDG_RUNTIME_DIR=$1/runtime
  unset XDG_DATA_HOME PERMITRA_PROGRAM_FOLDER
}

# Starts PRM2 ($1) and waits until its first start has made the data folder $2.
first_start() {
  "$1" >"$work/prm2-$case_name.log" 2>&1 &
  local pid=$!
  # The tables and the users file, in whatever letter case they were made.
  wait_for "[ -n \"\$(find '$2' -maxdepth 1 -iname cereri.dbf 2>/dev/null)\" ] && [ -n \"\$(find '$2' -maxdepth 1 -iname ini.mpg 2>/dev/null)\" ]"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  end_programs_under "$(dirname "$1")"
}

fingerprint() { (cd "$1" && find . -type f ! -name '*.lck' -print0 | sort -z | xargs -0 sha256sum); }

case $case_name in
build)
  need dpkg-shlibdeps
  need help2man
  rm -rf "$work" && mkdir -p "$work"
  (cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
  (cd "$build" && cpack -G DEB -D CPACK_PACKAGE_VERSION=9.9999 -B "$work/next" >>"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack of the higher version"; }
  [ -f "$deb" ] || fail "no $deb"
  [ -f "$next" ] || fail "no $next"
  ;;
contents)
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for f in ./usr/bin/PRM2 ./usr/bin/RaDezuv ./usr/bin/prm2-tool ./usr/bin/prm2-status \
    ./usr/share/applications/permitra.desktop \
    ./usr/share/icons/hicolor/32x32/apps/permitra.png \
    ./usr/share/mime/packages/permitra.xml \
    ./usr/share/man/man1/prm2-tool.1.gz \
    ./usr/share/man/man1/prm2-status.1.gz \
    ./usr/lib/systemd/system/permitra-backup@.service \
    ./usr/lib/systemd/system/permitra-backup@.timer \
    ./usr/lib/systemd/system/permitra-status.service \
    ./usr/share/doc/permitra/copyright; do
    grep -qxF "$f" <<<"$listing" || fail "the package lacks $f"
  done
  ! grep -q '^\./var/' <<<"$listing" || fail "the package ships the writable folder"
  depends=$(dpkg-deb -f "$deb" Depends) recommends=$(dpkg-deb -f "$deb" Recommends)
  grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends not computed: $depends"
  ! grep -qi libreoffice <<<"$depends" || fail "LibreOffice is required: $depends"
  grep -q 'libreoffice-writer' <<<"$recommends" || fail "LibreOffice not recommended: $recommends"
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst | grep -q 'install -d -m 2770 -o root -g permitra /var/lib/permitra' ||
    fail "the postinst does not make the shared folder"
  root=$work/contents-root && rm -rf "$root" && dpkg-deb -x "$deb" "$root"
  desktop=$root/usr/share/applications/permitra.desktop
  grep -qx 'Categories=Office;' "$desktop" || fail "desktop entry category"
  grep -qx 'MimeType=application/x-permitra-backup;' "$desktop" || fail "desktop entry MIME type"
  grep -q '<glob pattern="\*.pm2"/>' "$root/usr/share/mime/packages/permitra.xml" || fail "no glob"
  grep -q '<magic' "$root/usr/share/mime/packages/permitra.xml" || fail "no magic"
  zcat "$root/usr/share/man/man1/prm2-tool.1.gz" | grep -q 'verify' || fail "the man page lacks the commands"
  zcat "$root/usr/share/man/man1/prm2-status.1.gz" | grep -q 'trusted' || fail "the status page's man page lacks its options"
  ;;
lintian)
  need lintian
  lintian --fail-on error "$deb" || fail "lintian reports errors"
  ;;
unpacked)
  root=$work/root w=$work/writable
  rm -rf "$root" "$w" && dpkg-deb -x "$deb" "$root"
  session "$work/session-unpacked"
  export PERMITRA_PROGRAM_FOLDER=$w
  "$root/usr/bin/prm2-tool" --help | grep -q 'backup' || fail "prm2-tool --help"
  touch "$work/before-start"
  first_start "$root/usr/bin/PRM2" "$w/Data"
  [ -z "$(find "$root" -newer "$work/before-start" -print -quit)" ] || fail "PRM2 wrote into the installed tree"
  "$root/usr/bin/prm2-tool" sql 'SELECT COUNT(*) FROM "'"$w"'/Data/Cereri.dbf"' >/dev/null || fail "the tables do not read"
  "$root/usr/bin/prm2-tool" backup "$w/Data" "$w/before-upgrade.pm2" || fail "backup"
  before=$(fingerprint "$w")
  rm -rf "$root" && dpkg-deb -x "$next" "$root"
  [ "$(fingerprint "$w")" = "$before" ] || fail "the writable folder changed with the package"
  "$root/usr/bin/prm2-tool" list "$w/before-upgrade.pm2" | grep -qi 'cereri.dbf' || fail "the archive does not read"
  end_programs_under "$root/usr/bin"
  ;;
units)
  need systemd-analyze
  root=$work/units-root units=$work/units
  rm -rf "$root" "$units" && dpkg-deb -x "$deb" "$root" && mkdir -p "$units"
  # The units as installed, with their programs looked for in the unpacked tree.
  for f in "$root"/usr/lib/systemd/system/permitra-*; do
    sed "s|/usr/bin/|$root/usr/bin/|g" "$f" >"$units/$(basename "$f")"
  done
  grep -qx 'OnCalendar=\*-\*-\* 02:00:00' "$units/permitra-backup@.timer" || fail "not at 02:00"
  ! grep -q 'Type=simple' "$units/permitra-backup@.service" || fail "the service must be oneshot"
  MANPATH=$root/usr/share/man systemd-analyze verify --generators=no \
    "$units/permitra-backup@ana.service" "$units/permitra-backup@ana.timer" "$units/permitra-status.service" ||
    fail "systemd-analyze verify"
  # The status page: read-only to the whole system, as its own passing user,
  # given the office's key as a credential, and started with options the
  # program takes.
  status=$units/permitra-status.service
  for line in 'ProtectSystem=strict' 'DynamicUser=yes' 'SupplementaryGroups=permitra' \
    'LoadCredential=CodVerificare.key:/etc/permitra/CodVerificare.key' 'WantedBy=multi-user.target'; do
    grep -qxF "$line" "$status" || fail "permitra-status.service lacks $line"
  done
  command=$(sed -n 's/^ExecStart=//p' "$status")
  for option in $(grep -o -- '--[a-z-]*' <<<"$command"); do
    "$root/usr/bin/prm2-status" --help | grep -q -- "$option" || fail "prm2-status takes no $option"
  done
  ;;
nightly)
  root=$work/nightly-root && rm -rf "$root" && dpkg-deb -x "$deb" "$root"
  command=$(sed -n 's/^ExecStart=//p' "$root/usr/lib/systemd/system/permitra-backup@.service")
  command=${command/\/usr\/bin\//$root/usr/bin/}
  # One clerk's settings: the backup folder, and how many archives stay
  # (none said: 14; a damaged text counts as none).
  for keep in 3 "" x; do
    s=$work/nightly-$keep && rm -rf "$s" && session "$s"
    export PERMITRA_PROGRAM_FOLDER=$s/writable
    mkdir -p "$s/writable/Data" "$s/backups"
    printf 'date' >"$s/writable/Data/Cereri.dbf"
    printf 'note' >"$s/backups/keep-me.pm2"
    for i in $(seq 1 20); do
      touch -d "@$((1767225600 + i * 3600))" "$s/backups/0101202$((i % 10))_$i.pm2"
    done
    mkdir -p "$XDG_CONFIG_HOME/Permitra"
    printf '[35]\r\nCALESALVARI=%s\r\nSALVARIPASTRATE=%s\r\n' "$s/backups" "$keep" >"$XDG_CONFIG_HOME/Permitra/workstation.ini"
    $command >"$s/out.txt" 2>&1 || { cat "$s/out.txt"; fail "the nightly backup failed"; }
    newest=$(ls -t "$s"/backups/*_*.pm2 | head -1)
    "$root/usr/bin/prm2-tool" list "$newest" | grep -q 'Cereri.dbf' || fail "prm2-tool list does not read $newest"
    want=$([ "$keep" = 3 ] && echo 3 || echo 14)
    [ "$(ls "$s"/backups/*_*.pm2 | wc -l)" -eq "$want" ] || fail "kept $(ls "$s"/backups/*_*.pm2 | wc -l), not $want"
    [ -f "$s/backups/keep-me.pm2" ] || fail "an archive the program did not name was pruned"
    [ -f "$s/backups/01012020_20.pm2" ] || fail "the newest old archive was pruned"
  done
  # Backups switched off in the settings: a failure, so the unit fails.
  printf '[35]\r\nCALESALVARI=-\r\n' >"$XDG_CONFIG_HOME/Permitra/workstation.ini"
  if $command >"$s/off.txt" 2>&1; then fail "switched-off backups reported success"; fi
  grep -q 'oprita' "$s/off.txt" || fail "no reason given: $(cat "$s/off.txt")"
  ;;
run-sh)
  # Started as run.sh starts it (build/bin/PRM2, nothing set but the session),
  # the program writes under XDG_DATA_HOME, never beside itself. The built
  # PRM2 runs from a copy of build/bin: a start writes the updater beside the
  # program, and the updater removes itself when it ends, which would take
  # build/bin/RaDezuv from the tests that run it.
  grep -q 'exec build/bin/PRM2' "$(dirname "$0")/../../run.sh" || fail "run.sh starts PRM2 otherwise"
  bin=$work/run-sh/build/bin
  rm -rf "$work/run-sh" && mkdir -p "$bin" && cp "$build/bin/PRM2" "$bin/"
  session "$work/session-run-sh"
  rm -rf "$HOME/.local"
  first_start "$bin/PRM2" "$HOME/.local/share/Permitra/Data"
  [ ! -e "$bin/Data" ] || fail "PRM2 wrote its data into the build folder"
  [ ! -e "$bin/TEMP" ] || fail "PRM2 wrote its temporary folder into the build folder"
  ;;
*) fail "unknown case $case_name" ;;
esac
