# Cross-compiles for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu against the arm64
# multiarch libraries (dpkg --add-architecture arm64): the plugin, the host library and the
# programs .ci/macos-run runs under qemu-aarch64 beside the macOS bundle's arm64 slice.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/aarch64-linux-gnu)
