#!/usr/bin/env bash
# Writes the seed inputs under fuzz/corpus/: a few small files per target, made by hand here so
# that they can be read and changed. Run it again after editing; it replaces the seeds.
set -euo pipefail
cd "$(dirname "$0")"

# seed TARGET NAME FORMAT [ARGS...]: one seed, its bytes given as to printf.
seed() {
  local target=$1 name=$2
  shift 2
  mkdir -p "corpus/$target"
  # shellcheck disable=SC2059
  printf -- "$@" >"corpus/$target/$name"
}

# The hand-made seeds are written afresh; inputs a fuzzer found and we kept (named by their
# SHA-1) stay.
for file in corpus/*/*; do
  [[ -f $file && ! ${file##*/} =~ ^[0-9a-f]{40}$ ]] && rm -f -- "$file"
done

# Tagline files.
t=fuzz_read_line
seed $t crlf 'Cats make poor typists.\r\nA second quip.\r\nThe last one\r\n'
seed $t comments_and_markers '; a comment\r\n\r\n \r\nA quip\r\n@FN@ Name\r\n@N@ x\r\n@LN@ y\r\n'
seed $t redirect '@FILE@x\r\nA quip\r\n@file@OTHER.TAG\r\n'
seed $t ctrl_z 'one\r\ntwo\r\n\032three\r\n'
seed $t ctrl_z_mid_line 'one\r\ntw\032o\r\n'
seed $t lf_only 'one\ntwo\nthree\n'
seed $t cr_only 'one\rtwo\rthree'
seed $t mixed_ends 'dos\r\nlinux\nmac\r\n\nlf cr\n\r\0\nlast'
seed $t nuls 'o\000ne\r\000\ntwo\000\r\n\000'
seed $t kept_cr 'a\n\rb\r\r\n\n\r\rc\n\000\rd'
seed $t no_last_end 'first\r\nsecond'
seed $t empty_lines '\r\n\r\n\r\r\n\n\r\n'
# Lines that cross the scanner's 64-byte blocks, with an LF CR and a CR LF on a block's edge.
seed $t blocks "%s\r\n%s\n\r%s\r\n%s\r" \
  "$(printf '%062d' 0)" "$(printf '%063d' 0)" "$(printf '%0127d' 0)" "$(printf '%0200d' 0)"

# Past 16384 lines a count leaves marks that later skips start from.
seed $t many_lines "%s@\n\r\000x\r\n%s" "$(head -c 16383 /dev/zero | tr '\0' '\r')" \
  "$(head -c 40 /dev/zero | tr '\0' '\r')"
# A line one byte longer than a line may be.
seed $t long_line "%s\r\n" "$(head -c 32768 /dev/zero | tr '\0' 'y')"

# Terminal bytes.
t=fuzz_key_decoder
seed $t up '\033[A'
seed $t cursor_keys '\033[A\033[B\033[C\033[D\033OH\033OF\033[K\033[V\033[U\033[@'
seed $t numbered '\033[2~\033[3~\033[5~\033[6~\033[11~\033[24~\033[1;5C\033[5^\033[2$'
seed $t function_keys '\033OP\033OQ\033[[A\033[[E\033Ot\033[Z'
seed $t typed_number 'T3\r'
seed $t search 'Squip\r\n'
seed $t lone_esc '\033'
seed $t esc_then_keys '\033x\033\033[A\033['
seed $t unknown_sequences '\033[12;40R\033[?1;2c\033[<0;1;1M\033[999999~'
seed $t utf8 'caf\303\251 \342\224\200 \360\237\230\200 \355\240\200 \300\257'
seed $t cut_utf8 '\342\224\033[A\303'
seed $t enter_and_backspace 'ab\r\ncd\r\000ef\n\n\177\b'
seed $t cp437 '\233A\200\377'
seed $t osc_reply '\033]11;rgb:0000/0000/0000\033\\x\033]10;rgb:ffff/ffff/ffff\007q'
seed $t dcs_reply '\033P1$r0;1m\033\\r\033P>|xterm(390)\033\\'
seed $t other_strings '\033Xsos\033\\\033^pm\033\\\033_apc\033\\\033]0;\033[A'
seed $t c1_strings '\302\2350;t\302\234\302\220q\302\234\235x\234\302\233A\302\217Q'
seed $t mode_report '\033[?1;2$y\033[1;2$y\033[2$\033[3^'
seed $t letters '\303\251\342\226\221\360\237\230\200\342\214\202\305\234'

# The command tail, LF, then qcar.cfg (no LF: no qcar.cfg).
t=fuzz_settings
seed $t defaults '\nNO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n'
seed $t centred '/NOLF /PCB\n`Centred title\r\nNO\r\n`x\r\n`... \r\nmy tags.txt\r\n'
seed $t switches '/os2 /tg /wc /rbbs /tag /rg /sf /tbbs /qbbs /origin /nolf\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\n'
seed $t short_config '/ORIGIN\nNO\r\nNO\r\n'
seed $t no_config '/?'
seed $t empty_config '/QBBS\n'
seed $t too_wide "\n\`%s\r\nNO\r\nNO\r\n... \r\nT.\r\n" "$(printf '%081d' 0)"
seed $t odd_bytes '\000/N\000OLF\n\032\r\n\n\r\n\000\r\n\r\n'

# The command tail, LF, the typed bytes, NUL, then the tagline file.
t=fuzz_run
quips='Cats make poor typists.\r\nA second quip.\r\n; a comment\r\nThird @D@ and @T@\r\n'
seed $t random "\n\000$quips"
seed $t menu_take "/MENU\nT3\r\000$quips"
seed $t menu_search "/menu\nSquip\rN\rY\r\000$quips"
seed $t menu_search_quit "/MENU\nSa\rQ\rQ\000$quips"
seed $t menu_keys "/MENU\n\033[A+-\033[6~Q\000$(for i in $(seq 1 45); do printf 'Quip %d\\r\\n' "$i"; done)"
seed $t menu_another "/MENU\nAOTHER\rAt.tag\r\000@FILE@OTHER\r\n"
seed $t menu_random "/MENU\nR\000; c\r\n@FILE@MORE\r\nQuip\r\n"
seed $t input "/INPUT\nMy own tag\r\000one\r\n\032"
seed $t no_usable_lines "\n\000; only comments\r\n\r\n \r\n@N@\r\n"
seed $t no_tagline_file "/ORIGIN\n"
seed $t help "/?\n\000"
seed $t transforms "/NOLF /ORIGIN /PCB\n\000B@ reversed (text) [x]?\r\n@R@ @D@ @T@ @R@\r\n"
seed $t redirect_loop "\n\000@FILE@TAGLINES\r\n"
# A tab in the tail, then the caller's name.
seed $t caller "/NOLF\t \033[2JAnn @D@ Lee\001\n\000Hi @fn@!\r\n@N@ B@ @LN@ @R@\r\nB@ (@LN@) @T@\r\n"
# After three NULs, qcar.cfg: centre mode, centred headers, another tagline file.
seed $t centred "/TBBS\n\000A centred quip\r\n\000\000\000\`Centred header\r\nNO\r\nNO\r\n\`... \r\nTAGLINES.\r\n"
seed $t centred_menu "/MENU /NOLF\nT2\r\000A quip @R@ here\r\n@D@ B@ (x)\r\n\000\000\000Head\r\n\`x\r\nNO\r\n\`>> \r\ntaglines\r\n"
seed $t long_tag "\n\000$(head -c 300 /dev/zero | tr '\0' 'w')\r\n\000\000\000NO\r\nNO\r\nNO\r\n\`... \r\nTAGLINES.\r\n"
# The program's own options before the tail: door mode, and a message with the info files beside
# it, each file after three NULs (an empty qcar.cfg is the defaults).
# The lister's menu needs a page of lines.
page="$(for i in $(seq 1 25); do printf 'Quip %d\\r\\n' "$i"; done)"
seed $t door_menu_another "--door /MENU\nAOTHER\rA../x\rA\"TAGLINES.\"\rT1\r\000$page"
# A tagline file in the offered folder: A takes the plain names of the files beside it.
seed $t door_menu_offered "--door /MENU\nA..\rAnone\rAother.tag\rT1\r\000$page\000\000\000NO\r\nNO\r\n \r\n... \r\noffered_TAGLINES\r\n"
seed $t door_input_redirect "--door /INPUT\n@FILE@elsewhere\r\000one\r\n"
seed $t message_msginf "--message=MSGTMP\n\000Thanks, @FN@!\r\n\000\000\000\000\000\000Dear All,\r\nHello.\r\n\000\000\000Ann Lee\r\nAll\r\n"
seed $t message_editor_inf "--door --message=input.msg /NOLF\n\000Hi @N@ (@LN@)\r\n\000\000\000\000\000\000Hello\nbye\n\000\000\000Stale Name\r\n\000\000\000a\nb\nc\nJEAN-PAUL ST.CLAIR\nReal Name\n"
seed $t message_tagged "--message=msgtmp\n\000A quip\r\n\000\000\000\000\000\000Hi\r\n \r\n... Old\r\n--- QCAR v1.6 [R]\r\n\r\n\032"
seed $t message_end_mark "--message=reply.txt --caller=Bo\n\000@FN@ was here\r\n\000\000\000\000\000\000line one\nline two\032junk"
seed $t message_cr_open "--message=MSGTMP /MENU\nT1\r\000B@ @R@ quip\r\n\000\000\000\000\000\000one\rtwo"
seed $t message_missing "--message=gone\n\000A quip\r\n"
seed $t message_empty "--message=MSGTMP\n\000A quip\r\n\000\000\000\000\000\000"
seed $t options "--charset=utf8 --idle=5 --config=node.cfg -- /ORIGIN\nT\303\251\000Quip\r\n"
seed $t bad_option "--bogus /MENU\n\000Quip\r\n"

# A line to look for, a NUL, then a tagline file or a message.
t=fuzz_collection
seed $t copy_case_blanks 'never TRUST a   computer\000Never trust a computer\r\nother\r\n'
seed $t copy_charsets 'caf\303\251 AU LAIT\000CAF\220 au lait\r\nGr\303\274\303\237e\r\n'
seed $t copy_blank_lines '\000x\r\n\r\n  \r\n\0\r\ny'
seed $t copy_nuls_and_mark 'ab\000A\0b\r\n\032ab\r\n'
seed $t copy_kelvin 'kilo\000\342\204\252ilo\r\n\305\277ilk\r\n'
seed $t quoted_styles '-=> \000 JC> Hi\r\n JC> ... Old modems never die.\r\n\003\061SS\003\067> \003\065... WWIV\003\060\r\n> > -=> Own prefix\r\nReply\r\n'
seed $t quoted_hostile '... \000 EV> ... \033[2J\033]0;x\007@FILE@/etc/passwd\033P1$r\033\\\r\n'
seed $t quotes_txt '... \000#\r\n\r\nHello\r\n... Tag of a post\r\n-+- QCAR v1.6 [R]\r\n\004\060SEEN-BY: 1/2\r\n'
