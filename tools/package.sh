#!/usr/bin/env bash
# Builds the Debian package as a packager would and tries it as a user would, each in a clean
# Debian 12 root (debootstrap --variant=minbase, from the mirror this machine's apt uses):
#   - in a root with only the Build-Depends: dpkg-buildpackage -us -uc -b twice, from two source
#     folders, which must give the same .deb; lintian -i -I --pedantic without an error or a
#     warning; hardening-check on every ELF file the package installs
#   - in a second root: apt-get install of the .deb, the launcher started by an ordinary user
#     (a headless scripted run whose capture must come out), then a purge that leaves nothing.
# The roots are kept under build/bookworm/ so that a second run only builds and checks; the .deb
# is left in build/bookworm/out/. Needs root (chroot, mount) and debootstrap.
#   tools/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then exec sudo "$0" "$@"; fi
command -v debootstrap >/dev/null || { echo "tools/package.sh: debootstrap is not installed" >&2; exit 1; }

top=$PWD/build/bookworm
base=$top/base builder=$top/builder user_root=$top/user out=$top/out
mkdir -p "$top"

# The first bookworm source of apt's lists, one-line or deb822.
Mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                       if ($(i + 1) == "bookworm") { print $i; exit } }')
  if [ -z "$uri" ]; then
    uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk 'BEGIN { RS = ""; FS = "\n" }
           { u = ""; s = ""
             for (i = 1; i <= NF; i++) { if ($i ~ /^URIs:/) u = $i; if ($i ~ /^Suites:/) s = $i " " }
             if (s ~ /[ \t]bookworm[ \t]/) { sub(/^URIs:[ \t]*/, "", u); split(u, a, " "); print a[1]; exit } }')
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

mounted=()
Cleanup() {
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
}
trap Cleanup EXIT
# A root ready to run commands in: the host's name service and /proc.
Enter() {
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  if ! mountpoint -q "$1/proc"; then
    mount -t proc proc "$1/proc"
    mounted+=("$1/proc")
  fi
}
Leave() {
  umount "$1/proc"
  local kept=()
  for m in "${mounted[@]}"; do [ "$m" = "$1/proc" ] || kept+=("$m"); done
  mounted=("${kept[@]}")
}
In() { local root=$1; shift; chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
Step() { echo "== $*"; }

mirror=$(Mirror)
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
if [ ! -e "$base/.made" ]; then
  Step "debootstrap --variant=minbase bookworm from $mirror"
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" > "$top/debootstrap.log" 2>&1 ||
    { tail -20 "$top/debootstrap.log"; exit 1; }
  touch "$base/.made"
fi

# The build root: the minimal root with the Build-Depends, lintian and hardening-check, made again
# when debian/control changes.
wanted=$(sha256sum debian/control | cut -c1-16)
if [ "$(cat "$builder/.made" 2>/dev/null)" != "$wanted" ]; then
  Step "build root: Build-Depends, lintian, devscripts"
  rm -rf "$builder"
  cp -a "$base" "$builder"
  Enter "$builder"
  mkdir -p "$builder/tmp/control/debian"
  cp debian/control "$builder/tmp/control/debian/"
  In "$builder" sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends build-essential \
    dpkg-dev lintian devscripts file && apt-get build-dep -y -qq --no-install-recommends /tmp/control' \
    > "$top/builder.log" 2>&1 || { tail -30 "$top/builder.log"; exit 1; }
  In "$builder" useradd -m packager
  Leave "$builder"
  echo "$wanted" > "$builder/.made"
fi

# Two builds from two folders of the same source, by an ordinary user.
Enter "$builder"
rm -rf "$builder/home/packager/one" "$builder/home/packager/two"
for folder in one two; do
  Step "dpkg-buildpackage -us -uc -b in ~/$folder/tarvel"
  mkdir -p "$builder/home/packager/$folder/tarvel"
  tar --exclude=./build --exclude=./out --exclude=./.git --exclude='./obj-*' -cf - . |
    tar -C "$builder/home/packager/$folder/tarvel" -xf -
  chroot "$builder" chown -R packager: "/home/packager/$folder"
  In "$builder" su packager -c "cd ~/$folder/tarvel && DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc -b" \
    > "$top/build-$folder.log" 2>&1 || { tail -40 "$top/build-$folder.log"; exit 1; }
  if grep -n "warning:" "$top/build-$folder.log"; then echo "the build warned" >&2; exit 1; fi
done
debs=("$builder"/home/packager/one/tarvel_*.deb)
deb=${debs[0]}
name=$(basename "$deb")
if ! cmp -s "$deb" "$builder/home/packager/two/$name"; then
  echo "not reproducible: $name differs between the two builds" >&2
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$builder/home/packager/two/$name") >&2 || true
  exit 1
fi
Step "reproducible: both builds gave $(sha256sum "$deb" | cut -c1-16)... $name"

Step "lintian -i -I --pedantic $name"
In "$builder" su packager -c "lintian -i -I --pedantic --tag-display-limit 0 ~/one/$name" | tee "$top/lintian.log" |
  grep -E '^(E|W|I|P|O): ' || true
if grep -qE '^(E|W): ' "$top/lintian.log"; then echo "lintian: errors or warnings" >&2; exit 1; fi

# The two exceptions are the install test's (tests/e2e/install_test.cpp), with their reasons.
Step "hardening-check on every ELF file of the package"
In "$builder" sh -c "rm -rf /tmp/unpacked && dpkg-deb -x /home/packager/one/$name /tmp/unpacked"
failed=0
while IFS= read -r file; do
  options=(--nocfprotection)
  case "$file" in
    */usr/lib/tarvel/HTCAPI.dll) options+=(--nostackprotector) ;;
    */usr/lib/tarvel/HTCSensorSDK.dll) options+=(--nofortify) ;;
  esac
  In "$builder" hardening-check "${options[@]}" "${file#"$builder"}" | sed -n '1p;/: no/p' || failed=1
done < <(find "$builder/tmp/unpacked" -type f -exec sh -c 'head -c4 "$1" | grep -q ELF' _ {} \; -print)
[ "$failed" -eq 0 ] || { echo "hardening-check failed" >&2; exit 1; }
Leave "$builder"
mkdir -p "$out"
cp "$deb" "$out/"

# A clean root each time: the package and what it depends on, nothing else.
Step "install into a fresh minimal root"
rm -rf "$user_root"
cp -a "$base" "$user_root"
Enter "$user_root"
cp "$deb" "$user_root/tmp/"
In "$user_root" sh -c "apt-get update -qq && apt-get install -y -qq --no-install-recommends /tmp/$name" \
  > "$top/install.log" 2>&1 || { tail -30 "$top/install.log"; exit 1; }
In "$user_root" useradd -m ann
Step "the launcher started by an ordinary user"
In "$user_root" su ann -c 'tarvel --version && printf "wait 600\ncapture /tmp/first.png\nquit\n" > ~/first.txt &&
  TARVEL_VIDEO=headless TARVEL_SCRIPT=$HOME/first.txt tarvel && test -d ~/.local/share/tarvel/device'
file "$user_root/tmp/first.png" | grep -q "PNG image data" || { echo "the launcher captured nothing" >&2; exit 1; }
echo "   $(file -b "$user_root/tmp/first.png")"
Step "purge"
In "$user_root" apt-get purge -y -qq tarvel > "$top/purge.log" 2>&1
if [ -e "$user_root/usr/lib/tarvel" ] || [ -e "$user_root/usr/bin/tarvel" ]; then
  echo "the purge left files" >&2
  exit 1
fi
Leave "$user_root"
Step "done: $out/$name"
