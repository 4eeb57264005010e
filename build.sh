#!/usr/bin/env bash
# Set-up, build and run in one place.
#   bash build.sh            build, wrap the sample script with zanfold and run it through moxel
#   bash build.sh test       build, then run every test
#   bash build.sh sanitize   build with ASan + UBSan, then run every test
set -euo pipefail
cd "$(dirname "$0")"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v python3 >/dev/null || need+=(python3)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/x86_64-linux-gnu/ffi.h ] || [ -f /usr/include/ffi.h ] || need+=(libffi-dev)
command -v tclsh >/dev/null || need+=(tcl)
# The second baseline of the benchmarks.
command -v jimsh >/dev/null || need+=(jimsh)
[ -x /usr/bin/time ] || need+=(time)
# Oracles of the plug-in tests: unrtf reads the RTF files, num2words spells numbers.
command -v unrtf >/dev/null || need+=(unrtf)
[ -d /usr/lib/python3/dist-packages/num2words ] || need+=(python3-num2words)
# The mail plug-in's tests: aiosmtpd is the SMTP server, swaks checks its set-up.
[ -d /usr/lib/python3/dist-packages/aiosmtpd ] || need+=(python3-aiosmtpd)
command -v swaks >/dev/null || need+=(swaks)
# moxel_ftp is built over libcurl; its tests start pyftpdlib and vsftpd servers on loopback.
[ -f /usr/include/x86_64-linux-gnu/curl/curl.h ] || [ -f /usr/include/curl/curl.h ] || need+=(libcurl4-openssl-dev)
[ -d /usr/lib/python3/dist-packages/pyftpdlib ] || need+=(python3-pyftpdlib)
[ -x /usr/sbin/vsftpd ] || need+=(vsftpd)
# The terminal emulator that reads back what the console plug-ins show on a pseudo-terminal.
[ -d /usr/lib/python3/dist-packages/pyte ] || need+=(python3-pyte)
# The utility library's network tests build a network namespace with ip (iproute2).
command -v ip >/dev/null || need+=(iproute2)
# Peers of the network plug-in tests: dnsmasq and dig (dns), iputils ping, curl (cgi).
command -v dnsmasq >/dev/null || need+=(dnsmasq-base)
command -v dig >/dev/null || need+=(bind9-dnsutils)
[ -x /usr/bin/ping ] || need+=(iputils-ping)
command -v curl >/dev/null || need+=(curl)
# ZIP archives (zlib, minizip) and the tools the data-format tests check files with.
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
[ -f /usr/include/minizip/zip.h ] || need+=(libminizip-dev)
command -v unzip >/dev/null || need+=(unzip)
command -v zipinfo >/dev/null || need+=(unzip)
command -v file >/dev/null || need+=(file)
command -v identify >/dev/null || need+=(imagemagick)
# The DHCP client that the dhcp plug-in runs and its test drives against dnsmasq.
[ -x /sbin/dhclient ] || need+=(isc-dhcp-client)
command -v clang++ >/dev/null || need+=(clang)
compgen -G '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null || need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
fi

mode="${1:-run}"
case "$mode" in
  run)
    cmake --preset default >/dev/null
    cmake --build --preset default
    # The main job: zanfold wraps the sample script in a batch file, and moxel runs that file.
    mkdir -p build/sample
    cp samples/hello.tcl build/sample/hello.tcl
    ./build/zanfold build/sample/hello.tcl build/sample/hello.bat /Y /Q
    ./build/moxel build/sample/hello.bat
    ;;
  test)
    cmake --preset default >/dev/null
    cmake --build --preset default
    ctest --preset default
    ;;
  sanitize)
    cmake --preset sanitize >/dev/null
    cmake --build --preset sanitize
    ctest --preset sanitize
    ;;
  *)
    echo "usage: bash build.sh [run|test|sanitize]" >&2
    exit 2
    ;;
esac
