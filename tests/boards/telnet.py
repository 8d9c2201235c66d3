#!/usr/bin/env python3
"""A caller's telnet client for the board proofs: telnet.py HOST PORT RAW-LOG [cp437|utf8]

Run in a terminal (a tmux pane). Keys typed go to the board as they are; what the board sends
is shown as a CP437 terminal (SyncTERM and most BBS terminals) would show it: CP437 bytes are
turned into UTF-8 for the pane, control bytes and escape sequences pass through. With utf8 the
caller is on a UTF-8 terminal: the board's bytes go to the pane as they are (the pane is
UTF-8), so a board that probes the terminal (Synchronet prints a zero-width character and asks
where the cursor went) hears from the pane that it is UTF-8. Keys come from the pane in UTF-8:
a CP437 terminal sends a letter beyond ASCII as its CP437 byte, a UTF-8 one as it is. Every byte
the board sent, after telnet's own commands are taken out, is appended to RAW-LOG.

Telnet options: the client does binary, suppress-go-ahead and the terminal type ("ANSI"), lets
the board echo, reports an 80x25 window, and refuses every other option. It ends when the board
closes the connection.
"""
import os
import select
import socket
import sys
import termios
import tty

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31
WE_DO = {BINARY, SGA, TTYPE, NAWS}
THEY_MAY = {BINARY, ECHO, SGA}

# Byte to text for a CP437 screen: the control bytes stay controls, the rest are glyphs.
GLYPHS = [chr(b) if b < 0x20 or b == 0x7F else bytes([b]).decode("cp437") for b in range(128)]
GLYPHS += [bytes([b]).decode("cp437") for b in range(128, 256)]


class Telnet:
    def __init__(self, sock, log):
        self.sock = sock
        self.log = log
        self.state = "data"
        self.command = 0
        self.sub = bytearray()
        self.answered = set()

    def send(self, data):
        self.sock.sendall(data)

    def negotiate(self, command, option):
        if command == DO:
            reply = WILL if option in WE_DO else WONT
        elif command == WILL:
            reply = DO if option in THEY_MAY else DONT
        elif command == DONT:
            reply = WONT
        else:
            reply = DONT
        # Answer each request once; a board that asks again gets the same answer only when it
        # changes its mind, which keeps two ends from looping.
        if (command, option) in self.answered:
            return
        self.answered.add((command, option))
        self.answered.discard((reverse(command), option))
        self.send(bytes([IAC, reply, option]))
        if command == DO and option == NAWS:
            self.send(bytes([IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]))

    def subnegotiation(self, data):
        if len(data) >= 2 and data[0] == TTYPE and data[1] == 1:
            self.send(bytes([IAC, SB, TTYPE, 0]) + b"ANSI" + bytes([IAC, SE]))

    def feed(self, data):
        """Takes bytes from the board, returns the data bytes among them."""
        out = bytearray()
        for b in data:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                else:
                    out.append(b)
            elif self.state == "iac":
                if b == IAC:
                    out.append(b)
                    self.state = "data"
                elif b in (DO, DONT, WILL, WONT):
                    self.command = b
                    self.state = "option"
                elif b == SB:
                    self.sub = bytearray()
                    self.state = "sub"
                else:
                    self.state = "data"
            elif self.state == "option":
                self.negotiate(self.command, b)
                self.state = "data"
            elif self.state == "sub":
                if b == IAC:
                    self.state = "sub-iac"
                else:
                    self.sub.append(b)
            elif self.state == "sub-iac":
                if b == SE:
                    self.subnegotiation(bytes(self.sub))
                    self.state = "data"
                else:
                    self.sub.append(b)
                    self.state = "sub"
        if out:
            self.log.write(out)
            self.log.flush()
        return bytes(out)


def as_cp437(keys):
    """Keys typed in the UTF-8 pane as a CP437 terminal sends them ("?" where CP437 has none)."""
    out = bytearray()
    for ch in keys.decode("utf-8", "surrogateescape"):
        if "\udc80" <= ch <= "\udcff":
            out.append(ord(ch) - 0xDC00)
        else:
            try:
                out += ch.encode("cp437")
            except UnicodeEncodeError:
                out += b"?"
    return bytes(out)


def reverse(command):
    return {DO: DONT, DONT: DO, WILL: WONT, WONT: WILL}[command]


def main():
    host, port, raw_log = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    charset = sys.argv[4] if len(sys.argv) > 4 else "cp437"
    if charset not in ("cp437", "utf8"):
        sys.exit("telnet.py: the charset is cp437 or utf8")
    sock = socket.create_connection((host, port))
    stdin = sys.stdin.fileno()
    stdout = sys.stdout.fileno()
    saved = termios.tcgetattr(stdin) if os.isatty(stdin) else None
    if saved is not None:
        tty.setraw(stdin)
    try:
        with open(raw_log, "ab") as log:
            telnet = Telnet(sock, log)
            while True:
                ready, _, _ = select.select([sock, stdin], [], [])
                if sock in ready:
                    data = sock.recv(65536)
                    if not data:
                        break
                    data = telnet.feed(data)
                    if charset == "cp437":
                        data = "".join(GLYPHS[b] for b in data).encode("utf-8")
                    os.write(stdout, data)
                if stdin in ready:
                    keys = os.read(stdin, 4096)
                    if not keys:
                        break
                    if charset == "cp437":
                        keys = as_cp437(keys)
                    telnet.send(keys.replace(bytes([IAC]), bytes([IAC, IAC])))
    except (ConnectionResetError, BrokenPipeError):
        pass
    finally:
        if saved is not None:
            termios.tcsetattr(stdin, termios.TCSADRAIN, saved)
        sock.close()
    os.write(stdout, b"\r\n[connection closed]\r\n")


if __name__ == "__main__":
    main()
