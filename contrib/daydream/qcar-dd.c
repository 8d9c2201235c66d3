/*
 * qcar-dd NODE [DOOR]: DayDream's full-screen-editor hook (FSED......... /path/qcar-dd %N).
 *
 * DayDream runs its FSED command as a DayDream door: a program that talks to the board over the
 * node's door socket (libdd), not a program run on a file. After the door ends, DayDream reads
 * the message from DDTMP/fsedN.txt (no file: the message is aborted).
 *
 * This door does what DDEd does with the files, and hands the editing to a stdio program:
 *   1. removes an old DDTMP/fsedN.txt, and for a reply copies DayDream's quote file
 *      DDTMP/daydreamN.msg into it, as DDEd starts from it;
 *   2. asks DayDream to run, on the caller's line (a pty, 80 columns by the caller's screen
 *      length), the script qcar-fsed beside this program:
 *        qcar-fsed NODE DDTMP/fsedN.txt "HANDLE"
 *      which runs the editor and then qcar on the message (see qcar-fsed);
 *   3. when the editor saved nothing (fsedN.txt still holds the quote byte for byte), removes
 *      the quote again: DayDream would post it as the message of a reply the caller aborted
 *      (qcar-fsed removes fsedN.txt itself when the editor fails);
 *   4. ends, and DayDream takes DDTMP/fsedN.txt as the message.
 *
 * With DOOR (FSED......... /path/qcar-dd %N DDEDQ), the editor is a DayDream door instead: DOOR
 * names an external command (DOOR_COMMAND.. DDEDQ, DOOR_TYPE..... 1, DOOR_EXECUTE.. /path/dded
 * %N), which this door runs through DayDream as the caller would type it. DayDream runs it as a
 * door within this door, with the node written NODE_1 (so DDEd writes DDTMP/fsedN.txt as ever,
 * but looks for its quote in DDTMP/daydreamN_1.msg, which this door copies for it). When it
 * saved the message, qcar-fsed runs with a fourth argument, "tag": qcar alone, no editor.
 *
 * Build it against the board's own source tree (DDTMP is fixed when DayDream is compiled):
 *   cc -O2 -fcommon -I$SRC -I$SRC/lib -I$SRC/main -o qcar-dd qcar-dd.c -L$SRC/lib -ldd -lddcommon
 */
#include <ddlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <libgen.h>
#include <limits.h>
#include <sys/stat.h>

static int copy_file(const char *from, const char *to)
{
	FILE *in, *out;
	char buf[4096];
	size_t n;
	int ok = 1;

	if (!(in = fopen(from, "rb")))
		return 0;
	if (!(out = fopen(to, "wb"))) {
		fclose(in);
		return 0;
	}
	while ((n = fread(buf, 1, sizeof buf, in)) > 0)
		if (fwrite(buf, 1, n, out) != n)
			ok = 0;
	fclose(in);
	if (fclose(out) != 0)
		ok = 0;
	return ok;
}

/* Whether two files hold the same bytes (both readable). */
static int same_bytes(const char *one, const char *other)
{
	FILE *a, *b;
	char x[4096], y[4096];
	size_t n, m;
	int same = 1;

	if (!(a = fopen(one, "rb")))
		return 0;
	if (!(b = fopen(other, "rb"))) {
		fclose(a);
		return 0;
	}
	do {
		n = fread(x, 1, sizeof x, a);
		m = fread(y, 1, sizeof y, b);
		if (n != m || memcmp(x, y, n) != 0)
			same = 0;
	} while (same && n > 0);
	fclose(a);
	fclose(b);
	return same;
}

int main(int argc, char *argv[])
{
	struct dif *d;
	char message[PATH_MAX], quote[PATH_MAX], self[PATH_MAX], command[PATH_MAX + 400];
	char handle[300], name[64], nested_quote[PATH_MAX];
	int node, quoted = 0;
	size_t i, j;

	if (argc < 2) {
		fprintf(stderr, "usage: qcar-dd NODE [DOOR] (DayDream's FSED command: qcar-dd %%N [DOOR])\n");
		return 64;
	}
	if (!(d = dd_initdoor(argv[1]))) {
		fprintf(stderr, "qcar-dd: no door socket for node %s\n", argv[1]);
		return 1;
	}
	dd_changestatus(d, "Writing a message");
	node = atoi(argv[1]);

	snprintf(message, sizeof message, "%s/fsed%d.txt", DDTMP, node);
	snprintf(quote, sizeof quote, "%s/daydream%d.msg", DDTMP, node);
	unlink(message);
	snprintf(nested_quote, sizeof nested_quote, "%s/daydream%d_1.msg", DDTMP, node);
	unlink(nested_quote);
	if (access(quote, R_OK) == 0) {
		if (argc > 2)
			copy_file(quote, nested_quote);
		else
			quoted = copy_file(quote, message);
	}

	/* The caller's handle, as one argument: DayDream splits the command line at blanks except
	 * inside double quotes, so quotes and control bytes are left out of it. */
	memset(handle, 0, sizeof handle);
	dd_getstrval(d, handle, USER_HANDLE);
	for (i = j = 0; handle[i] && j < sizeof name - 1; i++)
		if ((unsigned char) handle[i] >= 0x20 && handle[i] != '"' && handle[i] != 0x7f)
			name[j++] = handle[i];
	name[j] = 0;

	strncpy(self, argv[0], sizeof self - 1);
	self[sizeof self - 1] = 0;
	snprintf(command, sizeof command, "%s/qcar-fsed %d %s \"%s\"%s", dirname(self), node,
		 message, name, argc > 2 ? " tag" : "");
	if (strlen(command) >= 300) { /* the door message's string holds 300 bytes */
		dd_sendstring(d, "qcar-dd: the command line is too long\n");
		unlink(message); /* no editor ran: nothing of the quote may be posted */
	} else if (argc > 2) {
		struct stat st;
		dd_docmd(d, argv[2]);
		unlink(nested_quote);
		if (stat(message, &st) == 0 && st.st_size > 0)
			dd_system(d, command, 1);
	} else {
		dd_system(d, command, 1);
		/* The editor failed (qcar-fsed removed the file) or saved nothing: DayDream would post
		 * the quote as the reply, so the message is aborted. */
		if (quoted && same_bytes(quote, message))
			unlink(message);
	}

	dd_close(d);
	return 0;
}
