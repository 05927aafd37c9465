#!/usr/bin/env bash
# The command line's Debian package, for a headless box: what it holds, that it depends
# on libmodbus, prometheus-cpp, libmicrohttpd, GnuTLS, yaml-cpp and libcrypt and on nothing of
# Qt, and that one line in /etc/default/tm60ctl-serve is enough: the unit's command, with
# that file's arguments as systemd passes them (and /etc/tm60ctl/serve.yaml when it is
# there), serves the temperatures of the simulated modules.
# Usage: package_tm60ctl_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-package-ctl-XXXXXX")
sim_pid=
sim2_pid=
serve_pid=
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$sim2_pid" ] && kill "$sim2_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package tm60ctl: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  fail "cpack failed: $(tail -20 "$work/cpack.log")"
deb=$(ls "$work"/out/tm60ctl_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for p in libmodbus5 libprometheus-cpp-core1.0 libmicrohttpd12 libgnutls30 libyaml-cpp0.7 libcrypt1 libjs-chart.js; do
  grep -q "$p" <<<"$depends" || fail "Depends lacks $p: $depends"
done
# Besides those and serve's chart library, only the C and C++ runtimes.
extra=$(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/ //g' |
  grep -v -x -E 'libmodbus5|libprometheus-cpp-core1\.0|libmicrohttpd12|libgnutls30|libyaml-cpp0\.7|libcrypt1|libjs-chart\.js|libc6|libgcc-s1|libstdc\+\+6' || true)
[ -z "$extra" ] || fail "Depends has more than libmodbus, prometheus-cpp, libmicrohttpd, GnuTLS, yaml-cpp, libcrypt and libjs-chart.js: $extra"

dpkg -x "$deb" "$work/root"
root=$work/root
for f in usr/bin/tm60ctl usr/lib/tm60ctl/tm60ctl-serve usr/bin/tm60-sim \
         usr/share/man/man1/tm60ctl.1.gz \
         usr/share/man/man1/tm60-sim.1.gz usr/share/bash-completion/completions/tm60ctl \
         usr/share/doc/tm60ctl/copyright usr/share/doc/tm60ctl/changelog.gz \
         lib/systemd/system/tm60ctl-serve.service etc/default/tm60ctl-serve \
         usr/share/tm60ctl/serve.yaml usr/share/tm60ctl/web.yaml \
         usr/share/tm60ctl/prometheus/tm60-rules.yml \
         usr/share/tm60ctl/prometheus/prometheus-tm60.yml usr/share/tm60ctl/grafana/tm60.json; do
  [ -e "$root/$f" ] || fail "the package has no $f"
done
[ -e "$root/usr/bin/tm60tool" ] && fail "the package holds the window"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -q -x /etc/default/tm60ctl-serve ||
  fail "/etc/default/tm60ctl-serve is not a conffile"
for program in bin/tm60ctl lib/tm60ctl/tm60ctl-serve bin/tm60-sim; do
  libs=$(ldd "$root/usr/$program")
  grep -E 'libQt|not found' <<<"$libs" && fail "$program loads the libraries above"
done
# Only serve's own program loads prometheus-cpp; every other command starts without it.
ldd "$root/usr/bin/tm60ctl" | grep prometheus && fail "tm60ctl loads prometheus-cpp itself"
"$root/usr/bin/tm60ctl" --version | grep -q '^tm60ctl ' || fail "the installed tm60ctl does not run"
zgrep -q 'serve' "$root/usr/share/man/man1/tm60ctl.1.gz" || fail "the man page has no serve"
bash -n "$root/usr/share/bash-completion/completions/tm60ctl" ||
  fail "the bash completion does not parse"

unit=$root/lib/systemd/system/tm60ctl-serve.service
for setting in EnvironmentFile=/etc/default/tm60ctl-serve DynamicUser=yes \
               SupplementaryGroups=dialout NoNewPrivileges=yes ProtectSystem=strict \
               ProtectHome=yes PrivateTmp=yes Restart=on-failure; do
  grep -q -x "$setting" "$unit" || fail "the unit lacks $setting"
done
grep -q -E '^RestrictAddressFamilies=.*AF_INET' "$unit" || fail "the unit lacks RestrictAddressFamilies"

# The one line a user writes, and the unit's command as systemd runs it: the file's
# variables in the environment, an unquoted $VARIABLE split at white space.
"$root/usr/bin/tm60-sim" --link "$work/ttyRS485" --address 1-2 --ch1 21.5 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 200); do [ -e "$work/ttyRS485" ] && break; sleep 0.05; done
[ -e "$work/ttyRS485" ] || fail "the simulator made no link"
port=$((20000 + $$ % 20000))
echo "TM60CTL_SERVE_ARGS=\"--line $work/ttyRS485=1-2 --listen 127.0.0.1:$port --interval 1\"" \
  >>"$root/etc/default/tm60ctl-serve"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
# /bin/sh -c 'SCRIPT' NAME $TM60CTL_SERVE_ARGS: the script takes the config file when it
# is there.
[[ $exec_start == "/bin/sh -c '"*"' tm60ctl-serve \$TM60CTL_SERVE_ARGS" ]] ||
  fail "the unit's command is not tm60ctl serve with the file's arguments: $exec_start"
script=${exec_start#/bin/sh -c \'}
script=${script%\' tm60ctl-serve \$TM60CTL_SERVE_ARGS}
grep -q -- '--config /etc/tm60ctl/serve.yaml' <<<"$script" || fail "the unit does not read serve.yaml"
script=${script//\/usr\/bin\/tm60ctl/$root/usr/bin/tm60ctl}
script=${script//\/etc\/tm60ctl\/serve.yaml/$work/etc/tm60ctl/serve.yaml}
# A config file beside the line of /etc/default: its named module comes too.
"$root/usr/bin/tm60-sim" --link "$work/ttyOther" --address 7 --ch1 30 2>"$work/sim2.log" &
sim2_pid=$!
for _ in $(seq 200); do [ -e "$work/ttyOther" ] && break; sleep 0.05; done
mkdir -p "$work/etc/tm60ctl"
printf 'lines:\n  - port: %s\n    interval: 1\n    modules:\n      - {address: 7, name: kiln}\n' \
  "$work/ttyOther" >"$work/etc/tm60ctl/serve.yaml"
(
  set -a
  # shellcheck disable=SC1091
  . "$root/etc/default/tm60ctl-serve"
  set +a -f
  # shellcheck disable=SC2086
  exec /bin/sh -c "$script" tm60ctl-serve $TM60CTL_SERVE_ARGS
) 2>"$work/serve.log" &
serve_pid=$!
metrics=
for _ in $(seq 300); do
  metrics=$(curl -s --max-time 2 "http://127.0.0.1:$port/metrics" || true)
  [ "$(grep -c '^tm60_temperature_celsius{.*channel="1".*} 21.5$' <<<"$metrics")" = 2 ] && break
  sleep 0.1
done
[ "$(grep -c '^tm60_temperature_celsius{.*channel="1".*} 21.5$' <<<"$metrics")" = 2 ] ||
  fail "no temperatures of both modules on the metrics endpoint: $(cat "$work/serve.log") $metrics"
for _ in $(seq 100); do
  grep -q '^tm60_temperature_celsius{.*name="kiln".*} 30$' <<<"$metrics" && break
  sleep 0.1
  metrics=$(curl -s --max-time 2 "http://127.0.0.1:$port/metrics" || true)
done
grep -q '^tm60_temperature_celsius{.*name="kiln".*} 30$' <<<"$metrics" ||
  fail "the module of /etc/tm60ctl/serve.yaml is not served: $(cat "$work/serve.log")"
kill "$sim2_pid" 2>/dev/null || true
kill -TERM "$serve_pid"
status=0
wait "$serve_pid" || status=$?
serve_pid=
[ "$status" = 0 ] || fail "serve ended with status $status on SIGTERM"
echo "package tm60ctl: $(basename "$deb") holds the command line and serves from its settings: ok"
