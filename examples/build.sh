#!/usr/bin/env bash
# Compiles checksum.c into checksum.elf, as a user's build would.
# Needs the Debian package gcc-mipsel-linux-gnu.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
mipsel-linux-gnu-gcc -march=mips32r2 -mno-abicalls -fno-pic -G0 -O1 \
    -fno-optimize-sibling-calls -ffreestanding -nostdlib -static -no-pie \
    -fno-asynchronous-unwind-tables -fno-ident -Wl,--build-id=none -Wl,-n \
    -Wl,-Ttext=0x9D000000 -Wl,-e,main -o checksum.elf checksum.c
