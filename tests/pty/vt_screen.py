"""A small terminal screen for the terminal checks: it takes what a program wrote to a
pseudo-terminal and keeps what a person would see, each cell with its character and its colour as
a Windows text attribute (7 is the normal grey on black). It knows the sequences the console layer
writes: cursor placement, clearing, SGR colours; the cursor-position query is answered through a
callback."""
import codecs
import re

CSI = re.compile(r"\x1b\[([?0-9;]*)([@-~])")


def _bgr(index):
    """ANSI colour index (RGB bit order) to the Windows nibble (BGR)."""
    return ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2)


class Screen:
    def __init__(self, columns=80, rows=60, answer=None):
        self.columns, self.rows = columns, rows
        self.answer = answer  # called with the reply to a cursor-position query
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.pending = ""
        self.clear()
        self.row = self.col = 0
        self.attr = 7

    def clear(self):
        self.cells = [[(" ", 7) for _ in range(self.columns)] for _ in range(self.rows)]

    def _newline(self):
        self.row += 1
        if self.row >= self.rows:
            self.cells.pop(0)
            self.cells.append([(" ", 7) for _ in range(self.columns)])
            self.row = self.rows - 1

    def _sgr(self, params):
        codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        fg, bg = self.attr & 0x0F, (self.attr >> 4) & 0x0F
        for c in codes:
            if c == 0:
                fg, bg = 7, 0
            elif 30 <= c <= 37:
                fg = _bgr(c - 30)
            elif 90 <= c <= 97:
                fg = 8 | _bgr(c - 90)
            elif c == 39:
                fg = 7
            elif 40 <= c <= 47:
                bg = _bgr(c - 40)
            elif 100 <= c <= 107:
                bg = 8 | _bgr(c - 100)
            elif c == 49:
                bg = 0
        self.attr = (bg << 4) | fg

    def _control(self, params, final):
        if final == "H" or final == "f":
            parts = (params.split(";") + ["", ""])[:2]
            self.row = max(1, int(parts[0] or 1)) - 1
            self.col = max(1, int(parts[1] or 1)) - 1
            self.row, self.col = min(self.row, self.rows - 1), min(self.col, self.columns - 1)
        elif final == "J" and params == "2":
            self.clear()
        elif final == "K":
            for c in range(self.col, self.columns):
                self.cells[self.row][c] = (" ", self.attr)
        elif final == "m":
            self._sgr(params)
        elif final == "n" and params == "6" and self.answer:
            self.answer(("\x1b[%d;%dR" % (self.row + 1, self.col + 1)).encode())
        # Anything else (cursor visibility, scroll regions) leaves the cells alone.

    def feed(self, data):
        text = self.pending + self.decoder.decode(data)
        self.pending = ""
        i = 0
        while i < len(text):
            ch = text[i]
            if ch == "\x1b":
                m = CSI.match(text, i)
                if m:
                    self._control(m.group(1), m.group(2))
                    i = m.end()
                    continue
                if text.startswith("\x1b]", i):  # a title: up to BEL or ST
                    end = text.find("\x07", i)
                    if end < 0:
                        self.pending = text[i:]
                        return
                    i = end + 1
                    continue
                if re.fullmatch(r"\x1b(\[[?0-9;]*)?", text[i:]):  # cut off: the rest comes later
                    self.pending = text[i:]
                    return
                i += 1 if text[i + 1] == "[" else 2  # ESC 7, ESC 8 and the like
                continue
            if ch == "\r":
                self.col = 0
            elif ch == "\n":
                self._newline()
            elif ch == "\t":
                self.col = min(self.columns - 1, (self.col // 8 + 1) * 8)
            elif ch >= " ":
                if self.col >= self.columns:
                    self.col = 0
                    self._newline()
                self.cells[self.row][self.col] = (ch, self.attr)
                self.col += 1
            i += 1

    def line(self, row):
        """The text of a row (0-based) without its trailing blanks."""
        return "".join(c for c, _ in self.cells[row]).rstrip()

    def lines(self):
        out = [self.line(r) for r in range(self.rows)]
        while out and not out[-1]:
            out.pop()
        return out

    def attrs(self, row):
        return [a for _, a in self.cells[row]]
