# Sourced by qcar-tag, qcar-editor and qcar-magicka, which set qcar_scripts to the folder they
# really live in (symlinks resolved) first: where each finds the program it runs. A BBS runs its
# editor with the BBS's own environment, whose PATH need not hold the folder qcar was installed
# in; the scripts are installed beside qcar. Installed, this file is in share/qcar/, off the
# PATH, since it is read and never run; in the source tree it stands beside the scripts.

# beside NAME [CHOICE]: CHOICE when it is set (the environment's), else NAME in the scripts'
# folder when it is there, else NAME alone, for the shell to find on PATH.
beside() {
  if [ -n "${2:-}" ]; then
    printf '%s\n' "$2"
  elif [ -x "$qcar_scripts/$1" ]; then
    printf '%s\n' "$qcar_scripts/$1"
  else
    printf '%s\n' "$1"
  fi
}
