# awk -v tag=TAG -f sample_tag.awk TAGLINES: succeeds when TAG is what a line of the tagline
# file gives as a tag: the line itself, a B@ line turned, or a line whose @D@ and @T@ were
# replaced (matched up to its first variable).
{
  sub(/\r$/, "")
  if ($0 == tag) found = 1
  if (substr($0, 1, 3) == "B@ ") {
    turned = ""
    for (i = length($0); i > 3; i--) turned = turned substr($0, i, 1)
    if (turned == tag) found = 1
  }
  if (index($0, "@D@") || index($0, "@T@")) {
    before = $0
    sub(/@[DT]@.*/, "", before)
    if (before != "" && index(tag, before) == 1) found = 1
  }
}
END { exit !(found && tag != "") }
