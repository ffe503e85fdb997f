#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its tools need, when missing.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev qtkeychain-qt6-dev libcurl4-openssl-dev libjpeg62-turbo-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth openbox xdotool x11-utils imagemagick
  dbus dbus-x11 gnome-keyring libsecret-tools
  python3 python3-pyftpdlib
  clang libclang-rt-14-dev
  iproute2 procps util-linux passwd curl lftp hyperfine time nmap iputils-ping
  vde-switch vde-wirefilter python3-matplotlib
  at-spi2-core gir1.2-atspi-2.0 python3-gi desktop-file-utils
  libxcb1-dev x11-xserver-utils wmctrl xwayland qt6-wayland mutter
  dpkg-dev appstream libcap2-bin
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
