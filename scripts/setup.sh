#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need, then the page's npm
# packages (web/package-lock.json) with npm ci.
# Idempotent: the package lists are refreshed once, and only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libjsoncpp-dev libtinyxml2-dev zlib1g-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev libpcre2-dev libmimalloc-dev
  clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libglib2.0-dev-bin fonts-dejavu-core
  libgnutls28-dev glib-networking
  xvfb xauth dbus locales-all webkit2gtk-driver python3-selenium python3-gi gir1.2-gtk-3.0 gir1.2-atspi-2.0 at-spi2-core
  zip unzip libxml2-utils python3 nodejs coreutils
  fonts-roboto-unhinted python3-fonttools librsvg2-bin desktop-file-utils appstream shared-mime-info xdg-utils
  x11-utils libxtst6 groff pngcheck poppler-utils libjpeg-turbo-progs
  lintian python3-debian man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages (${missing[*]}); run this script as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm comes with Node on some machines and as its own Debian package on others; add it only
# where the command is missing, so it never replaces the one that came with Node.
if ! command -v npm >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: npm is missing; run this script as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends npm
fi

# The page's tools and libraries, exactly as locked. npm ci starts from an empty folder each
# time, so it is skipped while the installed tree was made from this very lock file.
web="$(dirname "$0")/../web"
stamp="$web/node_modules/.orvel-lock"
if ! cmp -s "$web/package-lock.json" "$stamp"; then
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$web/package-lock.json" "$stamp"
fi
