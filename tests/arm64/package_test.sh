#!/usr/bin/env bash
# The arm64 package tm60ctl, as dpkg-deb shows it: its architecture, a Depends that names
# exactly the sysroot's packages of the libraries the arm64 programs load (at versions the
# sysroot has), the same files as on amd64 with the same unit, settings, man pages and
# completion, arm64 programs that run under qemu, and no lintian error or warning.
# Usage: package_test.sh BUILD_DIR SYSROOT SOURCE_DIR
set -euo pipefail
build=$1
sysroot=$2
src=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-package-arm64-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "package arm64: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  fail "cpack failed: $(tail -20 "$work/cpack.log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/tm60ctl_${version}_arm64.deb
[ -f "$deb" ] || fail "cpack made no tm60ctl_${version}_arm64.deb: $(ls "$work/out")"
[ "$(ls "$work"/out/*.deb | wc -l)" = 1 ] || fail "cpack made more than tm60ctl: $(ls "$work/out")"

dpkg-deb --info "$deb" >"$work/info"
grep -q -x ' Architecture: arm64' "$work/info" || fail "not an arm64 package: $(cat "$work/info")"
grep -q -x ' Package: tm60ctl' "$work/info" || fail "not the package tm60ctl"
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "no Depends"

dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's#^\./#/#; s#/$##' | grep -v -x '' |
  sort >"$work/contents"
cat >"$work/expected" <<'LIST'
/etc
/etc/default
/etc/default/tm60ctl-serve
/lib
/lib/systemd
/lib/systemd/system
/lib/systemd/system/tm60ctl-serve.service
/usr
/usr/bin
/usr/bin/tm60-sim
/usr/bin/tm60ctl
/usr/lib
/usr/lib/tm60ctl
/usr/lib/tm60ctl/tm60ctl-serve
/usr/share
/usr/share/bash-completion
/usr/share/bash-completion/completions
/usr/share/bash-completion/completions/tm60ctl
/usr/share/doc
/usr/share/doc/tm60ctl
/usr/share/doc/tm60ctl/changelog.gz
/usr/share/doc/tm60ctl/copyright
/usr/share/man
/usr/share/man/man1
/usr/share/man/man1/tm60-sim.1.gz
/usr/share/man/man1/tm60ctl.1.gz
/usr/share/tm60ctl
/usr/share/tm60ctl/grafana
/usr/share/tm60ctl/grafana/tm60.json
/usr/share/tm60ctl/prometheus
/usr/share/tm60ctl/prometheus/prometheus-tm60.yml
/usr/share/tm60ctl/prometheus/tm60-rules.yml
/usr/share/tm60ctl/serve.yaml
/usr/share/tm60ctl/web.yaml
LIST
sort -o "$work/expected" "$work/expected"
diff "$work/expected" "$work/contents" >"$work/diff" ||
  fail "the package does not hold what the amd64 one holds: $(cat "$work/diff")"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -q -x /etc/default/tm60ctl-serve ||
  fail "/etc/default/tm60ctl-serve is not a conffile"

root=$work/root
dpkg-deb -x "$deb" "$root"
same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
same "$root/lib/systemd/system/tm60ctl-serve.service" "$src/packaging/tm60ctl-serve.service"
same "$root/etc/default/tm60ctl-serve" "$src/packaging/tm60ctl-serve.default"
same "$root/usr/share/bash-completion/completions/tm60ctl" "$src/cli/tm60ctl.bash-completion"
same "$root/usr/share/doc/tm60ctl/copyright" "$src/packaging/copyright"
zcat "$root/usr/share/man/man1/tm60ctl.1.gz" >"$work/tm60ctl.1"
same "$work/tm60ctl.1" "$build/cli/tm60ctl.1"
zcat "$root/usr/share/man/man1/tm60-sim.1.gz" >"$work/tm60-sim.1"
same "$work/tm60-sim.1" "$build/packaging/tm60-sim.1"

# Every package that Depends names, but serve's chart library, owns a library that one of
# the programs loads, and
# every library they load is there, at a version the sysroot has or an older one.
owners=()
for program in usr/bin/tm60ctl usr/bin/tm60-sim usr/lib/tm60ctl/tm60ctl-serve; do
  file=$root/$program
  readelf -h "$file" | grep -q 'Machine: *AArch64' || fail "$program is not an arm64 program"
  readelf -S "$file" | grep -q '\.debug_info' && fail "$program is not stripped"
  while read -r soname; do
    grep -q -i -E 'qt|gui|x11' <<<"$soname" && fail "$program loads $soname"
    owner=
    for dir in lib/aarch64-linux-gnu usr/lib/aarch64-linux-gnu lib; do
      if [ -e "$sysroot/$dir/$soname" ]; then
        owner=$(DPKG_ADMINDIR=$sysroot/var/lib/dpkg dpkg-query -S "$sysroot/$dir/$soname" |
          sed 's/:.*//; s/, .*//')
        break
      fi
    done
    [ -n "$owner" ] || fail "no package of the sysroot has $soname, which $program loads"
    owners+=("$owner")
  done < <(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done
mapfile -t owners < <(printf '%s\n' "${owners[@]}" | sort -u)
grep -q -w 'libjs-chart\.js' <<<"$depends" || fail "Depends lacks libjs-chart.js: $depends"
mapfile -t named < <(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/ //g' | grep -v -x 'libjs-chart\.js' | sort -u)
[ "${owners[*]}" = "${named[*]}" ] ||
  fail "Depends names ${named[*]}; the programs load the libraries of ${owners[*]}"
while IFS= read -r dep; do
  name=$(sed 's/ *(.*//; s/ //g' <<<"$dep")
  wanted=$(sed -n 's/.*(>= *\(.*\))/\1/p' <<<"$dep")
  [ -n "$wanted" ] || continue
  have=$(DPKG_ADMINDIR=$sysroot/var/lib/dpkg dpkg-query -W -f='${Version}' "$name:arm64" 2>/dev/null ||
    DPKG_ADMINDIR=$sysroot/var/lib/dpkg dpkg-query -W -f='${Version}' "$name")
  dpkg --compare-versions "$wanted" le "$have" ||
    fail "Depends wants $name $wanted; the sysroot has $have"
done < <(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
grep -q libmodbus5 <<<"$depends" || fail "Depends lacks libmodbus5: $depends"

if command -v qemu-aarch64-static >/dev/null 2>&1; then
  QEMU_LD_PREFIX=$sysroot qemu-aarch64-static "$root/usr/bin/tm60ctl" --version |
    grep -q "^tm60ctl $version" || fail "the packaged tm60ctl does not run under qemu"
  QEMU_LD_PREFIX=$sysroot qemu-aarch64-static "$root/usr/bin/tm60-sim" --version >/dev/null ||
    fail "the packaged tm60-sim does not run under qemu"
fi

if command -v lintian >/dev/null 2>&1; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  if grep -E '^[EW]: ' "$work/lintian.log" >&2; then
    fail "$(basename "$deb") has the lintian errors and warnings above"
  fi
  grep -q -v -E '^(running with root|[NIPX]: )' "$work/lintian.log" &&
    fail "unexpected output of lintian: $(cat "$work/lintian.log")"
fi
echo "package arm64: $(basename "$deb"): Depends $depends; lintian: no error, no warning"
