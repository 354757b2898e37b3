#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when they are missing.
# Sourced by test.sh, run.sh and bench.sh; packages given as arguments are wanted as well.
tarmin_install_deps() {
  local pkgs=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-translations-l10n libgl1-mesa-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    zlib1g-dev libjpeg62-turbo-dev
    clang libclang-rt-14-dev clang-tidy
    fonts-dejavu-core fonts-liberation2 fontconfig python3-fonttools
    fpc lua5.4 mujs
    xvfb xauth poppler-utils libcups2-dev cups-daemon
    libxml2-utils python3
    locales adwaita-icon-theme docbook-xsl librsvg2-tests librsvg2-bin
    giflib-tools libgif-dev imagemagick apache2-data
    pngcheck libjpeg-turbo-progs libpng-dev netpbm time
    lld
    "$@"
  )
  # One query for all of them: a query per package cost seconds on every start. A package that
  # dpkg does not know is absent from the answer and so counts as missing.
  local -A installed=()
  local p status
  while read -r p status; do
    [ "$status" = "install ok installed" ] && installed[$p]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${pkgs[@]}" 2>/dev/null || true)
  local missing=()
  for p in "${pkgs[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  # Number parsing is tested under a locale with a decimal comma.
  if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo localedef -i ru_RU -c -f UTF-8 ru_RU.UTF-8
  fi
}

# ccache: the cache lives outside the clone; paths are hashed relative to the checkout so that
# a clone in another folder (CI) reuses what was compiled before.
tarmin_ccache_env() {
  local top="$1"
  export CCACHE_DIR="${CCACHE_DIR:-/var/cache/tarmin-ccache}"
  mkdir -p "$CCACHE_DIR" 2>/dev/null || export CCACHE_DIR="$HOME/.cache/tarmin-ccache"
  export CCACHE_BASEDIR="$top"
  export CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
}
