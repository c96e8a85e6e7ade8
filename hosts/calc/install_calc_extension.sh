#!/bin/sh
# Installs the cellkits Calc extension that lies beside this script, on a profile that has never
# been started as well as on one in use for years, and mends an installation that shows #NAME?.
#
#   ./install_calc_extension.sh           for you (run it as yourself, not as root)
#   ./install_calc_extension.sh --shared  for every user of the machine (run it as root)
#   ./install_calc_extension.sh --remove  [--shared] removes it again
#
# Why a script: LibreOffice's first start on a new profile finds no record of the office build
# that last used it (user/extensions/buildid), deletes the profile's extension caches and
# registers the extensions again, and the component of an extension added before that start
# is then left unregistered (#NAME? in every cell). So a profile that has never been started
# is started once, headless, before the extension is added; and an extension already there is
# removed first, which mends one that lost its registration.
# Close LibreOffice first. CK_USER_INSTALLATION (a file:// URL) names another profile than the
# office's default one, as soffice's -env:UserInstallation does.
set -eu

identifier=cellkits.worksheet-functions
here=$(cd "$(dirname "$0")" && pwd)
extension=""
for candidate in "$here"/cellkits-*-linux.oxt; do
    [ -f "$candidate" ] && extension=$candidate
done
shared="" remove=""
for argument in "$@"; do
    case "$argument" in
        --shared) shared="--shared" ;;
        --remove) remove=yes ;;
        *)
            echo "usage: $0 [--shared] [--remove]" >&2
            exit 2
            ;;
    esac
done
if [ -z "$extension" ] && [ -z "$remove" ]; then
    echo "No cellkits-*-linux.oxt beside $0." >&2
    exit 1
fi
for program in soffice unopkg; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "$program not found: install LibreOffice Calc first (Debian: apt-get install libreoffice-calc)." >&2
        exit 1
    fi
done
if [ -z "$shared" ] && [ "$(id -u)" -eq 0 ]; then
    echo "As root, install for every user with $0 --shared, or run $0 as the user." >&2
    exit 1
fi

profile=${CK_USER_INSTALLATION:-file://${XDG_CONFIG_HOME:-$HOME/.config}/libreoffice/4}
environment="-env:UserInstallation=$profile"

if [ -z "$shared" ] && [ ! -f "${profile#file://}/user/extensions/buildid" ]; then
    echo "Starting LibreOffice once on the new profile ${profile#file://}"
    soffice --headless --invisible --norestore --nologo --terminate_after_init "$environment" \
        </dev/null
fi

if unopkg list $shared "$environment" "$identifier" </dev/null >/dev/null 2>&1; then
    unopkg remove $shared "$environment" "$identifier" </dev/null
fi
if [ -n "$remove" ]; then
    echo "Removed $identifier."
    exit 0
fi
unopkg add $shared "$environment" "$extension" </dev/null
if ! unopkg list $shared "$environment" "$identifier" </dev/null | grep -q "is registered: yes"; then
    echo "Added $extension, but LibreOffice does not list it as registered:" >&2
    unopkg list $shared "$environment" "$identifier" </dev/null >&2
    exit 1
fi
echo "Installed $(basename "$extension"). Start LibreOffice Calc and type =CKPOWER(2;10): it shows 1024."
