#!/usr/bin/env bash
# Compiles checksum.c into checksum.elf and converts it, as a user's build
# would. Needs the Debian package gcc-mipsel-linux-gnu and derirazazevu-cli.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
mipsel-linux-gnu-gcc -march=mips32r2 -mno-abicalls -fno-pic -G0 -O1 -g \
    -fno-optimize-sibling-calls -ffreestanding -fno-asynchronous-unwind-tables \
    -fno-ident -nostdlib -static -no-pie -Wl,--build-id=none -Wl,-n \
    -Wl,-Ttext=0x9D000000 -Wl,-e,main -o checksum.elf checksum.c -lgcc
"${CONVERTER:-derirazazevu-cli}" merge --cfunction --strict -o checksum.bas checksum.elf
