# Read by scripts/setup and scripts/package: the package list and what of it
# is missing here. Sourced, not run.

packages_file="$(dirname "${BASH_SOURCE[0]}")/packages"

# The packages the given jobs need (every package when no job is given).
packages_for() {
  awk -v jobs=" $* " '
    { sub(/#.*/, "") }
    NF == 0 { next }
    jobs == "  " { print $1; next }
    { for (i = 2; i <= NF; i++) if (index(jobs, " " $i " ")) { print $1; next } }
  ' "$packages_file"
}

# Those of the given packages that are not installed, one a line.
packages_missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
