#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Pallowmere need.
# Only what is missing is installed, so running it again is cheap.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins
    libqpdf-dev libpoppler-glib-dev
    libcairo2-dev libpango1.0-dev fonts-urw-base35 fonts-dejavu-core fonts-droid-fallback poppler-utils
    # Receipt fallback fonts found through fontconfig: Hangul (Droid Sans Fallback has none).
    fonts-nanum
    libicu-dev libssl-dev nettle-dev
    # The check worker's sandbox, and its allocator.
    libseccomp-dev libjemalloc-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    ca-certificates
    # The format and clang-tidy checks.
    clang-format clang-tidy
    # Real-world PDFs that the PDF layer's tests compare with pdfinfo and pdffonts.
    gnuplot-doc libtasn1-doc shared-mime-info
    # A private session bus for the launcher-entry test; the launcher entry's validation.
    dbus-daemon desktop-file-utils
    # Screenshots of the widgets on a virtual display (the ui_gallery program), and the tests that run
    # the application there and look for its window.
    xvfb xauth x11-utils
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
