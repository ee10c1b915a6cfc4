#!/usr/bin/env bash
# Makes the Debian package with cpack from the build, checks what it holds
# (the programs, help files and manual pages, the copyright file in the
# machine-readable form with LICENSE's text, changelog.Debian.gz) and that
# the package, the programs' --version, the manual pages and the changelog
# all carry the build's one version; then runs lintian on it and fails on
# any error.  lintian's other tags are printed.
cpack_command="$1" build="$2" source="$3" version="$4" krf="$5" postwrap="$6" krypsafe="$7"
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh installs it)"
(cd "$build" && "$cpack_command" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
[ "$(basename "$deb")" = "krypsafe_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package file named $(basename "$deb")"

# One version everywhere.
[ "$(dpkg-deb -f "$deb" Package)" = krypsafe ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
[ "$("$krf" --version </dev/null | head -1)" = "krf (Krypsafe) $version" ] || fail "krf --version: $("$krf" --version | head -1)"
[ "$("$postwrap" --version </dev/null | head -1)" = "postwrap (Krypsafe) $version" ] ||
  fail "postwrap --version: $("$postwrap" --version | head -1)"
[ "$("$krypsafe" --version </dev/null | head -1)" = "krypsafe (Krypsafe) $version" ] ||
  fail "krypsafe --version: $("$krypsafe" --version | head -1)"

mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x failed"
while read -r f; do
  case "$f" in '' | '#'*) continue ;; esac
  [ -s "$tmp/root/usr/$f" ] || fail "the package lacks /usr/$f"
done <"$(dirname "$0")/installed_files.txt"
for page in krf postwrap krypsafe; do
  th=$(zcat "$tmp/root/usr/share/man/man1/$page.1.gz" | grep -m1 '^\.TH')
  case "$th" in *"\"Krypsafe $version\""*) ;; *) fail "$page.1 title line without the version $version: $th" ;; esac
done
first=$(zcat "$tmp/root/usr/share/doc/krypsafe/changelog.Debian.gz" | head -1)
case "$first" in "krypsafe ($version) "*) ;; *) fail "changelog.Debian starts '$first'" ;; esac

# The copyright file: the machine-readable format, and LICENSE's terms word
# for word.
copyright="$tmp/root/usr/share/doc/krypsafe/copyright"
[ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright is not in the machine-readable format: $(head -1 "$copyright")"
words() { tr -s ' \n' '\n\n' | grep -v '^\.\?$'; }
diff <(sed -n '/^Permission/,$p' "$source/LICENSE" | words) \
     <(sed -n '/^ Permission/,$p' "$copyright" | words) >/dev/null ||
  fail "the licence text of the copyright file differs from LICENSE"
grep -q "^Copyright (c) 2026 Krypsafe maintainers$" "$source/LICENSE" || fail "LICENSE without its copyright line"

# lintian: no error; every other tag shown.
lintian --no-tag-display-limit -I --pedantic "$deb" >"$tmp/lintian.log" 2>&1
status=$?
grep -E '^[EWIPX]: ' "$tmp/lintian.log"
grep -qE '^E: ' "$tmp/lintian.log" && fail "lintian reports errors"
[ $status -eq 0 ] || { cat "$tmp/lintian.log" >&2; fail "lintian exited $status"; }
echo "ok: $(basename "$deb")"
