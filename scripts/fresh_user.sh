# Sourced by the check scripts. as_fresh_user FOLDER COMMAND... runs the command with HOME and
# the XDG folders (settings, data, documents, desktop) inside FOLDER, so a check never reads or
# writes the real user's settings, saves or desktop.
as_fresh_user() {
  local home=$1
  shift
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_DOCUMENTS_DIR="$home/documents" XDG_DESKTOP_DIR="$home/desktop" "$@"
}
