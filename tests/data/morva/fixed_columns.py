"""Minimal fixed-column reader: enough of the descriptor language for the gap model's files."""
import ctypes
import re


def f32(x):
    return ctypes.c_float(x).value


def parse(fmt):
    """Return a nested list of items: ('A',w) ('F',w,d) ('I',w) ('X',n) ('/',) ('G',r,items)."""
    s = fmt.replace(' ', '').lower()
    assert s[0] == '(' and s[-1] == ')'
    pos = 1

    def group():
        nonlocal pos
        items = []
        while True:
            c = s[pos]
            if c == ')':
                pos += 1
                return items
            if c == ',':
                pos += 1
                continue
            if c == '/':
                items.append(('/',))
                pos += 1
                continue
            m = re.match(r'(\d*)', s[pos:])
            rep = m.group(1)
            pos += len(rep)
            c = s[pos]
            if c == '(':
                pos += 1
                items.append(('G', int(rep or 1), group()))
            elif c == 'x':
                pos += 1
                items.append(('X', int(rep or 1)))
            elif c in 'afi':
                pos += 1
                m = re.match(r'(\d+)(?:\.(\d+))?', s[pos:])
                pos += len(m.group(0))
                w = int(m.group(1))
                d = int(m.group(2) or 0)
                for _ in range(int(rep or 1)):
                    items.append((c.upper(), w, d))
            else:
                raise ValueError(fmt)
    return group()


def conv_int(t):
    t = t.replace(' ', '')
    if t in ('', '+', '-'):
        return 0
    return int(t)


def conv_real(t, d):
    t = t.replace(' ', '').lower().replace('d', 'e')
    if t in ('', '+', '-'):
        return 0.0
    m = re.fullmatch(r'([+-]?)(\d*)(\.?)(\d*)(?:e?([+-]?\d+))?', t)
    if not m:
        raise ValueError('bad real ' + t)
    sign, ip, dot, fp, ex = m.groups()
    if m.group(5) is not None and 'e' not in t and ex[0] not in '+-':
        raise ValueError('bad real ' + t)
    digits = ip + fp
    if not digits:
        digits = '0'
    e = int(ex) if ex else 0
    if dot:
        e -= len(fp)
    else:
        e -= d
    return f32(float(sign + digits + 'e' + str(e)))


class Unit:
    def __init__(self, name):
        with open(name, newline='') as fh:
            text = fh.read()
        text = text.replace('\r\n', '\n').replace('\r', '\n')
        lines = text.split('\n')
        if text.endswith('\n'):
            lines.pop()
        self.lines = lines
        self.next = 0

    def record(self):
        if self.next >= len(self.lines):
            raise EOFError
        r = self.lines[self.next]
        self.next += 1
        return r

    def read(self, fmt, n):
        items = parse(fmt)
        out = []
        st = {'rec': self.record(), 'col': 0}

        def field(w):
            rec = st['rec']
            txt = rec[st['col']:st['col'] + w].ljust(w)
            return txt

        def walk(items):
            for it in items:
                k = it[0]
                if k == 'G':
                    for _ in range(it[1]):
                        if walk(it[2]):
                            return True
                elif k == '/':
                    st['rec'] = self.record() if self.next < len(self.lines) else ''
                    st['col'] = 0
                elif k == 'X':
                    st['col'] += it[1]
                else:
                    if len(out) == n:
                        return True
                    w = it[1]
                    txt = field(w)
                    if k != 'A' and ',' in txt:
                        txt = txt[:txt.index(',')]
                        st['col'] += len(txt) + 1
                    else:
                        st['col'] += w
                    if k == 'A':
                        out.append(txt)
                    elif k == 'I':
                        out.append(conv_int(txt))
                    else:
                        out.append(conv_real(txt, it[2]))
            return False

        while True:
            if walk(items):
                break
            if len(out) == n:
                break
            # reversion: last top-level group or whole list
            last = None
            for it in items:
                if it[0] == 'G':
                    last = it
            st['rec'] = self.record()
            st['col'] = 0
            if last is not None:
                idx = items.index(last)
                items = items[idx:]
        return out
