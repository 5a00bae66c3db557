# The Debian packages (scripts/package): `cpack` in a build configured with
# the prefix /usr makes build-pkg/kestrane_<version>_<arch>.deb from the
# install rules of the component "game", and
# build-pkg/kestrane-exchange_<version>_<arch>.deb from those of "exchange".
set(KESTRANE_MAINTAINER "Kestrane maintainers <kestrane@example.org>"
  CACHE STRING "The package's maintainer: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KESTRANE_MAINTAINER})
# Each package's description: its summary line, then the extended description.
# (CPack would put a CPACK_PACKAGE_DESCRIPTION_SUMMARY above both packages'.)
set(CPACK_DEBIAN_GAME_DESCRIPTION "real-time 3D space combat, alone or in a duel over a line
Kestrane is a space-combat game from the early 1990s, rebuilt to run on a
modern machine. You fly a fighter seen from its cockpit in the PC's 640x200
two-colour graphics: solid, pattern-shaded ships and rocks in front of a
moving star field, framed by gauges, a 3D radar and a message window.

Fight alone against computer ships among drifting rocks, or against a friend
whose copy is joined to yours over a serial cable, a modem, the internet or a
bulletin-board system that runs it as a door.")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game exchange)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME kestrane)
set(CPACK_DEBIAN_EXCHANGE_PACKAGE_NAME kestrane-exchange)
set(CPACK_DEBIAN_EXCHANGE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_EXCHANGE_DESCRIPTION "joins two Kestrane players who dial the same number
The exchange of Kestrane's duels: players call it with a number, over TCP
from the native game or over WebSocket from the browser edition, and two
callers of the same number are joined, every byte passing unchanged between
them. Neither player needs an open port, only the exchange. Number 0 joins
any two strangers. Bounded in connections, memory and rate per caller, with
a hardened systemd unit.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
