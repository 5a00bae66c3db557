# The program's own release: what --version prints and the Debian package
# carries, for the native program and the browser edition alike. The game's
# edition, which peers exchange on the line, is kProgramVersion in
# src/platform/version.h.
set(KESTRANE_RELEASE 1.12.0)
