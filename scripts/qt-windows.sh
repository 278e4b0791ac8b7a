# The Qt that the Windows build links: its version, written only here, and
# Debian's source package of the same version (bookworm's qt6-base, whose host
# tools, qt6-base-dev-tools, run the build's code generators).
qt_windows_version=6.4.2
qt_windows_debian_version=$qt_windows_version+dfsg-10
