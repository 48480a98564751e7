# Writes the desktop entry for the prefix being installed to and installs it.
# Set before this script runs: VEMRA_DESKTOP_TEMPLATE, VEMRA_DESKTOP_WORK,
# VEMRA_BINDIR, VEMRA_DATADIR (see CMakeLists.txt).
#
# Exec is the installed executable as one quoted argument of a desktop entry:
# in double quotes, '"', '`', '$' and '\' escaped by a backslash, '%' doubled,
# then '\' doubled once more for the entry's string value.
set(path "${CMAKE_INSTALL_PREFIX}/${VEMRA_BINDIR}/vemra")
string(REPLACE "\\" "\\\\" quoted "${path}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(quoted "\"${quoted}\"")
string(REPLACE "\\" "\\\\" VEMRA_DESKTOP_EXEC "${quoted}")

file(MAKE_DIRECTORY "${VEMRA_DESKTOP_WORK}")
configure_file("${VEMRA_DESKTOP_TEMPLATE}" "${VEMRA_DESKTOP_WORK}/com.velquarisoft.Vemra.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VEMRA_DATADIR}/applications" TYPE FILE
     FILES "${VEMRA_DESKTOP_WORK}/com.velquarisoft.Vemra.desktop")
