# The glue as sysops install it: qcar installed by `cmake --install` (the scripts in bin/, the
# helper they read in share/qcar/), put on the PATH by symlinks (one to a link, one relative),
# and then broken: the helper missing or broken, qcar-tag or qcar-editor gone. The editor always
# runs first and the caller keeps the message; the tag follows when the programs can be found.
source "$(dirname "$0")/lib.sh"
CONTRIB=$(realpath "$(dirname "$0")/../../contrib")
install_qcar
[ -f "$prefix/share/qcar/qcar-beside.sh" ] || fail "the helper is not in share/qcar/"
[ -e "$prefix/bin/qcar-beside.sh" ] && fail "the helper is on the PATH, in bin/"

# The PATH a BBS hands its editor holds only the system's folders and the sysop's links.
links=$E2E_DIR/links
mkdir -p "$links" "$E2E_DIR/elsewhere"
ln -s "$prefix/bin/qcar-editor" "$E2E_DIR/elsewhere/qcar-editor"
ln -s "$E2E_DIR/elsewhere/qcar-editor" "$links/qcar-editor"     # a link to a link
ln -s ../prefix/bin/qcar-tag "$links/qcar-tag"                    # a relative link
ln -s "$prefix/bin/qcar-magicka" "$links/qcar-magicka"
# The system's folders stand in by a folder of links to their commands, less any qcar that is
# installed there (the Debian package's, or a sysop's): the tests below find qcar only where they
# put it.
system=$E2E_DIR/system
mkdir -p "$system"
for command in /usr/bin/* /bin/*; do
  case ${command##*/} in qcar | qcar-*) continue ;; esac
  [ -e "$system/${command##*/}" ] || ln -s "$command" "$system/${command##*/}"
done
bbs_path="$links:$system"
letter=$'Dear All,\r\nSee you on Friday.\r\n'
block=$' \r \r\n... A quip\r\n--- QCAR v1.6 [R]\r\n\r\n'

nodes=0
new_node() {
  nodes=$((nodes + 1))
  node=$E2E_DIR/bbs/node$nodes
  mkdir -p "$node"
  printf 'A quip\r\n' >"$node/TAGLINES"
}
# Runs a command in the node folder with the BBS's PATH and no QCAR variables; its status in
# $status, its standard error in $E2E_DIR/err.
run_bbs() {
  set +e
  (cd "$node" && exec env -u QCAR -u QCAR_TAG -u QCAR_EDITOR_CHAIN PATH="$bbs_path" "$@" \
    </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err")
  status=$?
  set -e
}
# The caller's editor: writes the letter, and exits with $1.
editor=(sh -c 'printf "%s" "$LETTER" >"$1"; exit "$2"' editor MSGTMP)
export LETTER=$letter

expect_message() {  # what, expected bytes
  if ! cmp -s "$node/MSGTMP" <(printf '%s' "$2"); then
    fail "$1: the message differs; it holds:"
    od -c "$node/MSGTMP" 2>&1 | head -12 >&2
  fi
}

# --- Through the symlinks, everything is found beside the files they point to ------------------

new_node
run_bbs qcar-editor MSGTMP -- "${editor[@]}" 0
expect_eq "links: status" "$status" 0
expect_message "links: editor and tag" "$letter$block"

new_node
printf '%s' "$letter" >"$node/MSGTMP"
run_bbs qcar-tag MSGTMP
expect_eq "relative link: status" "$status" 0
expect_message "relative link: tag" "$letter$block"

new_node
run_bbs env -C "$E2E_DIR/bbs" QCAR_MAGICKA_EDITOR="sh -c printf\${IFS}Text.>%f" \
  QCAR_MAGICKA_SWITCHES= qcar-magicka "$nodes" 7
expect_eq "qcar-magicka through a link: status" "$status" 0
expect_message "qcar-magicka through a link" $'Text.\r\n'"$block"

# --- Broken glue: the editor runs all the same ---------------------------------------------------

# The helper gone: the scripts run what the PATH holds, and qcar is not on it.
mv "$prefix/share/qcar/qcar-beside.sh" "$E2E_DIR/helper"
new_node
run_bbs qcar-editor MSGTMP -- "${editor[@]}" 0
expect_eq "no helper, no qcar on PATH: status" "$status" 0
expect_message "no helper, no qcar on PATH: the message is kept" "$letter"
ln -s "$prefix/bin/qcar" "$links/qcar"
new_node
run_bbs qcar-editor MSGTMP -- "${editor[@]}" 0
expect_eq "no helper, qcar on PATH: status" "$status" 0
expect_message "no helper, qcar on PATH: tagged" "$letter$block"
# The editor's own status still comes back.
new_node
run_bbs qcar-editor MSGTMP -- "${editor[@]}" 4
expect_eq "no helper, editor failed: status" "$status" 4
expect_message "no helper, editor failed: untagged" "$letter"
rm "$links/qcar"

# A helper that is no shell script at all.
printf 'beside() {\n  if then fi\n' >"$prefix/share/qcar/qcar-beside.sh"
new_node
run_bbs qcar-editor MSGTMP -- "${editor[@]}" 0
expect_eq "broken helper: status" "$status" 0
expect_message "broken helper: the message is kept" "$letter"
mv "$E2E_DIR/helper" "$prefix/share/qcar/qcar-beside.sh"

# qcar-tag gone: the editor runs, the message is kept untagged, the status is the editor's.
rm "$prefix/bin/qcar-tag" "$links/qcar-tag"
new_node
run_bbs qcar-editor MSGTMP -- "${editor[@]}" 0
expect_eq "no qcar-tag: status" "$status" 0
expect_message "no qcar-tag: the message is kept" "$letter"

# qcar-editor gone: qcar-magicka runs the editor itself.
rm "$prefix/bin/qcar-editor"
new_node
run_bbs env -C "$E2E_DIR/bbs" QCAR_MAGICKA_EDITOR="sh -c printf\${IFS}Text.>%f" \
  qcar-magicka "$nodes" 7
expect_eq "no qcar-editor: status" "$status" 0
expect_message "no qcar-editor: the editor ran" "Text."
grep -q "qcar-editor: not found" "$E2E_DIR/err" || fail "no qcar-editor: not said on standard error"

finish
